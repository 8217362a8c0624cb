// Hexadecimal digit pairs to bytes.
#pragma once

#include <cstddef>

namespace vornelix {

struct HexDecodeResult {
    std::size_t count;  // bytes written at the start of dst
    bool error;         // a character that is no digit, or an odd last character
};

// Decodes successive pairs of src (0-9, A-F, a-f; the first of a pair gives the
// high four bits) into dst. Stops at the first pair holding any other
// character; an odd last character is not decoded. Byte i is written only
// after both characters of pair i have been read, so dst may equal src.
HexDecodeResult hexDecode(char* dst, const char* src, std::size_t srcLength);

}  // namespace vornelix

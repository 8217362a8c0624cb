// Conversions between the UTF-8 of the program's texts and the UTF-16 of the
// native controls. Portable: no windows.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vornelix {

// The text ends at the first zero unit. A high surrogate directly followed by a
// low one is one code point; every other surrogate unit becomes U+FFFD. The
// result is always well-formed UTF-8.
std::string utf16ToUtf8(std::u16string_view units);

// Byte by byte: a byte that starts a well-formed sequence (shortest form, no
// surrogate code points, nothing above U+10FFFF) takes the whole sequence; any
// other byte becomes one U+FFFD of its own and decoding goes on at the next
// byte. A zero byte becomes U+FFFD as well, since a control's text ends at its
// first zero unit. No terminating zero is added.
std::u16string utf8ToUtf16(std::string_view bytes);

// Length of the well-formed UTF-8 sequence that starts at bytes[at], or 0 when
// none starts there (also when at is past the end). A zero byte counts as a
// sequence of length 1.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t at);

}  // namespace vornelix

/*
 * Turns text made of hexadecimal digit pairs into bytes. A table built at compile time maps every
 * byte value to its digit value, or to -1 for any other byte. hexDecode reads both digits of a
 * pair before it writes the byte, stops at the first pair holding a non-digit, and reports an odd
 * final character as an error after decoding every full pair.
 */
#include "portable/hex.h"

#include <array>

namespace vornelix {
namespace {

// -1 for every byte that is no hexadecimal digit.
constexpr std::array<signed char, 256> digitValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int c = '0'; c <= '9'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<signed char>(c - '0');
    }
    for (int c = 'A'; c <= 'F'; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<signed char>(c - 'A' + 10);
        values[static_cast<std::size_t>(c - 'A' + 'a')] = static_cast<signed char>(c - 'A' + 10);
    }
    return values;
}();

// The cast to unsigned char keeps bytes of 0x80 and above from becoming negative indices.
int digitValue(char c) { return digitValues[static_cast<unsigned char>(c)]; }

}  // namespace

HexDecodeResult hexDecode(char* dst, const char* src, std::size_t srcLength)
{
    const std::size_t pairs = srcLength / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        const int high = digitValue(src[2 * i]);
        const int low = digitValue(src[2 * i + 1]);
        if (high < 0 || low < 0) {
            return {i, true};
        }
        // "7f" gives 7 * 16 + 15 = 127.
        dst[i] = static_cast<char>(high * 16 + low);
    }
    // For "abc", one byte is written and error is set because the final 'c' has no partner.
    return {pairs, srcLength % 2 != 0};
}

}  // namespace vornelix

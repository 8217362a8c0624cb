/*
 * Checks hexDecode, which turns pairs of hex digits into bytes and reports how many bytes it wrote
 * and whether it stopped early. One table drives two tests: one decodes into a separate buffer and
 * one decodes in place.
 */
#include "portable/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace vornelix {
namespace {

struct HexCase {
    std::string_view source;
    std::string_view bytes;  // the count covers exactly these
    bool error;
};

// Digits of either case decode. An odd last digit, or any byte outside 0-9, A-F and a-f, ends the
// run with error set, after the pairs before it are written: 414G gives one byte. The cases just
// outside probe the edge of each digit range.
const HexCase hexCases[] = {
    {"41", "A", false},
    {"2B", "+", false},
    {"2b", "+", false},
    {"00", std::string_view("\0", 1), false},
    {"FF", "\xFF", false},
    {"ff", "\xFF", false},
    {"aF", "\xAF", false},
    {"09", "\x09", false},
    {"90", "\x90", false},
    {"4A4B4C", "JKL", false},
    {"0123456789ABCDEFabcdef0123456789AB", "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB", false},
    {"", "", false},
    {"4", "", true},
    {"414", "A", true},
    {"4G41", "", true},
    {"414G", "A", true},
    {"G4", "", true},
    // Just outside the digit ranges.
    {"/0", "", true},
    {"0:", "", true},
    {"@0", "", true},
    {"0G", "", true},
    {"`0", "", true},
    {"0g", "", true},
    {" 1", "", true},
    {"41\xC3\xA9", "A", true},
};

TEST(HexDecodeTest, DecodesPairsUpToTheFirstBadOne)
{
    for (const HexCase& c : hexCases) {
        // The buffer is filled with '?' and is one byte longer than any full decode, so a write
        // past count shows up as a changed byte.
        std::string destination(c.source.size() / 2 + 1, '?');
        const HexDecodeResult result = hexDecode(destination.data(), c.source.data(), c.source.size());
        EXPECT_EQ(result.error, c.error) << c.source;
        ASSERT_EQ(result.count, c.bytes.size()) << c.source;
        EXPECT_EQ(destination.substr(0, result.count), c.bytes) << c.source;
        EXPECT_EQ(destination.substr(result.count).find_first_not_of('?'), std::string::npos)
            << c.source << ": wrote past the count";
    }
}

TEST(HexDecodeTest, DecodingIntoTheSourcesOwnBufferGivesTheSameBytes)
{
    for (const HexCase& c : hexCases) {
        std::string buffer(c.source);
        // Bytes after count are not checked, since they may still hold source digits.
        const HexDecodeResult result = hexDecode(buffer.data(), buffer.data(), buffer.size());
        EXPECT_EQ(result.error, c.error) << c.source;
        ASSERT_EQ(result.count, c.bytes.size()) << c.source;
        EXPECT_EQ(buffer.substr(0, result.count), c.bytes) << c.source;
    }
}

}  // namespace
}  // namespace vornelix

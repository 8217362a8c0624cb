/*
 * Checks percent-decoding at two levels: decodeEscapeMatch, which turns the hex digits in element
 * 1 of a match list into bytes, and decodeText, which rewrites a whole text. Expected results are
 * given as raw bytes and as the UTF-16 that utf8ToUtf16 makes for the output box, where each byte
 * that forms no valid UTF-8 shows as its own U+FFFD. The random test builds its inputs and
 * expectations with the local helpers utf8Of and appendUtf16, so the expectations do not come from
 * the code under test.
 */
#include "app/decode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>

#include "portable/utf.h"

namespace vornelix {
namespace {

struct EscapeCase {
    SubMatchList list;
    std::string_view expected;
};

TEST(DecodeEscapeMatchTest, GivesTheBytesOfElementOne)
{
    // Element 1 is decoded pair by pair, in either case of hex, and decoding stops at the first
    // pair that is not two digits: 414 gives A and drops the odd 4, and 4G41 gives nothing even
    // though 41 follows.
    const EscapeCase cases[] = {
        {{"%41", "41"}, "A"},
        {{"%2B", "2B"}, "+"},
        {{"%25", "25"}, "%"},
        {{"%00", "00"}, std::string_view("\0", 1)},
        {{"%FF", "FF"}, "\xFF"},
        {{"%C3", "C3"}, "\xC3"},
        {{"%A9", "A9"}, "\xA9"},
        // Element 0 and later elements are not looked at.
        {{"", "41"}, "A"},
        {{"%zz", "41"}, "A"},
        {{"%41", "41", "42", "junk"}, "A"},
        // Texts the escape pattern never yields.
        {{"x", "2b"}, "+"},
        {{"x", ""}, ""},
        {{"x", "414"}, "A"},
        {{"x", "4G41"}, ""},
        {{"x", "414G"}, "A"},
        {{"x", "4A4B4C"}, "JKL"},
        {{"x", "0123456789ABCDEFabcdef0123456789AB"},
         "\x01\x23\x45\x67\x89\xAB\xCD\xEF\xAB\xCD\xEF\x01\x23\x45\x67\x89\xAB"},
        // Fewer than two elements.
        {{}, ""},
        {{"%41"}, ""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(decodeEscapeMatch(c.list), c.expected) << testing::PrintToString(c.list);
    }
}

TEST(DecodeEscapeMatchTest, LeavesTheTextItViewsUnchanged)
{
    const std::string text = "%4A4B";
    // Both elements view text itself, so any write through them would show up in the second check.
    const SubMatchList list = {std::string_view(text), std::string_view(text).substr(1)};
    EXPECT_EQ(decodeEscapeMatch(list), "JK");
    EXPECT_EQ(text, "%4A4B");
}

struct DecodeCase {
    std::string_view input;
    std::u16string_view shown;  // what the output box gets
};

// Lets a failing case name its input as a quoted, escaped string rather than as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << testing::PrintToString(std::string(c.input)); }

class DecodeTextTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextTest, OutputBoxShowsTheDecodedText)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(utf8ToUtf16(decodeText(c.input)), c.shown);
}

// Only uppercase hex forms an escape, and the scan makes one pass: %252B gives %2B, not a space.
// Every plus sign, raw or escaped as %2B, becomes a space, and a percent sign without two
// uppercase digits after it stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTextTest,
    ::testing::Values(DecodeCase{"%41", u"A"}, DecodeCase{"%4", u"%4"}, DecodeCase{"%4a", u"%4a"},
                      DecodeCase{"%2b", u"%2b"}, DecodeCase{"%%41", u"%A"}, DecodeCase{"%4%41", u"%4A"},
                      DecodeCase{"%2B", u" "}, DecodeCase{"a+b", u"a b"}, DecodeCase{"%+41", u"% 41"},
                      DecodeCase{"%25%34%31", u"%41"}, DecodeCase{"%252B", u"%2B"},
                      DecodeCase{"%C3%A9", u"\u00E9"}, DecodeCase{"%F0%9F%98%80", u"\U0001F600"},
                      DecodeCase{"%FF", u"\uFFFD"}, DecodeCase{"%C3", u"\uFFFD"},
                      DecodeCase{"%E2%82", u"\uFFFD\uFFFD"}, DecodeCase{"%C0%80", u"\uFFFD\uFFFD"},
                      DecodeCase{"%ED%A0%80", u"\uFFFD\uFFFD\uFFFD"}, DecodeCase{"%0D%0A", u"\r\n"},
                      DecodeCase{"first line\r\nsecond+line\nthird", u"first line\r\nsecond line\nthird"},
                      DecodeCase{"", u""},
                      // A decoded zero byte cannot go into a box: it shows as U+FFFD, and nothing after it is lost.
                      DecodeCase{"a%00b", u"a\uFFFDb"},
                      DecodeCase{"%2B%2B+", u"   "},
                      DecodeCase{"\xC3\xA9%41\xC3\xBC", u"\u00E9A\u00FC"},
                      DecodeCase{"100%", u"100%"},
                      DecodeCase{"%c3%a9", u"%c3%a9"},
                      DecodeCase{"%E2%82%AC+%E2%82%AC", u"\u20AC \u20AC"}));

// The zero byte that the box shows as U+FFFD is still a real zero in the decoded bytes.
TEST(DecodeTextTest, DecodedZeroByteIsKeptInTheText)
{
    EXPECT_EQ(decodeText("a%00b"), std::string("a\0b", 3));
}

// Encodes one code point as UTF-8. For U+00E9 the loop emits 0x80 | 0x29 = 0xA9 and leaves 3, so
// the lead is 0xC0 | 3 = 0xC3, giving C3 A9. Surrogates are not rejected, so callers must keep
// them out.
std::string utf8Of(char32_t codePoint)
{
    std::string out;
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
        return out;
    }
    // Continuation bytes from the last one back, then the lead with its length marks.
    static constexpr unsigned char leads[] = {0, 0, 0xC0, 0xE0, 0xF0};
    const int length = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    for (int k = 1; k < length; ++k) {
        out.insert(out.begin(), static_cast<char>(0x80 | (codePoint & 0x3F)));
        codePoint >>= 6;
    }
    out.insert(out.begin(), static_cast<char>(leads[length] | codePoint));
    return out;
}

// Values from U+10000 up become a surrogate pair: for U+1F600, 0xF600 after the subtraction gives
// 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void appendUtf16(std::u16string& out, char32_t codePoint)
{
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
    } else {
        out += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    }
}

// Characters of every length, each byte written as an escape or as itself at
// random, some characters cut short: the bytes of the escapes join into whole
// characters, and every byte of a cut one shows as a U+FFFD of its own.
TEST(DecodeTextTest, EscapedBytesJoinIntoCharacters)
{
    struct Range {
        char32_t low;
        char32_t high;
    };
    // Surrogates are left out because they have no valid UTF-8 form. Zero is left out because the
    // table shows a decoded zero byte as U+FFFD rather than as itself.
    const Range ranges[] = {{0x01, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::mt19937 random(7);
    const auto below = [&](std::uint32_t bound) { return static_cast<std::uint32_t>(random() % bound); };

    for (int round = 0; round < 600; ++round) {
        std::string input;
        std::string decoded;
        std::u16string shown;
        for (std::uint32_t n = below(6); n > 0; --n) {
            const Range& range = ranges[below(std::size(ranges))];
            const char32_t codePoint = range.low + below(range.high - range.low + 1);
            std::string bytes = utf8Of(codePoint);
            // About one multi-byte character in four is cut. resize keeps from one byte up to one
            // less than its full length, so a cut character is never whole.
            const bool cut = bytes.size() > 1 && below(4) == 0;
            if (cut) {
                bytes.resize(1 + below(static_cast<std::uint32_t>(bytes.size() - 1)));
            }
            for (const char byte : bytes) {
                // A raw percent sign could start an escape of its own.
                if (byte == '%' || below(2) == 0) {
                    const auto value = static_cast<unsigned char>(byte);
                    input += '%';
                    input += digits[value >> 4];
                    input += digits[value & 15];
                } else {
                    input += byte;
                }
                // The decoded bytes turn every plus sign into a space, escaped or not, as %2B does
                // in the table.
                decoded += byte == '+' ? ' ' : byte;
            }
            if (cut) {
                shown.append(bytes.size(), u'\uFFFD');
            } else {
                appendUtf16(shown, codePoint == '+' ? U' ' : codePoint);
            }
        }
        const std::string result = decodeText(input);
        ASSERT_EQ(result, decoded) << testing::PrintToString(input);
        ASSERT_EQ(utf8ToUtf16(result), shown) << testing::PrintToString(input);
    }
}

// 600,000 bytes of input holding 200,000 escapes check that a long input decodes in full.
TEST(DecodeTextTest, ManyEscapes)
{
    std::string input;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        input += "%41%2B";
        expected += "A ";
    }
    EXPECT_EQ(decodeText(input), expected);
}

TEST(DecodeTextTest, SameInputSameResult)
{
    // In %%2B the first percent sign stays as text, because %2 is not two hex digits. The escape
    // that follows gives a plus sign, which then becomes a space.
    const std::string input = "a%41+%FF%%2B";
    const std::string first = decodeText(input);
    EXPECT_EQ(first, "aA \xFF% ");
    EXPECT_EQ(decodeText(input), first);
}

}  // namespace
}  // namespace vornelix

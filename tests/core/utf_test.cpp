/*
 * Checks the two UTF conversions against tables, a round trip of every code point, and
 * utf8SequenceLength. utf16ToUtf8 turns each unpaired surrogate into U+FFFD and stops at the first
 * zero unit. utf8ToUtf16 turns each byte outside a well-formed sequence, and each zero byte, into
 * one U+FFFD and goes on to the end.
 */
#include "portable/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace vornelix {
namespace {

// Builds a string from raw unit values, which a u"" literal cannot hold when they are lone
// surrogates.
std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST(Utf16ToUtf8Test, ConvertsUnitsUpToTheFirstZero)
{
    struct Case {
        std::u16string in;
        std::string_view out;
    };
    // Rows sit on each edge between one-, two-, three- and four-byte encodings and on each side of
    // the surrogate range. In {0xD83D, 0xD83D, 0xDE00}, the first high surrogate has no low one
    // after it and becomes U+FFFD, while the second pairs with 0xDE00.
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {units({0x7F}), "\x7F"},
        {units({0x80}), "\xC2\x80"},
        {units({0x7FF}), "\xDF\xBF"},
        {units({0x800}), "\xE0\xA0\x80"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {units({0xD7FF}), "\xED\x9F\xBF"},
        {units({0xE000}), "\xEE\x80\x80"},
        {units({0xFFFD}), "\xEF\xBF\xBD"},
        {units({0xFFFF}), "\xEF\xBF\xBF"},
        {units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {units({0xD800, 0xDC00}), "\xF0\x90\x80\x80"},
        {units({0xDBFF, 0xDFFF}), "\xF4\x8F\xBF\xBF"},
        // Unpaired surrogates.
        {units({0xD83D}), "\xEF\xBF\xBD"},
        {units({0xDE00}), "\xEF\xBF\xBD"},
        {units({0xD83D, 'A'}), "\xEF\xBF\xBD" "A"},
        {units({'A', 0xDE00, 'B'}), "A\xEF\xBF\xBD" "B"},
        {units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {units({0xD83D, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {units({0xD83D, 0xDE00, 0xDE00}), "\xF0\x9F\x98\x80\xEF\xBF\xBD"},
        // The text ends at the first zero unit.
        {units({'a', 'b', 0, 'c', 'd'}), "ab"},
        {units({0, 'a'}), ""},
        {units({0xD83D, 0, 0xDE00}), "\xEF\xBF\xBD"},
        {u"line\r\nnext\n", "line\r\nnext\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16ToUtf8(c.in), c.out) << testing::PrintToString(c.in);
    }
}

TEST(Utf8ToUtf16Test, EveryByteOutsideAWellFormedSequenceIsOneReplacementCharacter)
{
    struct Case {
        std::string_view in;
        std::u16string out;
    };
    // Each ill-formed byte gives its own replacement unit: a three-byte sequence cut off after two
    // bytes gives two, and an ASCII byte after them still comes through.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC2\x80", units({0x80})},
        {"\xC3\xA9", u"\u00E9"},
        {"\xDF\xBF", units({0x7FF})},
        {"\xE0\xA0\x80", units({0x800})},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xED\x9F\xBF", units({0xD7FF})},
        {"\xEE\x80\x80", units({0xE000})},
        {"\xEF\xBF\xBF", units({0xFFFF})},
        {"\xF0\x90\x80\x80", units({0xD800, 0xDC00})},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00})},
        {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF})},
        {"\xFF", u"\uFFFD"},
        {"\x80", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},
        {"\xC3" "A", u"\uFFFDA"},
        {"\xE2\x82", u"\uFFFD\uFFFD"},
        {"\xE2\x82" "A", u"\uFFFD\uFFFDA"},
        {"\xC0\x80", u"\uFFFD\uFFFD"},
        {"\xC1\xBF", u"\uFFFD\uFFFD"},
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xE0\x9F\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"\xED\xBF\xBF", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x8F\xBF\xBF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", u"\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98" "A", u"\uFFFD\uFFFD\uFFFDA"},
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xC3\xA9\xA9", u"\u00E9\uFFFD"},
        {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},
        // A zero byte cannot stand in a box's text; nothing after it is lost.
        {std::string_view("a\0b", 3), u"a\uFFFDb"},
        {std::string_view("\0", 1), u"\uFFFD"},
        {"line\r\nnext\n", u"line\r\nnext\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.in), c.out) << testing::PrintToString(std::string(c.in));
    }
}

TEST(UtfTest, EveryCodePointSurvivesBothConversions)
{
    std::u16string all;
    std::size_t expectedUtf8Length = 0;
    // Starts at 1 because a zero unit would end the UTF-16 input early, and skips 0xD800 to
    // 0xDFFF, which are surrogates rather than code points.
    for (char32_t codePoint = 1; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
            continue;
        }
        if (codePoint < 0x10000) {
            all.push_back(static_cast<char16_t>(codePoint));
        } else {
            // For 0x1F600 the offset is 0xF600: 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 &
            // 0x3FF = 0x200 gives 0xDE00, the pair used in the table above.
            all.push_back(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            all.push_back(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        }
        // UTF-8 byte count by range: 1 below 0x80, 2 below 0x800, 3 below 0x10000, otherwise 4.
        expectedUtf8Length += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    }
    const std::string utf8 = utf16ToUtf8(all);
    EXPECT_EQ(utf8.size(), expectedUtf8Length);
    EXPECT_EQ(utf8ToUtf16(utf8), all);
}

TEST(Utf8SequenceLengthTest, LengthOfTheSequenceAtAPosition)
{
    const std::string_view bytes("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\0", 12);
    struct Case {
        std::size_t at;
        std::size_t length;
    };
    // A length is reported only at the first byte of a well-formed sequence. Positions inside one
    // (2, 4, 7) and the byte at 10 give 0, the zero byte at 11 gives 1, and the end (12) or
    // anything past it (99) gives 0.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 3}, {4, 0}, {6, 4}, {7, 0}, {10, 0}, {11, 1}, {12, 0}, {99, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8SequenceLength(bytes, c.at), c.length) << c.at;
    }
    // A lead byte whose sequence runs past the end of the view gives 0.
    EXPECT_EQ(utf8SequenceLength(std::string_view("\xE2\x82", 2), 0), 0u) << "cut short by the end";
}

}  // namespace
}  // namespace vornelix

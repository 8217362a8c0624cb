/*
 * Checks replaceAll(text, from, to) against a table of inputs, with pieces that view the very text
 * being replaced, and on a long input with many occurrences.
 */
#include "portable/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vornelix {
namespace {

struct ReplaceAllCase {
    std::string_view text;
    std::string_view from;
    std::string_view to;
    std::string_view expected;
};

// Matches are taken left to right without overlap, and replacements are not searched again: "aaa"
// with "aa" to "b" gives "ba". An empty from leaves the text unchanged. Zero bytes are passed in
// through explicit lengths.
const ReplaceAllCase replaceAllCases[] = {
    {"a+b", "+", " ", "a b"},
    {"", "+", " ", ""},
    {"+", "+", " ", " "},
    {"+++", "+", " ", "   "},
    {"no plus here", "+", " ", "no plus here"},
    {"+a+", "+", " ", " a "},
    {"aaa", "aa", "b", "ba"},           // non-overlapping, from the left
    {"aaaa", "aa", "bb", "bbbb"},
    {"abab", "ab", "abab", "abababab"},  // the replacements are not searched again
    {"aXa", "a", "aa", "aaXaa"},
    {"a+b", "+", "", "ab"},
    {"a+b", "+", "plus", "aplusb"},
    {"xyz", "", "-", "xyz"},
    {"\xC3\xA9+\xC3\xA9", "\xC3\xA9", "e", "e+e"},
    {std::string_view("a\0b\0", 4), std::string_view("\0", 1), "0", "a0b0"},
    {"ab", "abc", "x", "ab"},
};

TEST(ReplaceAllTest, ReplacesEveryOccurrenceFromLeftToRight)
{
    for (const ReplaceAllCase& c : replaceAllCases) {
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text;
    }
}

TEST(ReplaceAllTest, PiecesThatViewTheTextItself)
{
    // A caller may hand in pieces of the very text it hands over, also as an rvalue.
    std::string text = "+b+c+d";
    // plus, like bc and a below, views the string that is moved into the call; the expected
    // results show the pieces are read as they were before any replacement.
    const std::string_view plus = std::string_view(text).substr(0, 1);
    EXPECT_EQ(replaceAll(std::move(text), plus, " "), " b c d");

    std::string other = "abcabc";
    const std::string_view bc = std::string_view(other).substr(1, 2);
    const std::string_view a = std::string_view(other).substr(0, 1);
    EXPECT_EQ(replaceAll(std::move(other), bc, a), "aaaa");
}

TEST(ReplaceAllTest, LongTextWithManyOccurrences)
{
    std::string text;
    std::string expected;
    // 100000 occurrences, one in every two bytes, so the result must be built without losing any.
    for (int i = 0; i < 100000; ++i) {
        text += "w+";
        expected += "w ";
    }
    EXPECT_EQ(replaceAll(text, "+", " "), expected);
}

}  // namespace
}  // namespace vornelix

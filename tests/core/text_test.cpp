#include "app/text.h"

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

TEST(ReplaceAllTest, AHandedOverTextGivesTheSameResult)
{
    for (const ReplaceAllCase& c : replaceAllCases) {
        EXPECT_EQ(replaceAll(std::string(c.text), c.from, c.to), c.expected) << c.text;
    }
}

TEST(ReplaceAllTest, LongTextWithManyOccurrences)
{
    std::string text;
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        text += "w+";
        expected += "w ";
    }
    EXPECT_EQ(replaceAll(std::string_view(text), "+", " "), expected);
    EXPECT_EQ(replaceAll(std::move(text), "+", " "), expected);
}

}  // namespace
}  // namespace vornelix

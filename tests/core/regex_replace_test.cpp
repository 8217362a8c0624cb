/*
 * Tests RegexReplaceWithACallback, which walks a compiled Pattern over a text, hands each match to
 * a callback as a SubMatchList (the whole match first, then one element per group), and joins the
 * text between matches with the callback's answers. The table cases run through RecordingCallback,
 * so both the joined result and the exact sequence of lists are checked. Separate tests check that
 * elements point into the input, that groups can be reordered, that long results are joined whole,
 * and that exceptions from the callback pass through.
 */
#include "app/regex_replace.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vornelix {
namespace {

using Calls = std::vector<std::vector<std::string>>;

// Answers every match with one fixed text, or with one element of its list,
// and keeps a copy of every list it was given.
struct RecordingCallback {
    // Gets one entry per callback call, so it must outlive the callback.
    Calls* calls;
    // Index of the list element returned when fixed is null; with one group, 1 is the group and 0
    // is the whole match.
    int element = 1;
    const char* fixed = nullptr;

    std::string operator()(const SubMatchList& list) const
    {
        calls->emplace_back(list.begin(), list.end());
        if (fixed != nullptr) {
            return fixed;
        }
        // With element 1 and the escape pattern, the match "%41" gives the list {"%41", "41"} and
        // the answer "41".
        return std::string(list.at(static_cast<std::size_t>(element)));
    }
};

const Pattern& escape()
{
    // Compiled once, on the first call, and shared by every test that needs the percent-escape
    // pattern.
    static const Pattern pattern = *Pattern::compile("%([0-9A-F]{2})").pattern;
    return pattern;
}

struct ReplaceCase {
    std::string_view pattern;
    std::string_view text;
    const char* fixed;  // null: answer with element 1
    std::string_view expected;
    // One inner vector per callback call, in match order; each holds the whole match and then each
    // group.
    Calls expectedCalls;
};

// Lets gtest name a failing parameter by its pattern and text; PrintToString escapes bytes that
// cannot be printed.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.pattern << " on " << testing::PrintToString(std::string(c.text));
}

class ReplaceTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, JoinsTheTextBetweenMatchesWithTheCallbacksResults)
{
    const ReplaceCase& c = GetParam();
    const PatternResult compiled = Pattern::compile(c.pattern);
    ASSERT_TRUE(compiled.pattern.has_value());
    Calls calls;
    const std::string result =
        RegexReplaceWithACallback(*compiled.pattern, c.text, RecordingCallback{&calls, 1, c.fixed});
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(calls, c.expectedCalls);
}

// The pattern needs exactly two uppercase hex digits, so "%4g" and "%2b" stay as they are, "%%41"
// matches from the second percent, and "%4142" replaces only "%41" and leaves "42". In the
// empty-match rows, "x*" on "axb" gets calls at 0, for "x", and at the end, but not right after
// "x", which gives "-a-b-". On a two-byte sequence, calls come only before and after it, never
// between its bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceTest,
    ::testing::Values(
        ReplaceCase{"%([0-9A-F]{2})", "", nullptr, "", {}},
        ReplaceCase{"%([0-9A-F]{2})", "abc", nullptr, "abc", {}},
        ReplaceCase{"%([0-9A-F]{2})", "100%", nullptr, "100%", {}},
        ReplaceCase{"%([0-9A-F]{2})", "%4g", nullptr, "%4g", {}},
        ReplaceCase{"%([0-9A-F]{2})", "%2b", nullptr, "%2b", {}},
        ReplaceCase{"%([0-9A-F]{2})", "a%41b", nullptr, "a41b", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "%41b", nullptr, "41b", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "a%41", nullptr, "a41", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "%41", nullptr, "41", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "%41%42", nullptr, "4142", {{"%41", "41"}, {"%42", "42"}}},
        ReplaceCase{"%([0-9A-F]{2})", "%%41", nullptr, "%41", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "%4142", nullptr, "4142", {{"%41", "41"}}},
        ReplaceCase{"%([0-9A-F]{2})", "a%41b%42c", "", "abc", {{"%41", "41"}, {"%42", "42"}}},
        // A result that looks like a match is not searched again.
        ReplaceCase{"%([0-9A-F]{2})", "%42", "%41", "%41", {{"%42", "42"}}},
        ReplaceCase{"%([0-9A-F]{2})", "\xC3\xA9%41\xC3\xBC", nullptr, "\xC3\xA9" "41\xC3\xBC", {{"%41", "41"}}},
        // Empty matches.
        ReplaceCase{"x*", "axb", "-", "-a-b-", {{""}, {"x"}, {""}}},
        ReplaceCase{"x*", "", "-", "-", {{""}}},
        ReplaceCase{"x*", "\xC3\xA9", "-", "-\xC3\xA9-", {{""}, {""}}},
        ReplaceCase{"x*", "\xFF", "-", "-\xFF-", {{""}, {""}}},
        // Two groups: three elements per list.
        ReplaceCase{"(\\w)(\\d)", "a1-b2", "", "-", {{"a1", "a", "1"}, {"b2", "b", "2"}}},
        // A group that did not take part gives an empty element.
        ReplaceCase{"(a)|(b)", "xab", "", "x", {{"a", "a", ""}, {"b", "", "b"}}}));

// Pointers are compared, not contents: the whole match starts two bytes into the text and the
// group three, so each element views the caller's string rather than a copy.
TEST(ReplaceTest, ElementsViewTheInputsOwnBytes)
{
    const std::string text = "\xC3\xA9%41\xC3\xBC";
    std::vector<const char*> starts;
    RegexReplaceWithACallback(escape(), text, [&](const SubMatchList& list) {
        for (std::string_view element : list) {
            starts.push_back(element.data());
        }
        return std::string();
    });
    const std::vector<const char*> expected = {text.data() + 2, text.data() + 3};
    EXPECT_EQ(starts, expected);
}

TEST(ReplaceTest, TwoGroupsCanBeReordered)
{
    const PatternResult swap = Pattern::compile("(\\w)=(\\w)");
    ASSERT_TRUE(swap.pattern.has_value());
    // list[2] is the second group and list[1] the first, so "a=b" becomes "b=a"; the ", " between
    // matches is kept.
    const auto result = RegexReplaceWithACallback(*swap.pattern, "a=b, c=d", [](const SubMatchList& list) {
        return std::string(list[2]) + "=" + std::string(list[1]);
    });
    EXPECT_EQ(result, "b=a, d=c");
}

TEST(ReplaceTest, LongerResultsThanMatchesAreJoinedWhole)
{
    std::string text;
    std::string expected;
    // There are 5000 matches, each replaced by text longer than itself, so the result grows far
    // past the input's size.
    for (int i = 0; i < 5000; ++i) {
        text += "x%41";
        expected += "x<41 long replacement>";
    }
    const auto result = RegexReplaceWithACallback(escape(), text, [](const SubMatchList& list) {
        return "<" + std::string(list[1]) + " long replacement>";
    });
    EXPECT_EQ(result, expected);
}

TEST(ReplaceTest, WhatTheCallbackThrowsPassesThrough)
{
    const auto throwing = [](const SubMatchList&) -> std::string { throw std::runtime_error("from the callback"); };
    EXPECT_THROW(RegexReplaceWithACallback(escape(), "a%41", throwing), std::runtime_error);
    // Not called without a match, so nothing is thrown.
    EXPECT_EQ(RegexReplaceWithACallback(escape(), "abc", throwing), "abc");
}

}  // namespace
}  // namespace vornelix

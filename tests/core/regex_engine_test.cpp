#include "portable/regex_engine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace vornelix {
namespace {

using Offsets = std::vector<std::int64_t>;

Offsets matchesOf(std::string_view source, std::string_view text)
{
    const PatternResult compiled = Pattern::compile(source);
    if (!compiled.pattern) {
        ADD_FAILURE() << "pattern did not compile: " << source;
        return {};
    }
    return listMatches(*compiled.pattern, text);
}

TEST(PatternTest, CompilesAndCountsGroups)
{
    struct Case {
        std::string_view source;
        std::size_t groups;
    };
    const Case cases[] = {
        {"%([0-9A-F]{2})", 1}, {"abc", 0}, {"", 0}, {"(a)(b(c))", 3}, {"(?:a)(b)", 1}, {"(a)|(b)", 2},
    };
    for (const Case& c : cases) {
        const PatternResult compiled = Pattern::compile(c.source);
        ASSERT_TRUE(compiled.pattern.has_value()) << c.source;
        EXPECT_FALSE(compiled.error.has_value()) << c.source;
        EXPECT_EQ(compiled.pattern->groupCount(), c.groups) << c.source;
    }
}

TEST(PatternTest, BadPatternGivesAnErrorInsteadOfThrowing)
{
    for (std::string_view source : {"(", "[a-", "a{2,1}", "*a", "(?<x", "\\"}) {
        const PatternResult compiled = Pattern::compile(source);
        EXPECT_FALSE(compiled.pattern.has_value()) << source;
        ASSERT_TRUE(compiled.error.has_value()) << source;
        EXPECT_FALSE(compiled.error->message.empty()) << source;
    }
}

TEST(PatternTest, RequiredFirstByteOnlyWhereEveryMatchMustStartWithIt)
{
    struct Case {
        std::string_view source;
        std::optional<char> first;
    };
    const Case cases[] = {
        {"%([0-9A-F]{2})", '%'},
        {"abc", 'a'},
        {"a+b", 'a'},    // one or more: still at least one a first
        {"a+?", 'a'},
        {"x", 'x'},
        {"a*b", std::nullopt},  // may start with b
        {"a?b", std::nullopt},
        {"a{0,1}b", std::nullopt},
        {"ab|cd", std::nullopt},
        {"a(b|c)", std::nullopt},  // conservative: any alternation
        {"(a)", std::nullopt},
        {"(?:%)([0-9A-F]{2})", std::nullopt},
        {"[a]", std::nullopt},
        {".a", std::nullopt},
        {"^a", std::nullopt},
        {"$", std::nullopt},
        {"\\x41", std::nullopt},
        {"\xC3\xA9", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const PatternResult compiled = Pattern::compile(c.source);
        ASSERT_TRUE(compiled.pattern.has_value()) << c.source;
        EXPECT_EQ(compiled.pattern->requiredFirstByte(), c.first) << c.source;
    }
}

struct ListingCase {
    std::string_view pattern;
    std::string_view text;
    Offsets expected;
};

void PrintTo(const ListingCase& c, std::ostream* os)
{
    *os << c.pattern << " on " << testing::PrintToString(std::string(c.text));
}

class ListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, ListsEveryMatchByTheRules)
{
    const ListingCase& c = GetParam();
    EXPECT_EQ(matchesOf(c.pattern, c.text), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ListingTest,
    ::testing::Values(
        // Escapes, found through the first-byte jump.
        ListingCase{"%([0-9A-F]{2})", "", {}},
        ListingCase{"%([0-9A-F]{2})", "abc 100% %4g %2b", {}},
        ListingCase{"%([0-9A-F]{2})", "a%41b", {1, 4, 2, 4}},
        ListingCase{"%([0-9A-F]{2})", "%41%42", {0, 3, 1, 3, 3, 6, 4, 6}},
        ListingCase{"%([0-9A-F]{2})", "%%41", {1, 4, 2, 4}},
        ListingCase{"%([0-9A-F]{2})", "%4%41", {2, 5, 3, 5}},
        ListingCase{"%([0-9A-F]{2})", "%4142", {0, 3, 1, 3}},
        ListingCase{"%([0-9A-F]{2})", "%2541", {0, 3, 1, 3}},  // no overlap: 41 follows the match
        ListingCase{"%([0-9A-F]{2})", "\xC3\xA9%41\xC3\xBC", {2, 5, 3, 5}},
        ListingCase{"%([0-9A-F]{2})", "%4", {}},
        // Empty matches: listed unless they abut the previous match.
        ListingCase{"x*", "axb", {0, 0, 1, 2, 3, 3}},
        ListingCase{"x*", "", {0, 0}},
        ListingCase{"x*", "xx", {0, 2}},
        ListingCase{"x*", "xax", {0, 1, 2, 3}},
        ListingCase{"x*", "ab", {0, 0, 1, 1, 2, 2}},
        // After an empty match the search steps over one whole UTF-8 sequence...
        ListingCase{"x*", "\xC3\xA9", {0, 0, 2, 2}},
        ListingCase{"x*", "\xE2\x82\xAC" "a", {0, 0, 3, 3, 4, 4}},
        ListingCase{"x*", "\xF0\x9F\x98\x80", {0, 0, 4, 4}},
        // ... or one byte where no well-formed sequence starts.
        ListingCase{"x*", "\xFF\xFE", {0, 0, 1, 1, 2, 2}},
        ListingCase{"x*", "\xC3", {0, 0, 1, 1}},
        ListingCase{"x*", "\xE2\x82", {0, 0, 1, 1, 2, 2}},
        ListingCase{"x*", "\xED\xA0\x80", {0, 0, 1, 1, 2, 2, 3, 3}},
        ListingCase{"x*", std::string_view("\0a", 2), {0, 0, 1, 1, 2, 2}},
        // Leftmost-first among matches at one start, not the longest.
        ListingCase{"a|ab", "ab", {0, 1}},
        ListingCase{"x*|b", "xb", {0, 1, 2, 2}},  // the empty alternative wins at 1 and abuts 'x'
        ListingCase{"a+?", "aaa", {0, 1, 1, 2, 2, 3}},
        // Groups: in order of their opening parentheses; -1, -1 when left out.
        ListingCase{"(\\w)(\\d)", "a1b2", {0, 2, 0, 1, 1, 2, 2, 4, 2, 3, 3, 4}},
        ListingCase{"(a)|(b)", "ab", {0, 1, 0, 1, -1, -1, 1, 2, -1, -1, 1, 2}},
        ListingCase{"%(4)?(1)", "%1%41", {0, 2, -1, -1, 1, 2, 2, 5, 3, 4, 4, 5}},
        ListingCase{"((a)b)", "ab", {0, 2, 0, 2, 0, 1}},
        // A search that starts inside the text still sees the bytes before it.
        ListingCase{"^a", "aa", {0, 1}},
        ListingCase{"\\ba", "aa a", {0, 1, 3, 4}},
        ListingCase{"a\\b", "aa a", {1, 2, 3, 4}},
        ListingCase{"$", "ab", {2, 2}}));

// The first-byte jump must list exactly what the plain search lists. Each pair
// is one language, written once so that the jump applies and once so it does not.
TEST(ListingTest, FirstByteJumpListsWhatThePlainSearchLists)
{
    struct Pair {
        std::string_view jumping;
        std::string_view plain;
    };
    const Pair pairs[] = {
        {"%([0-9A-F]{2})", "(?:%)([0-9A-F]{2})"},
        {"%(4)?(1)", "(?:%)(4)?(1)"},
        {"%%", "(?:%)%"},
        {"4+1", "(?:4)+1"},
        {"A\\b", "(?:A)\\b"},
        {"x(?=1)", "(?:x)(?=1)"},
        {"%[^%]*%", "(?:%)[^%]*%"},
    };
    const std::string alphabet[] = {"%", "4", "1", "A", "F", "g", "x", " ", "\xC3\xA9", "\xFF", std::string(1, '\0')};
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(alphabet) - 1);
    std::uniform_int_distribution<int> length(0, 40);

    for (const Pair& pair : pairs) {
        const PatternResult jumping = Pattern::compile(pair.jumping);
        const PatternResult plain = Pattern::compile(pair.plain);
        ASSERT_TRUE(jumping.pattern && plain.pattern) << pair.jumping;
        ASSERT_TRUE(jumping.pattern->requiredFirstByte().has_value()) << pair.jumping;
        ASSERT_FALSE(plain.pattern->requiredFirstByte().has_value()) << pair.plain;
        bool anyMatch = false;
        for (int round = 0; round < 400; ++round) {
            std::string text;
            for (int n = length(random); n > 0; --n) {
                text += alphabet[pick(random)];
            }
            const Offsets expected = listMatches(*plain.pattern, text);
            anyMatch = anyMatch || !expected.empty();
            ASSERT_EQ(listMatches(*jumping.pattern, text), expected) << pair.jumping << " on '" << text << "'";
        }
        EXPECT_TRUE(anyMatch) << pair.jumping << ": the inputs never matched, so nothing was compared";
    }
}

TEST(ListingTest, ManyMatchesHaveNoLimit)
{
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += "%41";
    }
    const Offsets offsets = matchesOf("%([0-9A-F]{2})", text);
    ASSERT_EQ(offsets.size(), 4u * 100000u);
    EXPECT_EQ(offsets[4 * 99999], 3 * 99999);
    EXPECT_EQ(offsets.back(), 3 * 100000);
}

}  // namespace
}  // namespace vornelix

#include "portable/regex_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// Random patterns from a small grammar, for the comparison of the first-byte
// jump with the plain search. Fixed seed: the same patterns on every run.
class PatternMaker {
public:
    explicit PatternMaker(std::uint32_t seed) : random_(seed) {}

    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(random_() % bound); }

    // Most patterns open with a literal, the only opening the jump looks at.
    std::string pattern()
    {
        std::string out;
        if (below(3) != 0) {
            out += literals[below(std::size(literals))];
            quantifiers(out);
        }
        sequence(out, 0);
        if (below(6) == 0) {
            out += '|';
            sequence(out, 0);
        }
        return out;
    }

    std::string text()
    {
        // Letters of the patterns, a byte none of them names, two- and
        // three-byte characters, a zero byte and bytes that start no sequence.
        static const std::string_view pieces[] = {"a", "a", "b", "b", "%", "x", "\xC3\xA9", "\xE2\x82\xAC",
                                                  std::string_view("\0", 1), "\xFF", "\xC3", "\x80"};
        std::string out;
        for (std::uint32_t n = below(9); n > 0; --n) {
            out += pieces[below(std::size(pieces))];
        }
        return out;
    }

private:
    static constexpr std::string_view literals[] = {"a", "b", "%"};

    void sequence(std::string& out, int depth)
    {
        for (std::uint32_t n = below(3); n > 0; --n) {
            term(out, depth);
        }
    }

    void term(std::string& out, int depth)
    {
        static const std::string_view classes[] = {"[ab]", "[^a]", ".", "\\w", "[\\x80-\\xFF]"};
        static const std::string_view anchors[] = {"^", "$", "\\b", "\\B"};
        switch (below(depth < 2 ? 5 : 3)) {
        case 0:
            out += literals[below(std::size(literals))];
            break;
        case 1:
            out += classes[below(std::size(classes))];
            break;
        case 2:
            out += anchors[below(std::size(anchors))];
            return;  // an assertion takes no quantifier
        default:
            out += below(2) == 0 ? "(" : "(?:";
            sequence(out, depth + 1);
            if (below(3) == 0) {
                out += '|';
                sequence(out, depth + 1);
            }
            out += ')';
            break;
        }
        quantifiers(out);
    }

    // None, one or two stacked, each greedy or lazy.
    void quantifiers(std::string& out)
    {
        static const std::string_view kinds[] = {"*", "+", "?", "{0}", "{1}", "{2}", "{0,}", "{1,}", "{0,1}", "{1,2}"};
        const std::uint32_t count = below(4) == 0 ? 0 : below(3);
        for (std::uint32_t n = 0; n < count; ++n) {
            out += kinds[below(std::size(kinds))];
            if (below(3) == 0) {
                out += '?';
            }
        }
    }

    std::mt19937 random_;
};

// The jump is only a shortcut: for every pattern that takes it and every text
// it must list exactly what the plain search of the same pattern lists.
TEST(ListingTest, JumpListsWhatThePlainSearchListsForRandomPatterns)
{
    PatternMaker maker(20240611);
    int jumping = 0;
    int comparedMatches = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string source = maker.pattern();
        const PatternResult withJump = Pattern::compile(source);
        const PatternResult plain = Pattern::compileForPlainSearch(source);
        ASSERT_EQ(withJump.pattern.has_value(), plain.pattern.has_value()) << source;
        if (!plain.pattern) {
            continue;
        }
        ASSERT_FALSE(plain.pattern->requiredFirstByte().has_value()) << source;
        if (!withJump.pattern->requiredFirstByte()) {
            continue;
        }
        ++jumping;
        for (int n = 0; n < 12; ++n) {
            const std::string text = maker.text();
            const Offsets expected = listMatches(*plain.pattern, text);
            comparedMatches += expected.empty() ? 0 : 1;
            ASSERT_EQ(listMatches(*withJump.pattern, text), expected)
                << "pattern " << testing::PrintToString(source) << " on " << testing::PrintToString(text);
        }
    }
    // Guards the comparison itself: it must have had work to do.
    EXPECT_GT(jumping, 400);
    EXPECT_GT(comparedMatches, 1000);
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

// Room in the list follows the matches found, not the candidates: a percent
// sign that starts no escape costs no offsets.
TEST(ListingTest, RoomFollowsTheMatchesFoundNotTheCandidates)
{
    const std::string percents(64 * 1024, '%');
    std::string fewThenPercents;
    for (int i = 0; i < 100; ++i) {
        fewThenPercents += "%41";
    }
    fewThenPercents += percents;
    std::string dense;
    for (int i = 0; i < 20000; ++i) {
        dense += "%41";
    }
    std::string sparse;
    for (int i = 0; i < 500; ++i) {
        sparse += "%41";
        sparse.append(100, '%');
    }
    struct Case {
        std::string_view name;
        const std::string& text;
        std::size_t matches;
    };
    const Case cases[] = {{"percent signs", percents, 0},
                          {"100 escapes, then percent signs", fewThenPercents, 100},
                          {"escapes only", dense, 20000},
                          {"an escape in every 103 bytes", sparse, 500}};
    for (const Case& c : cases) {
        const Offsets offsets = matchesOf("%([0-9A-F]{2})", c.text);
        EXPECT_EQ(offsets.size(), 4 * c.matches) << c.name;
        // Four times what was found, or room for 64 matches.
        EXPECT_LE(offsets.capacity(), std::max<std::size_t>(4 * offsets.size(), 4 * 64)) << c.name;
    }
}

}  // namespace
}  // namespace vornelix

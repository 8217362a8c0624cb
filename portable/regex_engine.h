// The seam over std::regex: compile a pattern once, list every match of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace vornelix {

struct RegexError {
    std::string message;
};

struct PatternResult;

// A compiled ECMAScript pattern, without flags.
class Pattern {
public:
    static PatternResult compile(std::string_view source);

    // The same, without the first-byte jump: every listing takes the plain
    // search. For checking the jump against it.
    static PatternResult compileForPlainSearch(std::string_view source);

    // Number of capturing groups.
    std::size_t groupCount() const { return groupCount_; }

    // A byte that every match starts with, found only in the plainest case: the
    // source opens with a literal byte, alone or under one "+" (greedy or
    // lazy) and no further quantifier, and holds no "|" at all. Empty for
    // anything else, even where such a byte exists. Lets the search jump
    // between candidates.
    std::optional<char> requiredFirstByte() const { return requiredFirstByte_; }

private:
    friend std::vector<std::int64_t> listMatches(const Pattern& pattern, std::string_view bytes);

    Pattern(std::regex regex, std::optional<char> requiredFirstByte);
    static PatternResult build(std::string_view source, bool jump);

    std::regex regex_;
    std::size_t groupCount_;
    std::optional<char> requiredFirstByte_;
};

struct PatternResult {
    std::optional<Pattern> pattern;  // set exactly when error is not
    std::optional<RegexError> error;
};

// Every successive match, leftmost first, as 2 * (1 + groupCount()) byte
// offsets per match (whole match, then each group; -1, -1 for a group that did
// not take part), one match after the other in one flat list.
// After a non-empty match the search goes on at its end. An empty match that
// starts where the previous match ended is not listed; after any empty match
// the search moves on by one UTF-8 sequence, or one byte where none starts.
std::vector<std::int64_t> listMatches(const Pattern& pattern, std::string_view bytes);

}  // namespace vornelix

#include "portable/regex_engine.h"

#include <algorithm>
#include <cstring>

#include "portable/utf.h"

namespace vornelix {
namespace {

constexpr std::string_view metaCharacters = "^$\\.*+?()[]{}|";
constexpr std::string_view quantifierStarts = "*+?{";

std::optional<char> firstByteOf(std::string_view source)
{
    // Deliberately narrow: anything it does not recognise falls back to the
    // plain search, which is always right. It takes a leading literal alone or
    // under one "+" (greedy or lazy), in a source without any "|". std::regex
    // stacks quantifiers ("a+*", "a+{0}", "a+??" may all match empty), so any
    // further quantifier on the literal turns the jump down.
    if (source.empty() || source.find('|') != std::string_view::npos) {
        return std::nullopt;
    }
    const char first = source.front();
    if (static_cast<unsigned char>(first) >= 0x80 || metaCharacters.find(first) != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t at = 1;
    if (at < source.size() && source[at] == '+') {
        ++at;
        if (at < source.size() && source[at] == '?') {
            ++at;
        }
    }
    if (at < source.size() && quantifierStarts.find(source[at]) != std::string_view::npos) {
        return std::nullopt;
    }
    return first;
}

class Recorder {
public:
    Recorder(std::vector<std::int64_t>& offsets, const char* begin, std::size_t pairs)
        : offsets_(offsets), begin_(begin), pairs_(pairs)
    {
    }

    void record(const std::cmatch& match)
    {
        for (std::size_t i = 0; i < pairs_; ++i) {
            const auto& piece = match[i];
            if (piece.matched) {
                offsets_.push_back(piece.first - begin_);
                offsets_.push_back(piece.second - begin_);
            } else {
                offsets_.push_back(-1);
                offsets_.push_back(-1);
            }
        }
    }

private:
    std::vector<std::int64_t>& offsets_;
    const char* begin_;
    std::size_t pairs_;
};

// Room for how many matches, once the found ones fill the list. Not the count
// of candidates: a text of percent signs has one per byte and no match. The
// rate found so far, carried over to the bytes left with an eighth to spare,
// sizes an evenly dense text in a few steps (doubling costs more fresh pages);
// each step grows by half at least and fourfold at most, so the room stays
// within four times the matches found, or 64.
std::size_t matchesToHold(std::size_t found, std::size_t bytesDone, std::size_t bytesLeft)
{
    constexpr std::size_t least = 64;
    const auto estimate = static_cast<std::size_t>(static_cast<double>(found) * static_cast<double>(bytesLeft) /
                                                   static_cast<double>(bytesDone + 1));
    const std::size_t wanted = std::clamp(found + estimate + estimate / 8, found + found / 2, 4 * found);
    return std::max(wanted, least);
}

// match_prev_avail: the bytes before the search position are part of the
// text, so ^ and \b judge a position by its real neighbour.
std::regex_constants::match_flag_type flagsAt(const char* position, const char* begin,
                                              std::regex_constants::match_flag_type flags)
{
    return position != begin ? flags | std::regex_constants::match_prev_avail : flags;
}

}  // namespace

Pattern::Pattern(std::regex regex, std::optional<char> requiredFirstByte)
    : regex_(std::move(regex)), groupCount_(regex_.mark_count()), requiredFirstByte_(requiredFirstByte)
{
}

PatternResult Pattern::compile(std::string_view source) { return build(source, true); }

PatternResult Pattern::compileForPlainSearch(std::string_view source) { return build(source, false); }

PatternResult Pattern::build(std::string_view source, bool jump)
{
    // std::regex reports a bad pattern by throwing; it goes no further than here.
    try {
        std::regex regex(source.begin(), source.end(), std::regex::ECMAScript);
        return PatternResult{Pattern(std::move(regex), jump ? firstByteOf(source) : std::nullopt), std::nullopt};
    } catch (const std::regex_error& error) {
        return PatternResult{std::nullopt, RegexError{error.what()}};
    }
}

std::vector<std::int64_t> listMatches(const Pattern& pattern, std::string_view bytes)
{
    std::vector<std::int64_t> offsets;
    // An empty view may carry no address; the searches need a real one.
    const char* const begin = bytes.data() != nullptr ? bytes.data() : "";
    const char* const end = begin + bytes.size();
    Recorder recorder(offsets, begin, 1 + pattern.groupCount());
    std::cmatch match;  // one for all searches: its storage is reused

    if (const auto first = pattern.requiredFirstByte()) {
        // Every match starts with this byte, so none is empty: a match at a
        // candidate, tried there and only there, is the leftmost one.
        const auto nextCandidate = [&](const char* from) {
            return from < end ? static_cast<const char*>(std::memchr(from, static_cast<unsigned char>(*first),
                                                                     static_cast<std::size_t>(end - from)))
                              : nullptr;
        };
        const std::size_t stride = 2 * (1 + pattern.groupCount());
        std::size_t found = 0;
        const char* candidate = nextCandidate(begin);
        while (candidate != nullptr) {
            const char* next = candidate + 1;
            if (std::regex_search(candidate, end, match, pattern.regex_,
                                  flagsAt(candidate, begin, std::regex_constants::match_continuous))) {
                if (offsets.size() + stride > offsets.capacity()) {
                    offsets.reserve(stride * matchesToHold(found, static_cast<std::size_t>(candidate - begin),
                                                           static_cast<std::size_t>(end - candidate)));
                }
                ++found;
                recorder.record(match);
                next = std::max(match[0].second, next);
            }
            candidate = nextCandidate(next);
        }
        return offsets;
    }

    std::size_t position = 0;
    std::int64_t previousEnd = -1;
    for (;;) {
        const char* const from = begin + position;
        if (!std::regex_search(from, end, match, pattern.regex_,
                               flagsAt(from, begin, std::regex_constants::match_default))) {
            break;
        }
        const auto start = static_cast<std::size_t>(match[0].first - begin);
        const auto stop = static_cast<std::size_t>(match[0].second - begin);
        if (start != stop) {
            recorder.record(match);
            previousEnd = static_cast<std::int64_t>(stop);
            position = stop;
            continue;
        }
        if (static_cast<std::int64_t>(start) != previousEnd) {
            recorder.record(match);
            previousEnd = static_cast<std::int64_t>(stop);
        }
        if (start >= bytes.size()) {
            break;
        }
        position = start + std::max<std::size_t>(1, utf8SequenceLength(bytes, start));
    }
    return offsets;
}

}  // namespace vornelix

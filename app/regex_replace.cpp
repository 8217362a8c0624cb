#include "app/regex_replace.h"

#include <cstdint>

namespace vornelix {

std::string RegexReplaceWithACallback(const Pattern& pattern, std::string_view text,
                                      const std::function<std::string(const SubMatchList&)>& callback)
{
    // The engine searches the caller's bytes in place: text stays unchanged for
    // the whole call, so a copy for it would only cost.
    const std::vector<std::int64_t> offsets = listMatches(pattern, text);
    const std::size_t pairs = 1 + pattern.groupCount();
    const std::size_t matchCount = offsets.size() / (2 * pairs);

    const auto piece = [&](std::int64_t start, std::int64_t stop) {
        if (start < 0) {
            return std::string_view();  // a group that did not take part
        }
        return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
    };

    // One growing result, appended to: linear in the text and the callback's
    // results together. Most callbacks shrink or keep what they replace.
    std::string result;
    result.reserve(text.size());
    std::size_t lastEnd = 0;
    for (std::size_t m = 0; m < matchCount; ++m) {
        const std::int64_t* pair = offsets.data() + m * 2 * pairs;
        SubMatchList list;
        list.reserve(pairs);
        for (std::size_t k = 0; k < pairs; ++k) {
            list.push_back(piece(pair[2 * k], pair[2 * k + 1]));
        }
        const std::string replacement = callback(list);
        const auto start = static_cast<std::size_t>(pair[0]);
        result.append(text.substr(lastEnd, start - lastEnd));
        result.append(replacement);
        lastEnd = static_cast<std::size_t>(pair[1]);
    }
    result.append(text.substr(lastEnd));
    return result;
}

}  // namespace vornelix

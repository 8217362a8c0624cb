/*
 * Builds replace-all results: replaceAll appends each stretch before an occurrence, then the
 * replacement, to a new string; detail::replaceAllOwned instead writes over the handed-over buffer
 * when from and to have equal nonzero length, and otherwise falls back to replaceAll.
 */
#include "app/text.h"

#include <algorithm>
#include <functional>

namespace vornelix {
namespace {

// std::less gives pointers from different objects a total order, which raw < does not promise.
bool overlaps(std::string_view piece, const std::string& text)
{
    const std::less<const char*> before;
    return !piece.empty() && before(piece.data(), text.data() + text.size()) &&
           before(text.data(), piece.data() + piece.size());
}

}  // namespace

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    out.reserve(to.size() <= from.size() ? text.size() : text.size() + text.size() / 8);
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = text.find(from, position);
        if (found == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, found - position));
        out.append(to);
        // Resuming behind the occurrence keeps matches apart: in "aaa", from "aa" matches only the
        // first two.
        position = found + from.size();
    }
    out.append(text.substr(position));
    return out;
}

namespace detail {

std::string replaceAllOwned(std::string text, std::string_view from, std::string_view to)
{
    // A from or to that views text's own bytes would change under the in-place copy, so such calls
    // take the copying path.
    if (from.size() != to.size() || from.empty() || overlaps(from, text) || overlaps(to, text)) {
        return replaceAll(std::string_view(text), from, to);
    }
    std::size_t position = 0;
    for (;;) {
        position = std::string_view(text).find(from, position);
        if (position == std::string_view::npos) {
            return text;
        }
        std::copy(to.begin(), to.end(), text.begin() + static_cast<std::ptrdiff_t>(position));
        position += from.size();
    }
}

}  // namespace detail
}  // namespace vornelix

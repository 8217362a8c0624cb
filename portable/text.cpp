/*
 * Builds a copy of a text with every non-overlapping occurrence of one string replaced by another.
 * It scans left to right and appends the unchanged stretches and the replacements to the output.
 */
#include "portable/text.h"

namespace vornelix {

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to)
{
    // An empty from would be found again at the same position forever, since the position would
    // never advance.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    // Replacements that grow the text get one eighth of extra room up front.
    out.reserve(to.size() <= from.size() ? text.size() : text.size() + text.size() / 8);
    std::size_t position = 0;
    for (;;) {
        const std::size_t found = text.find(from, position);
        if (found == std::string_view::npos) {
            break;
        }
        out.append(text.substr(position, found - position));
        out.append(to);
        position = found + from.size();
    }
    out.append(text.substr(position));
    return out;
}

}  // namespace vornelix

// Replace-all for texts.
#pragma once

#include <concepts>
#include <string>
#include <string_view>

namespace vornelix {

// Replaces every non-overlapping occurrence of from by to, scanning from left
// to right; the search goes on behind each occurrence, so the replacements
// themselves are never searched. An empty from leaves the text as it is.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

namespace detail {
std::string replaceAllOwned(std::string text, std::string_view from, std::string_view to);
}

// The same for a text handed over whole: its own buffer is reused when from and
// to are of equal length, which saves a copy of a long text.
template <class Text>
    requires std::same_as<Text, std::string>
std::string replaceAll(Text&& text, std::string_view from, std::string_view to)
{
    return detail::replaceAllOwned(std::move(text), from, to);
}

}  // namespace vornelix

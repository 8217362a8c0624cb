// Replace-all for texts.
#pragma once

#include <string>
#include <string_view>

namespace vornelix {

// Replaces every non-overlapping occurrence of from by to, scanning from left
// to right; the search goes on behind each occurrence, so the replacements
// themselves are never searched. An empty from leaves the text as it is.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

}  // namespace vornelix

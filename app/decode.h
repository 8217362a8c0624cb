// The decode rule: percent escapes to bytes, then every "+" to " ".
#pragma once

#include <string>
#include <string_view>

#include "app/regex_replace.h"

namespace vornelix {

// A percent sign and two digits 0-9 or A-F; group 1 holds the digits.
inline constexpr std::string_view escapePattern = "%([0-9A-F]{2})";

// The bytes that element 1's digit pairs give, up to the first pair that is no
// pair of digits; an odd last character is dropped. A list with fewer than two
// elements gives the empty text.
std::string decodeEscapeMatch(const SubMatchList& match);

// Escapes first, through RegexReplaceWithACallback, then the plus rule on the
// whole result, so an escaped "+" becomes " " too.
std::string decodeText(std::string_view input);

}  // namespace vornelix

// Replacement of every match of a pattern by what a callback makes of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "portable/regex_engine.h"

namespace vornelix {

// Element 0 the whole match, element i the text of group i; empty for a group
// that did not take part. The elements view the input text's own bytes.
using SubMatchList = std::vector<std::string_view>;

// Lists every match of pattern in text (complete before the first call of the
// callback), then joins the text before each match with the callback's result
// for it, and the rest of the text after the last match. The callback's
// results are never searched. Without a match the text comes back unchanged.
//
// std::regex recurses once per repetition it takes, so one long match can
// overflow the stack: "a*" over a run of a's overflowed at about 5,500
// characters on Windows' 2 MB main stack and about 26,000 on an 8 MB Linux
// one. The escape pattern's matches are 3 bytes long and never come near it.
std::string RegexReplaceWithACallback(const Pattern& pattern, std::string_view text,
                                      const std::function<std::string(const SubMatchList&)>& callback);

}  // namespace vornelix

// The press handler of "vor-nelix": the input box's text, decoded, into the output box.
#include <string>
#include <utility>

#include "app/actions.h"
#include "app/decode.h"
#include "app/regex_engine.h"
#include "app/regex_replace.h"
#include "app/text.h"

namespace vornelix {

void onDecodeClicked(const toolkit::TextEditHandle& inTE, const toolkit::TextEditHandle& outTE) {
    // Compiled anew on every press; nothing is kept between presses.
    PatternResult compiled = Pattern::compile(escapePattern);
    if (!compiled.pattern) return;  // the constant pattern always compiles
    std::string text = toolkit::readBoxText(inTE->edit->hwnd());
    std::string replaced = RegexReplaceWithACallback(*compiled.pattern, text, decodeEscapeMatch);
    // Strictly after the escapes, on their whole result: %2B becomes a blank too.
    std::string decoded = replaceAll(std::move(replaced), "+", " ");
    (void)toolkit::setBoxText(outTE->edit->hwnd(), decoded);
}

}  // namespace vornelix

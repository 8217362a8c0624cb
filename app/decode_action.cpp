// The press handler of "vor-nelix": the input box's text, decoded, into the output box.
#include <string>

#include "app/actions.h"
#include "app/decode.h"

namespace vornelix {

void onDecodeClicked(const toolkit::TextEditHandle& inTE, const toolkit::TextEditHandle& outTE) {
    const std::string text = toolkit::readBoxText(inTE->edit->hwnd());
    (void)toolkit::setBoxText(outTE->edit->hwnd(), decodeText(text));
}

}  // namespace vornelix

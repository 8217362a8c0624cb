// The press handlers of the two buttons.
#pragma once

#include "toolkit/text_edit.h"

namespace vornelix {

// Decodes the input box's text into the output box.
void onDecodeClicked(const toolkit::TextEditHandle& inTE, const toolkit::TextEditHandle& outTE);

// Puts the output box's text on the clipboard. A failure is logged and shown in a
// message box; the program goes on with both texts as they were.
void onCopyClicked(const toolkit::TextEditHandle& outTE);

}  // namespace vornelix

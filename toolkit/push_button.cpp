#include "toolkit/push_button.h"

#include <commctrl.h>

#include "toolkit/font.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit {

std::optional<Error> PushButton::create(HWND parent, int id) {
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON;
    hwnd_ = CreateWindowExW(0, L"BUTTON", nullptr, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return Error{"CreateWindowEx(BUTTON) failed: Error " + std::to_string(GetLastError())};
    applyDpi(windowDpi(hwnd_));
    return std::nullopt;
}

layout::SizeHints PushButton::sizeHints(int dpi) {
    // Asked anew on every pass: the ideal size follows the label and the font.
    SIZE ideal{0, 0};
    SendMessageW(hwnd_, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    layout::Size natural =
        layout::buttonNaturalSize({static_cast<int>(ideal.cx), static_cast<int>(ideal.cy)},
                                  defaultDialogBaseUnits(hwnd_, dpi));
    return layout::buttonHints(natural);
}

std::optional<Error> PushButton::applyFixedSettings() {
    // Compares first and sends WM_SETTEXT only for a different text, as for a box.
    return setBoxText(hwnd_, label_);
}

void PushButton::onCommand(WORD notification) {
    if (notification == BN_CLICKED && onPress_) onPress_();
}

}  // namespace vornelix::toolkit

#include "toolkit/text_edit.h"

#include <commctrl.h>

#include <vector>

#include "portable/utf.h"
#include "toolkit/font.h"

namespace vornelix::toolkit {

namespace {

constexpr UINT_PTR subclassId = 1;
// Names the object behind one of our boxes; a property, since any window may be
// handed to setBoxText and only ours carry it.
constexpr wchar_t objectProperty[] = L"vornelix.TextEdit";

const char16_t* asUtf16(const wchar_t* units) { return reinterpret_cast<const char16_t*>(units); }
const wchar_t* asWide(const char16_t* units) { return reinterpret_cast<const wchar_t*>(units); }

}  // namespace

std::string readBoxText(HWND box) {
    LRESULT announced = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    std::size_t length = announced > 0 ? static_cast<std::size_t>(announced) : 0;
    std::vector<wchar_t> buffer(length + 1, L'\0');
    SendMessageW(box, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer.data()));
    // A box may deliver fewer units than it announced: the text ends at the first zero.
    std::size_t units = 0;
    while (units < buffer.size() && buffer[units] != L'\0') ++units;
    return utf16ToUtf8(std::u16string_view(asUtf16(buffer.data()), units));
}

std::optional<Error> setBoxText(HWND box, std::string_view text) {
    if (readBoxText(box) == text) return std::nullopt;
    std::u16string units = utf8ToUtf16(text);  // c_str() adds the terminating zero unit
    LRESULT answer = SendMessageW(box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(asWide(units.c_str())));
    std::optional<Error> failure;
    if (answer != 1) failure = Error{"WM_SETTEXT failed"};
    if (TextEdit* edit = TextEdit::fromHwnd(box)) edit->raiseTextChanged();
    return failure;
}

TextEdit::~TextEdit() {
    // The box may outlive this object only when its parent was never destroyed;
    // its subclass must not reach a dead object then.
    if (hwnd_ && IsWindow(hwnd_)) {
        RemoveWindowSubclass(hwnd_, subclassProc, subclassId);
        RemovePropW(hwnd_, objectProperty);
    }
}

std::optional<Error> TextEdit::create(HWND parent, int id, const TextEditHandle& slot) {
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN;
    hwnd_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr, style, 0, 0, 0, 0, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return Error{"CreateWindowEx(EDIT) failed: Error " + std::to_string(GetLastError())};
    if (!SetWindowSubclass(hwnd_, subclassProc, subclassId, reinterpret_cast<DWORD_PTR>(this)))
        return Error{"SetWindowSubclass failed"};
    SetPropW(hwnd_, objectProperty, this);
    if (slot) slot->edit = this;
    applyDpi(windowDpi(hwnd_));
    return std::nullopt;
}

layout::SizeHints TextEdit::sizeHints(int dpi) {
    return layout::textBoxHints(defaultDialogBaseUnits(hwnd_, dpi), dpi);
}

std::optional<Error> TextEdit::applyFixedSettings() {
    if (!readOnly_ || (GetWindowLongW(hwnd_, GWL_STYLE) & ES_READONLY)) return std::nullopt;
    if (!SendMessageW(hwnd_, EM_SETREADONLY, 1, 0)) return Error{"SendMessage(EM_SETREADONLY)"};
    return std::nullopt;
}

void TextEdit::onCommand(WORD notification) {
    if (notification == EN_CHANGE) raiseTextChanged();
}

std::optional<LRESULT> TextEdit::onColor(HDC dc) {
    // Asked afresh every time the box is drawn, so a change of the system colours shows.
    int background = (GetWindowLongW(hwnd_, GWL_STYLE) & ES_READONLY) ? COLOR_BTNFACE : COLOR_WINDOW;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(background));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(background));
}

void TextEdit::raiseTextChanged() {
    if (onTextChanged) onTextChanged();
}

TextEdit* TextEdit::fromHwnd(HWND box) {
    return box ? static_cast<TextEdit*>(GetPropW(box, objectProperty)) : nullptr;
}

LRESULT CALLBACK TextEdit::subclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_GETDLGCODE:
        // Answered here, not by the control: Enter belongs to the box, while Tab and
        // Escape stay with the dialog keyboard handling of the message loop.
        if (wParam == VK_RETURN) return DLGC_WANTALLKEYS;
        return DLGC_WANTARROWS | DLGC_HASSETSEL | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        if (LOWORD(wParam) == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) SendMessageW(hwnd, EM_SETSEL, 0, -1);
        break;
    case WM_NCDESTROY:
        RemovePropW(hwnd, objectProperty);
        RemoveWindowSubclass(hwnd, subclassProc, subclassId);
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

}  // namespace vornelix::toolkit

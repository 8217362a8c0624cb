/*
 * Gives each DPI one shared default font and one set of dialog base units, both cached in
 * function-static maps keyed by DPI and kept until the process ends. defaultDialogBaseUnits
 * measures with the cached font, so it creates that font if needed. windowDpi resolves
 * GetDpiForWindow at run time and otherwise reads the window DC. answerFontMessage stores and
 * returns the font for our own window classes.
 */
#include "toolkit/font.h"

#include <cwchar>
#include <map>

namespace vornelix::toolkit {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);

// GetProcAddress gives null when user32 lacks the export; the cast through void* turns it into the
// function pointer type.
GetDpiForWindowFn lookUpGetDpiForWindow() {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (!user32) return nullptr;
    FARPROC proc = GetProcAddress(user32, "GetDpiForWindow");
    return reinterpret_cast<GetDpiForWindowFn>(reinterpret_cast<void*>(proc));
}

}  // namespace

int windowDpi(HWND window) {
    // Systems before Windows 10 1607 have no GetDpiForWindow; looked up once.
    static const GetDpiForWindowFn getDpiForWindow = lookUpGetDpiForWindow();
    if (getDpiForWindow) {
        // GetDpiForWindow returns 0 for an invalid window, which falls through to the DC reading.
        if (UINT dpi = getDpiForWindow(window)) return static_cast<int>(dpi);
    }
    HDC dc = GetDC(window);
    int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

LOGFONTW defaultLogFont(int dpi) {
    LOGFONTW font{};
    font.lfHeight = layout::fontHeight(dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_TT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // The face name plus its terminator fits the 32-character LF_FACESIZE array.
    wcscpy(font.lfFaceName, L"MS Shell Dlg 2");
    return font;
}

HFONT defaultFont(int dpi) {
    // Never freed: every control of every window at that DPI shares the handle.
    static std::map<int, HFONT> fonts;
    if (auto found = fonts.find(dpi); found != fonts.end()) return found->second;
    LOGFONTW description = defaultLogFont(dpi);
    HFONT font = CreateFontIndirectW(&description);
    // A failed creation is not cached, so the next call for that DPI tries again.
    if (font) fonts.emplace(dpi, font);
    return font;
}

void applyDefaultFont(HWND window, int dpi) {
    SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(defaultFont(dpi)), 1);
}

std::optional<LRESULT> answerFontMessage(HWND window, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETFONT) {
        font = reinterpret_cast<HFONT>(wParam);
        // LOWORD of lParam is the redraw flag of WM_SETFONT; the whole client area is invalidated
        // and erased.
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        return 0;
    }
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
    return std::nullopt;
}

layout::DialogBaseUnits defaultDialogBaseUnits(HWND window, int dpi) {
    static std::map<int, layout::DialogBaseUnits> measured;
    // Unlike fonts, a measurement is cached even when it failed, so zeros for a DPI stay for the
    // rest of the process.
    if (auto found = measured.find(dpi); found != measured.end()) return found->second;
    int extent52 = 0;
    int height = 0;
    if (HDC dc = GetDC(window)) {
        // The default font is selected for the measurement and the previous object is put back
        // before the DC is released.
        HGDIOBJ previous = SelectObject(dc, defaultFont(dpi));
        // The widths of all 52 letters and the text height are what layout::dialogBaseUnits turns
        // into the base units.
        static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        SIZE extent{};
        if (GetTextExtentPoint32W(dc, letters, 52, &extent)) extent52 = extent.cx;
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(dc, &metrics)) height = metrics.tmHeight;
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
    }
    layout::DialogBaseUnits base = layout::dialogBaseUnits(extent52, height);
    measured.emplace(dpi, base);
    return base;
}

}  // namespace vornelix::toolkit

/*
 * Sets up, once per process, what every later window needs: the common control classes, the
 * clipboard window, our four window classes, the default font at the system DPI and the brush for
 * a dragged splitter bar. The calls that can fail go through FirstWindowApi, so a test can watch
 * their order or make one fail. `prepared` is set only after the last step succeeds, so a failure
 * leaves it false and the next call redoes every step. Class registration accepts an existing
 * class, so repeating the steps works.
 */
#include "toolkit/first_window.h"

#include <commctrl.h>

#include <string>

#include "toolkit/clipboard.h"
#include "toolkit/font.h"
#include "toolkit/main_window.h"
#include "toolkit/splitter.h"

namespace vornelix::toolkit {

namespace {

// Stays false until every step of prepareFirstWindow has succeeded.
bool prepared = false;
// Made once and kept across repeated set-ups; it is never deleted.
HBRUSH dragBrush = nullptr;

class WindowsFirstWindowApi final : public FirstWindowApi {
public:
    BOOL initCommonControls(const INITCOMMONCONTROLSEX& controls) override { return InitCommonControlsEx(&controls); }
    HWND createClipboardWindow() override { return toolkit::createClipboardWindow(); }
    ATOM registerClass(const WNDCLASSEXW& windowClass) override { return RegisterClassExW(&windowClass); }
    HFONT defaultFont(int dpi) override { return toolkit::defaultFont(dpi); }
};

// All four classes get the same style 0, arrow cursor, icon and button-face background (a class
// background is given as the colour index plus one), which the window tree test checks.
std::optional<Error> registerClass(FirstWindowApi& api, const wchar_t* name, WNDPROC proc, HINSTANCE instance,
                                   HICON icon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = 0;
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = name;
    if (api.registerClass(windowClass)) return std::nullopt;
    DWORD code = GetLastError();
    // A set-up that failed half-way is tried again; its classes are still there.
    if (code == ERROR_CLASS_ALREADY_EXISTS) return std::nullopt;
    return Error{"RegisterClassEx failed: Error " + std::to_string(code)};
}

// LOGPIXELSY of the screen DC; 0 or a negative value falls back to USER_DEFAULT_SCREEN_DPI (96).
int systemDpi() {
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

FirstWindowApi& realFirstWindowApi() {
    static WindowsFirstWindowApi api;
    return api;
}

std::optional<Error> prepareFirstWindow(FirstWindowApi& api) {
    if (prepared) return std::nullopt;
    // Every window is made on this thread, which stays the same OS thread: a Win32
    // thread is one, so there is nothing to bind.
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_TAB_CLASSES |
                                      ICC_PROGRESS_CLASS | ICC_LINK_CLASS};
    // Its result is not checked, so a failure here does not stop the set-up.
    api.initCommonControls(controls);
    if (!api.createClipboardWindow()) return Error{"the clipboard window cannot be made"};

    HINSTANCE instance = GetModuleHandleW(nullptr);
    // The executable's own icon resource if it has one, else the stock application icon.
    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(7));
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    const struct {
        const wchar_t* name;
        WNDPROC proc;
    } classes[] = {
        {mainWindowClass, MainWindow::windowProc},
        {clientClass, MainWindow::clientProc},
        {splitterClass, Splitter::windowProc},
        {splitterBarClass, Splitter::barProc},
    };
    // Stops at the first class that fails; the classes before it stay registered and are accepted
    // again on the next call.
    for (const auto& c : classes) {
        if (auto error = registerClass(api, c.name, c.proc, instance, icon)) return error;
    }
    // Makes the font for the system DPI now, so a failure is reported here; defaultFont keeps the
    // handle for later windows.
    if (!api.defaultFont(systemDpi())) return Error{"CreateFontIndirect failed"};
    if (!dragBrush) dragBrush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    prepared = true;
    return std::nullopt;
}

// Before a successful set-up, or if CreateSolidBrush failed, the system's own brush for the same
// colour is used.
HBRUSH barDragBrush() {
    return dragBrush ? dragBrush : GetSysColorBrush(COLOR_BTNSHADOW);
}

}  // namespace vornelix::toolkit

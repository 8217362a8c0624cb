// What the process sets up once, before its first window is created.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <optional>

#include "toolkit/error.h"

namespace vornelix::toolkit {

inline constexpr wchar_t mainWindowClass[] = L"vornelix.MainWindow";
inline constexpr wchar_t clientClass[] = L"vornelix.Client";
inline constexpr wchar_t splitterClass[] = L"vornelix.Splitter";
inline constexpr wchar_t splitterBarClass[] = L"vornelix.SplitterBar";

// The Windows calls of the set-up, behind one interface so that a test can watch
// their order and make any of them fail, which Windows cannot be made to do.
class FirstWindowApi {
public:
    virtual ~FirstWindowApi() = default;

    virtual BOOL initCommonControls(const INITCOMMONCONTROLSEX& controls) = 0;
    virtual HWND createClipboardWindow() = 0;
    virtual ATOM registerClass(const WNDCLASSEXW& windowClass) = 0;
    virtual HFONT defaultFont(int dpi) = 0;
};

// The one that calls Windows itself.
FirstWindowApi& realFirstWindowApi();

// Common controls, the clipboard window, our window classes and the default font;
// does the work once per process and reports what failed. A set-up that failed is
// done again by the next call.
std::optional<Error> prepareFirstWindow(FirstWindowApi& api = realFirstWindowApi());

// COLOR_BTNSHADOW as it was when the first window was made: the dragged bar's paint.
HBRUSH barDragBrush();

}  // namespace vornelix::toolkit

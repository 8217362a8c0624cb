// What the process sets up once, before its first window is created.
#pragma once

#include <windows.h>

#include <optional>

#include "toolkit/error.h"

namespace vornelix::toolkit {

inline constexpr wchar_t mainWindowClass[] = L"vornelix.MainWindow";
inline constexpr wchar_t clientClass[] = L"vornelix.Client";
inline constexpr wchar_t splitterClass[] = L"vornelix.Splitter";
inline constexpr wchar_t splitterBarClass[] = L"vornelix.SplitterBar";

// Common controls, the clipboard window, our window classes and the default font;
// does the work once per process and reports what failed.
std::optional<Error> prepareFirstWindow();

// COLOR_BTNSHADOW as it was when the first window was made: the dragged bar's paint.
HBRUSH barDragBrush();

}  // namespace vornelix::toolkit

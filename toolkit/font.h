// The default font of every control, per DPI, its dialog base units, and the DPI
// of a window.
#pragma once

#include <windows.h>

#include <optional>

#include "toolkit/layout.h"

namespace vornelix::toolkit {

// GetDpiForWindow where user32 has it, else LOGPIXELSY of the window's DC.
int windowDpi(HWND window);

// "MS Shell Dlg 2", 8 points, for dpi.
LOGFONTW defaultLogFont(int dpi);

// Made on first use for a DPI and kept until the process ends; nullptr when
// CreateFontIndirect fails (the next use tries again).
HFONT defaultFont(int dpi);

// WM_SETFONT with the default font for dpi, redrawing.
void applyDefaultFont(HWND window, int dpi);

// WM_SETFONT and WM_GETFONT for a window of our own classes, whose font is kept in
// `font`: DefWindowProc stores none. Nothing for any other message.
std::optional<LRESULT> answerFontMessage(HWND window, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam);

// Measured once per DPI on a DC of window; failed measurements give zeros.
layout::DialogBaseUnits defaultDialogBaseUnits(HWND window, int dpi);

}  // namespace vornelix::toolkit

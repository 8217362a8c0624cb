// One running vornelix for a test, and the steps a user takes with it.
#pragma once

#include <gtest/gtest.h>

#include "tests/e2e/driver.h"

namespace vornelix::e2e {

// Path of vornelix.exe (from the command line or the build), as Windows sees it.
const std::wstring& vornelixPath();
void setVornelixPath(std::wstring path);
// Path of a file of the source tree given to the driver at build time.
std::wstring sourceFilePath(const char* unixOrWindowsPath);

struct Session {
    std::unique_ptr<Child> child;
    MainWindowTree tree;
};

// Starts vornelix, waits for its visible main window and reads its tree.
::testing::AssertionResult startVornelix(Session& session, const std::wstring& arguments = L"",
                                         const wchar_t* desktop = nullptr);
// startVornelix and then the window brought to the foreground, as a user's click on it would.
::testing::AssertionResult startInForeground(Session& session, const std::wstring& arguments = L"");

// A press of a button with the left mouse button at its centre, followed until the
// press handler has returned: the button captures the mouse while pressed and lets
// it go when released, and a message sent afterwards is answered only once the
// handler is done.
::testing::AssertionResult pressWithMouse(const MainWindowTree& tree, HWND button);
// The same press with the Space key on the focused button.
::testing::AssertionResult pressWithSpace(const MainWindowTree& tree, HWND button);
// What a copy is seen by, taken before the press of "copy output": the clipboard's
// sequence number and how much the program has written to standard error.
struct CopyStart {
    DWORD sequence;
    size_t errorBytes;
};
CopyStart beforeCopy(const Session& session);
// After the press: waits until the clipboard changed since `start` or the program
// wrote an error after it (one written before would pass the wait at once). A
// finished press does not mean the copy ran: the handler may answer sent messages
// before it opens the clipboard (Wine's OpenClipboard does), and a driver that
// opened the clipboard then would take it from under the copy.
::testing::AssertionResult waitForCopy(const Session& session, const CopyStart& start);
// Waits until the GUI thread has the focus on `window`.
::testing::AssertionResult waitForFocus(const MainWindowTree& tree, HWND window);
// Answers once the GUI thread has handled everything sent to it before; a failure of
// the test when the thread does not answer within answerTimeout.
void syncWith(const MainWindowTree& tree);

// The figures that depend on the screen DPI.
struct DpiFigures {
    int dpi;
    SIZE outer;
    int margin;
    int spacing;
    int bar;
    int lfHeight;
};
const DpiFigures& figuresForThisDpi();
int systemDpi();

// The default font of the controls, made by the driver from its documented LOGFONT and
// measured on a screen DC: its dialog base units, and dialog units in pixels.
struct FontMeasure {
    int extent52 = 0;  // width of "A..Za..z"
    int tmHeight = 0;
    int baseWidth = 0;
    int baseHeight = 0;
    int dluX(int units) const { return MulDiv(units, baseWidth, 4); }
    int dluY(int units) const { return MulDiv(units, baseHeight, 8); }
};
LOGFONTW defaultLogFont(int dpi);
FontMeasure measureDefaultFont(int dpi);
// A push button's natural size: the larger of a version 6 BUTTON's own ideal size for
// the label in the default font and 50 by 14 dialog units.
SIZE naturalButtonSize(const std::wstring& label, int dpi);

// Kills nothing itself: Session's Child does that when it goes.
std::string stderrSummary(Child& child);

}  // namespace vornelix::e2e

// A press of "copy output" that fails because the driver holds the clipboard open,
// and the message box the program shows for it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "tests/e2e/session.h"

namespace vornelix::e2e {

// The visible message boxes of the program (captioned "vornelix").
std::vector<HWND> errorBoxesOf(DWORD pid);
HWND findErrorBox(DWORD pid);

// Waits for the program's message box after a press of "copy output".
::testing::AssertionResult waitForTheErrorBox(const Session& s, HWND& box);

// A press of "copy output" with the mouse, up to the program's message box; the
// caller holds the clipboard.
::testing::AssertionResult pressCopyUntilTheErrorBox(const Session& s, HWND& box);

}  // namespace vornelix::e2e

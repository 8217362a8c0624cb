// The run call: builds the window from its description and runs the message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "toolkit/description.h"
#include "toolkit/error.h"
#include "toolkit/first_window.h"
#include "toolkit/main_window.h"

namespace vornelix::toolkit {

struct RunResult {
    int code = 0;
    std::optional<Error> error;
};

// GetMessage as the loop calls it, so that a test can stand in for Windows.
using GetMessageFn = BOOL(WINAPI*)(LPMSG msg, HWND window, UINT first, UINT last);

// The Windows calls of the run call that Windows cannot be made to fail on demand.
struct RunSystem {
    FirstWindowApi* setUp = &realFirstWindowApi();
    GetMessageFn getMessage = GetMessageW;
};

// Builds and shows the window, then runs the message loop until the window is
// gone (0), GetMessage fails (-1) or WM_QUIT arrives (its wParam); in the last two
// cases the window is left as it is, to vanish with the process. A building
// failure comes back at once with code 0, nothing shown and no loop.
RunResult run(MainWindowDesc desc, const RunSystem& system = {});

// The parts of run, for a caller that drives the window itself.
struct BuildResult {
    std::unique_ptr<MainWindow> window;  // set exactly when error is not
    std::optional<Error> error;
};
BuildResult buildWindow(MainWindowDesc desc, FirstWindowApi& setUp = realFirstWindowApi());
int runMessageLoop(MainWindow& window, GetMessageFn getMessage = GetMessageW);

// One message through the dialog keyboard handling or to its window, then the
// work queued for the GUI thread.
void handleMessage(MainWindow& window, MSG& msg);

}  // namespace vornelix::toolkit

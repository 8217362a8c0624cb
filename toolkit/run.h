// The run call: builds the window from its description and runs the message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "toolkit/description.h"
#include "toolkit/error.h"
#include "toolkit/main_window.h"

namespace vornelix::toolkit {

struct RunResult {
    int code = 0;
    std::optional<Error> error;
};

// Builds and shows the window, then runs the message loop until the window is
// gone (0), GetMessage fails (-1) or WM_QUIT arrives (its wParam). A building
// failure comes back at once with code 0, nothing shown and no loop.
RunResult run(MainWindowDesc desc);

// The parts of run, for a caller that drives the window itself.
struct BuildResult {
    std::unique_ptr<MainWindow> window;  // set exactly when error is not
    std::optional<Error> error;
};
BuildResult buildWindow(MainWindowDesc desc);
int runMessageLoop(MainWindow& window);

// One message through the dialog keyboard handling or to its window, then the
// work queued for the GUI thread.
void handleMessage(MainWindow& window, MSG& msg);

}  // namespace vornelix::toolkit

#include "toolkit/run.h"

#include <utility>

#include "toolkit/gui_queue.h"

namespace vornelix::toolkit {

BuildResult buildWindow(MainWindowDesc desc, FirstWindowApi& setUp) {
    auto window = std::make_unique<MainWindow>();
    if (auto error = window->build(std::move(desc), setUp)) return {nullptr, std::move(error)};
    return {std::move(window), std::nullopt};
}

void handleMessage(MainWindow& window, MSG& msg) {
    // The clipboard window's messages and those posted to the thread are not the
    // dialog's: IsDialogMessage returns zero for them.
    if (window.gone() || !IsDialogMessageW(window.hwnd(), &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    window.applyPendingLayout();
    runQueuedWork();
}

int runMessageLoop(MainWindow& window, GetMessageFn getMessage) {
    MSG msg{};
    for (;;) {
        if (window.gone()) return 0;
        BOOL got = getMessage(&msg, nullptr, 0, 0);
        if (got == -1) return -1;
        if (got == 0) return static_cast<int>(msg.wParam);
        handleMessage(window, msg);
    }
}

RunResult run(MainWindowDesc desc, const RunSystem& system) {
    BuildResult built = buildWindow(std::move(desc), *system.setUp);
    if (built.error) return {0, std::move(built.error)};
    built.window->applyBoundsAtMinimum();
    int code = runMessageLoop(*built.window, system.getMessage);
    if (!built.window->gone()) {
        // A quit message or a failed GetMessage: the window is not destroyed here but
        // vanishes with the process, and its object must outlive it, as the window
        // procedure reaches the object until then.
        (void)built.window.release();
    }
    return {code, std::nullopt};
}

}  // namespace vornelix::toolkit

/*
 * Finds the program's message boxes, which are visible dialog-class windows of its process
 * captioned "vornelix", and waits for one to appear after a press of "copy output".
 */
#include "tests/e2e/copy_error.h"

namespace vornelix::e2e {

using namespace std::chrono_literals;

std::vector<HWND> errorBoxesOf(DWORD pid) {
    std::vector<HWND> boxes;
    for (HWND w : topLevelWindowsOf(pid, L"#32770", true))
        if (textOf(w) == L"vornelix") boxes.push_back(w);
    return boxes;
}

HWND findErrorBox(DWORD pid) {
    const std::vector<HWND> boxes = errorBoxesOf(pid);
    return boxes.empty() ? nullptr : boxes.front();
}

::testing::AssertionResult waitForTheErrorBox(const Session& s, HWND& box) {
    // The predicate stores each lookup in box, so on success box holds the found window.
    if (waitUntil([&] { return (box = findErrorBox(s.child->pid())) != nullptr; }, 10s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no message box; running: " << s.child->running()
                                         << "; stderr: " << stderrSummary(*s.child);
}

::testing::AssertionResult pressCopyUntilTheErrorBox(const Session& s, HWND& box) {
    auto pressed = pressWithMouse(s.tree, s.tree.copy);
    // A failed press is returned with its own message, and no wait follows.
    if (!pressed) return pressed;
    return waitForTheErrorBox(s, box);
}

}  // namespace vornelix::e2e

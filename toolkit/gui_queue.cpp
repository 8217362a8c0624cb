#include "toolkit/gui_queue.h"

#include <deque>
#include <map>
#include <utility>

namespace vornelix::toolkit {

namespace {

// Touched on the GUI thread only.
std::deque<std::function<void()>>& queued() {
    static std::deque<std::function<void()>> work;
    return work;
}

std::map<UINT_PTR, std::function<void()>>& timed() {
    static std::map<UINT_PTR, std::function<void()>> work;
    return work;
}

void CALLBACK timerElapsed(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    auto found = timed().find(id);
    if (found == timed().end()) return;
    queueWork(std::move(found->second));
    timed().erase(found);
}

constexpr wchar_t wakeClassName[] = L"vornelix.Wake";

LRESULT CALLBACK wakeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == wakeMessage) {
        runQueuedWork();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A hidden message-only window of the GUI thread, made when work is first queued; it
// lives until the process ends. Not the main window: the queue outlives any one window.
HWND wakeWindow() {
    static const HWND window = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = wakeProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = wakeClassName;
        if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return HWND{};
        return CreateWindowExW(0, wakeClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return window;
}

}  // namespace

void queueWork(std::function<void()> work) {
    // One wake-up when the queue stops being empty; later work rides on it.
    bool wasEmpty = queued().empty();
    queued().push_back(std::move(work));
    if (!wasEmpty) return;
    // Without its window only our own loop, which runs the queue after every message,
    // can take the wake-up.
    if (HWND window = wakeWindow()) {
        PostMessageW(window, wakeMessage, 0, 0);
    } else {
        PostThreadMessageW(GetCurrentThreadId(), wakeMessage, 0, 0);
    }
}

void queueWorkAfter(UINT milliseconds, std::function<void()> work) {
    // A thread timer (no window): DispatchMessage calls timerElapsed for its WM_TIMER.
    UINT_PTR id = SetTimer(nullptr, 0, milliseconds, timerElapsed);
    if (id) timed()[id] = std::move(work);
}

void runQueuedWork() {
    std::deque<std::function<void()>> now;
    now.swap(queued());
    for (auto& work : now) {
        if (work) work();
    }
}

}  // namespace vornelix::toolkit

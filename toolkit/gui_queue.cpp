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

}  // namespace

void wakeGuiThread() {
    // To the thread, not to a window: IsDialogMessage and DispatchMessage pass it
    // by, and the loop runs the waiting work after it as after any message.
    PostThreadMessageW(GetCurrentThreadId(), wakeMessage, 0, 0);
}

void queueWork(std::function<void()> work) {
    // One wake-up when the queue stops being empty; later work rides on it.
    bool wasEmpty = queued().empty();
    queued().push_back(std::move(work));
    if (wasEmpty) wakeGuiThread();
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

// Work for the GUI thread that runs between two messages, never in the middle of
// one of the toolkit's own.
#pragma once

#include <windows.h>

#include <functional>

namespace vornelix::toolkit {

// Posted to a window of ours when work starts to wait, and answered by its window
// procedure running that work. A message sent from another thread or process
// (SetWindowPos from outside) is handled inside GetMessage, which returns only for
// a posted one: without this the work would wait for whatever input or paint comes
// next. Posted to a window, never to the thread: a modal loop (a message box, a
// dialog, the system's sizing loop) dispatches window messages and drops thread
// messages, and then nothing would ever post again.
inline constexpr UINT wakeMessage = WM_APP + 0x2A;

void queueWork(std::function<void()> work);

// Queued once `milliseconds` have passed (a thread timer, whose WM_TIMER only queues).
void queueWorkAfter(UINT milliseconds, std::function<void()> work);

// Runs what was queued before this call, in order; work queued meanwhile waits
// for the next message.
void runQueuedWork();

}  // namespace vornelix::toolkit

// Work for the GUI thread that the message loop runs between two messages, never
// in the middle of one.
#pragma once

#include <windows.h>

#include <functional>

namespace vornelix::toolkit {

// Posted to the GUI thread when work starts to wait for the loop. A message sent
// from another thread or process (SetWindowPos from outside) is handled inside
// GetMessage, which returns only for a posted one: without this the work would
// wait for whatever input or paint comes next.
inline constexpr UINT wakeMessage = WM_APP + 0x2A;
void wakeGuiThread();

void queueWork(std::function<void()> work);

// Queued once `milliseconds` have passed (a thread timer, whose WM_TIMER only queues).
void queueWorkAfter(UINT milliseconds, std::function<void()> work);

// Runs what was queued before this call, in order; work queued meanwhile waits
// for the next message.
void runQueuedWork();

}  // namespace vornelix::toolkit

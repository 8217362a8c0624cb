// Work for the GUI thread that the message loop runs between two messages, never
// in the middle of one.
#pragma once

#include <windows.h>

#include <functional>

namespace vornelix::toolkit {

void queueWork(std::function<void()> work);

// Queued once `milliseconds` have passed (a thread timer, whose WM_TIMER only queues).
void queueWorkAfter(UINT milliseconds, std::function<void()> work);

// Runs what was queued before this call, in order; work queued meanwhile waits
// for the next message.
void runQueuedWork();

}  // namespace vornelix::toolkit

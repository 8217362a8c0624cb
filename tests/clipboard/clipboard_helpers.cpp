/*
 * Test helpers that put a private marker format on the clipboard, read back the Unicode text and
 * the marker, and keep the clipboard open from another thread. putMarkerOnly writes through a
 * hidden message-only window so that the marker has an owner. readClipboard opens the clipboard
 * with no owner, copies both formats out and closes it again. ClipboardHeldElsewhere's constructor
 * returns only once its thread has tried to open the clipboard, and its destructor tells that
 * thread to close the clipboard and then joins it.
 */
#include "clipboard_helpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vornelix::tests {
namespace {

// SetClipboardData after EmptyClipboard needs an owner window; a null one may fail.
HWND markerOwner() {
    // Created once on the first call and reused after that; HWND_MESSAGE makes it a message-only
    // window that is never shown.
    static const HWND window =
        CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window;
}

}  // namespace

UINT markerFormat() {
    // Registered once per process; registering the same name again yields the same id.
    static const UINT format = RegisterClipboardFormatW(L"vornelix.tests.marker");
    return format;
}

void putMarkerOnly() {
    ASSERT_NE(markerOwner(), nullptr);
    ASSERT_TRUE(OpenClipboard(markerOwner())) << GetLastError();
    EXPECT_TRUE(EmptyClipboard());
    // The size includes the terminating zero, so readClipboard's string ends exactly at the
    // marker.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof markerBytes);
    ASSERT_NE(block, nullptr);
    std::memcpy(GlobalLock(block), markerBytes, sizeof markerBytes);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds, the block belongs to the clipboard and is not freed here.
    EXPECT_NE(SetClipboardData(markerFormat(), block), nullptr);
    CloseClipboard();
}

ClipboardContents readClipboard() {
    ClipboardContents contents;
    if (!OpenClipboard(nullptr)) {
        ADD_FAILURE() << "OpenClipboard failed: " << GetLastError();
        return contents;
    }
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The block size is kept apart from the text, which stops at the first zero unit, so tests
        // can see the size of the whole block.
        contents.unicodeBlockSize = GlobalSize(data);
        contents.unicodeText = std::u16string(static_cast<const char16_t*>(GlobalLock(data)));
        GlobalUnlock(data);
    }
    // The marker is read only when the format is present.
    if (IsClipboardFormatAvailable(markerFormat())) {
        if (const HANDLE data = GetClipboardData(markerFormat())) {
            contents.marker = std::string(static_cast<const char*>(GlobalLock(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return contents;
}

ClipboardHeldElsewhere::ClipboardHeldElsewhere()
    : holder_([this] {
          std::unique_lock lock(mutex_);
          opened_ = OpenClipboard(nullptr) != FALSE;
          ready_ = true;
          changed_.notify_all();
          changed_.wait(lock, [this] { return release_; });
          if (opened_) {
              CloseClipboard();
          }
      }) {
    std::unique_lock lock(mutex_);
    // Waiting for ready_ makes opened() settled before the constructor returns. holder_ is
    // declared last so that the mutex, the condition variable and the flags exist before the
    // thread starts.
    changed_.wait(lock, [this] { return ready_; });
}

ClipboardHeldElsewhere::~ClipboardHeldElsewhere() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock so the waiting thread cannot miss it between checking it
        // and going to sleep.
        release_ = true;
    }
    changed_.notify_all();
    holder_.join();
}

}  // namespace vornelix::tests

// The clipboard window and putting a text on the system clipboard, against
// Windows itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

#include "clipboard_helpers.h"
#include "toolkit/clipboard.h"

namespace vornelix::toolkit {
namespace {

// Read before main, so before any test could have made the window.
const HWND windowBeforeAnyTest = clipboardWindow();

using tests::ClipboardContents;
using tests::ClipboardHeldElsewhere;
using tests::markerBytes;
using tests::putMarkerOnly;
using tests::readClipboard;

// windowBeforeAnyTest being null shows the window is made only by createClipboardWindow, not
// during static initialisation; later calls return the same handle, which FindWindowExW finds
// among message-only windows through HWND_MESSAGE.
TEST(ClipboardWindow, IsOneHiddenMessageOnlyWindowOfItsOwnClass) {
    EXPECT_EQ(windowBeforeAnyTest, nullptr);

    const HWND window = createClipboardWindow();

    ASSERT_NE(window, nullptr);
    EXPECT_EQ(clipboardWindow(), window);
    EXPECT_EQ(createClipboardWindow(), window) << "a second call must not make a second window";
    EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"vornelix.Clipboard", nullptr), window);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"vornelix.Clipboard");
    EXPECT_EQ(GetWindowTextLengthW(window), 0);
    EXPECT_FALSE(IsWindowVisible(window));
    // The window belongs to the calling thread, so this thread's own message loop must dispatch
    // its messages, as the next test does.
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
}

// The procedure in place before countingProc was installed; countingProc passes every message on
// to it.
WNDPROC windowProcBeforeCounting = nullptr;
int clipboardUpdates = 0;

LRESULT CALLBACK countingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLIPBOARDUPDATE) {
        ++clipboardUpdates;
    }
    return CallWindowProcW(windowProcBeforeCounting, window, message, wParam, lParam);
}

TEST(ClipboardWindow, ListensToClipboardChanges) {
    const HWND window = createClipboardWindow();
    ASSERT_NE(window, nullptr);
    // SetWindowLongPtrW returns the previous procedure, which is kept so it can be restored.
    windowProcBeforeCounting = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&countingProc)));
    clipboardUpdates = 0;

    putMarkerOnly();
    // Delivered as a notification: let it arrive.
    for (int i = 0; i < 50 && clipboardUpdates == 0; ++i) {
        MSG message;
        // Up to 50 rounds of draining this thread's queue and sleeping 10 ms, about half a second
        // in all, stopping once an update has been counted.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        Sleep(10);
    }

    // Restored before the expectation, so later tests in this process see the original procedure.
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowProcBeforeCounting));
    EXPECT_GT(clipboardUpdates, 0);
}

class RealClipboard : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(createClipboardWindow(), nullptr); }
};

TEST_F(RealClipboard, TextArrivesAsUnicodeTextBesideFormatsAlreadyThere) {
    putMarkerOnly();
    // The é takes two UTF-8 bytes and U+1F600 takes four, which become the surrogate pair expected
    // below; CR LF and the lone LF pass through unchanged.
    const std::string text = "h\xC3\xA9llo \xF0\x9F\x98\x80\r\nline\n";

    const auto error = putTextOnClipboard(clipboardWindow(), text);

    ASSERT_FALSE(error.has_value()) << error->text();
    const ClipboardContents contents = readClipboard();
    EXPECT_EQ(contents.unicodeText, u"h\u00E9llo \xD83D\xDE00\r\nline\n");
    // The block may be larger than requested, so only a lower bound is checked: two bytes per unit
    // plus two for the terminating zero.
    EXPECT_GE(contents.unicodeBlockSize, 2u * (contents.unicodeText.value_or(u"").size() + 1));
    EXPECT_EQ(contents.marker, std::string(markerBytes)) << "the clipboard must not be emptied";
}

TEST_F(RealClipboard, EveryPutReplacesTheTextEvenAnEmptyOne) {
    putMarkerOnly();
    // The repeated text checks that putting the same text again succeeds, and the empty text must
    // leave an empty text present rather than none.
    for (const char* text : {"first", "second", "second", ""}) {
        SCOPED_TRACE(text);
        const auto error = putTextOnClipboard(clipboardWindow(), text);
        ASSERT_FALSE(error.has_value()) << error->text();
        const ClipboardContents contents = readClipboard();
        ASSERT_TRUE(contents.unicodeText.has_value());
        // Widening each char one to one is right only because these texts are ASCII.
        EXPECT_EQ(*contents.unicodeText, std::u16string(text, text + std::strlen(text)));
        EXPECT_EQ(contents.marker, std::string(markerBytes));
    }
}

TEST_F(RealClipboard, ClipboardHeldByAnotherThreadFailsAtOpenAndStaysUntouched) {
    putMarkerOnly();
    ASSERT_FALSE(putTextOnClipboard(clipboardWindow(), "before").has_value());

    std::optional<ClipboardError> error;
    {
        // The other thread keeps the clipboard open until held is destroyed at the closing brace.
        const ClipboardHeldElsewhere held;
        ASSERT_TRUE(held.opened());
        error = putTextOnClipboard(clipboardWindow(), "after");
    }

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message, "OpenClipboard: Error " + std::to_string(ERROR_ACCESS_DENIED));
    const ClipboardContents contents = readClipboard();
    EXPECT_EQ(contents.unicodeText, u"before");
    EXPECT_EQ(contents.marker, std::string(markerBytes));
    // Once the other holder lets go, the next put succeeds.
    EXPECT_FALSE(putTextOnClipboard(clipboardWindow(), "after").has_value());
    EXPECT_EQ(readClipboard().unicodeText, u"after");
}

}  // namespace
}  // namespace vornelix::toolkit

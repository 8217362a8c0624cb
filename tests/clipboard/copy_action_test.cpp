// The press handler of "copy output", in-process with a real read-only box:
// what reaches the clipboard, standard error and the user.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <memory>
#include <regex>
#include <string>

#include "app/actions.h"
#include "clipboard_helpers.h"
#include "portable/utf.h"
#include "toolkit/clipboard.h"
#include "toolkit/text_edit.h"

namespace vornelix {
namespace {

using tests::ClipboardHeldElsewhere;
using tests::markerBytes;
using tests::putMarkerOnly;
using tests::readClipboard;

// The expected UTF-16 form of a UTF-8 test text, converted the same way the program converts it.
std::u16string units(const char* utf8) { return utf8ToUtf16(utf8); }

// Collects what is written to standard error while it lives.
class StandardErrorCapture {
public:
    // The pipe gets a 1 MiB buffer because nothing reads it until finish(); writes to standard
    // error then do not block while the test runs.
    StandardErrorCapture() {
        CreatePipe(&read_, &write_, nullptr, 1 << 20);
        previous_ = GetStdHandle(STD_ERROR_HANDLE);
        // Only the process's standard-error handle is swapped; the previous one is restored in
        // finish().
        SetStdHandle(STD_ERROR_HANDLE, write_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;
    ~StandardErrorCapture() {
        finish();
        CloseHandle(read_);
    }

    // The first call restores standard error, closes the write end and drains the pipe until reads
    // end. Later calls return the same collected text, which lets the destructor call it again.
    std::string finish() {
        if (write_ != nullptr) {
            SetStdHandle(STD_ERROR_HANDLE, previous_);
            CloseHandle(write_);
            write_ = nullptr;
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
                text_.append(buffer, got);
            }
        }
        return text_;
    }

private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    HANDLE previous_ = nullptr;
    std::string text_;
};

// What a message box of this thread showed; it is answered with OK as soon as it
// is seen. A thread timer reaches us from inside the box's own message loop.
struct MessageBoxSeen {
    // seen turns true when a dialog-class window of this thread is found; the other fields then
    // describe that window.
    bool seen = false;
    std::wstring caption;
    std::wstring text;
    HWND owner = nullptr;
    bool ownerEnabled = true;
    int buttons = 0;
    bool errorIcon = false;
};

class MessageBoxWatcher {
public:
    MessageBoxWatcher() {
        // The timer callback gets no context, so the watcher is reached through the static
        // pointer; only one watcher may be live at a time.
        active_ = this;
        // A 20 ms thread timer with no window fires whenever this thread pumps messages, including
        // inside a message box's modal loop.
        timer_ = SetTimer(nullptr, 0, 20, &MessageBoxWatcher::onTimer);
    }
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;
    ~MessageBoxWatcher() {
        KillTimer(nullptr, timer_);
        active_ = nullptr;
    }
    const MessageBoxSeen& seen() const { return seen_; }

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
        // Guards against a tick that arrives after the watcher has been destroyed.
        if (active_ == nullptr) {
            return;
        }
        EnumThreadWindows(GetCurrentThreadId(), &MessageBoxWatcher::inspect, 0);
    }

    static BOOL CALLBACK inspect(HWND window, LPARAM) {
        wchar_t className[16] = {};
        GetClassNameW(window, className, 16);
        // "#32770" is the dialog class that message boxes use; a hidden one is skipped.
        if (std::wcscmp(className, L"#32770") != 0 || !IsWindowVisible(window)) {
            return TRUE;
        }
        MessageBoxSeen& seen = active_->seen_;
        seen.seen = true;
        seen.caption = windowText(window);
        seen.owner = GetWindow(window, GW_OWNER);
        // A disabled owner shows that the box is modal to it.
        seen.ownerEnabled = seen.owner != nullptr && IsWindowEnabled(seen.owner);
        const HICON errorIcon = LoadIconW(nullptr, IDI_ERROR);
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            GetClassNameW(child, className, 16);
            if (std::wcscmp(className, L"Button") == 0) {
                ++seen.buttons;
            } else if (_wcsicmp(className, L"Static") == 0) {
                // An icon static is compared with the shared system error icon handle; a non-empty
                // text static is taken as the box's message.
                if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
                    seen.errorIcon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0)) == errorIcon;
                } else if (const std::wstring text = windowText(child); !text.empty()) {
                    seen.text = text;
                }
            }
        }
        // Posting an OK click closes the box, so the code under test returns. FALSE stops the
        // enumeration after the first box.
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return FALSE;
    }

    static std::wstring windowText(HWND window) {
        // One more unit leaves room for the terminating zero; the string is then cut to the length
        // actually copied.
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    static inline MessageBoxWatcher* active_ = nullptr;
    UINT_PTR timer_ = 0;
    MessageBoxSeen seen_;
};

class CopyAction : public ::testing::Test {
protected:
    // The program's clipboard window is created before the frame, and the frame's class is
    // registered only once per process.
    void SetUp() override {
        ASSERT_NE(toolkit::createClipboardWindow(), nullptr);
        static const ATOM frameClass = [] {
            WNDCLASSEXW c{};
            c.cbSize = sizeof c;
            c.lpfnWndProc = DefWindowProcW;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"vornelix.tests.Frame";
            return RegisterClassExW(&c);
        }();
        ASSERT_NE(frameClass, 0);
        frame_ = CreateWindowExW(0, L"vornelix.tests.Frame", L"frame", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(frame_, nullptr);
        // create and applyFixedSettings return an error only on failure, so an empty result is
        // required here.
        ASSERT_FALSE(box_.create(frame_, 101, outTE_).has_value());
        ASSERT_FALSE(box_.applyFixedSettings().has_value());
        // The slot handed to onCopyClicked must point at this box.
        ASSERT_EQ(outTE_->edit, &box_);
    }
    void TearDown() override {
        if (frame_ != nullptr) {
            DestroyWindow(frame_);
        }
    }

    // Another program's data beside an earlier text of ours.
    static void putMarkerAndText(const char* text) {
        // The marker goes first, since putMarkerOnly empties the clipboard, and the earlier text
        // is then added beside it.
        putMarkerOnly();
        ASSERT_FALSE(toolkit::putTextOnClipboard(toolkit::clipboardWindow(), text).has_value());
    }

    void setOutput(const char* text) { ASSERT_FALSE(toolkit::setBoxText(box_.hwnd(), text).has_value()); }

    HWND frame_ = nullptr;
    // The shared slot that onCopyClicked receives; create fills it in.
    toolkit::TextEditHandle outTE_ = std::make_shared<toolkit::TextEditSlot>();
    toolkit::TextEdit box_{true};
};

TEST_F(CopyAction, CopiesTheOutputBoxAsItIsAndReportsNothing) {
    putMarkerAndText("before");
    // An empty box too: the clipboard then holds an empty text.
    for (const char* text : {"caf\xC3\xA9 \xF0\x9F\x98\x80\r\nline\nend", ""}) {
        SCOPED_TRACE(text);
        setOutput(text);
        // The capture and the watcher are made anew for each text, after setOutput, so only the
        // copy itself is observed.
        StandardErrorCapture standardError;
        const MessageBoxWatcher watcher;

        onCopyClicked(outTE_);

        EXPECT_EQ(standardError.finish(), "");
        EXPECT_FALSE(watcher.seen().seen);
        const auto contents = readClipboard();
        EXPECT_EQ(contents.unicodeText, units(text));
        // The other format must survive the copy.
        EXPECT_EQ(contents.marker, std::string(markerBytes));
        EXPECT_EQ(toolkit::readBoxText(box_.hwnd()), text);
    }
}

TEST_F(CopyAction, FailureIsLoggedAndShownAndTheProgramGoesOn) {
    putMarkerAndText("before");
    const char* output = "decoded \xE2\x82\xAC";
    setOutput(output);

    std::string logged;
    MessageBoxSeen shown;
    {
        // Scoped so the clipboard is released before this test reads it back.
        const ClipboardHeldElsewhere held;
        // The copy only fails if the other thread really holds the clipboard.
        ASSERT_TRUE(held.opened());
        StandardErrorCapture standardError;
        const MessageBoxWatcher watcher;

        onCopyClicked(outTE_);

        logged = standardError.finish();
        shown = watcher.seen();
    }

    // One entry: stamp, message, empty line, "Stack:", the frames, one final LF.
    const std::regex entry(
        R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} Copy error: OpenClipboard: Error 5\n\nStack:\n(#\d+ [^\n]+\n)+)");
    // regex_match must cover the whole output, so anything logged beyond the one entry fails the
    // test.
    EXPECT_TRUE(std::regex_match(logged, entry)) << logged;

    ASSERT_TRUE(shown.seen) << "no message box";
    EXPECT_EQ(shown.caption, L"vornelix");
    EXPECT_EQ(shown.text, L"Copy error: OpenClipboard: Error 5");
    EXPECT_EQ(shown.owner, frame_);
    // The owner frame must be disabled while the box is shown.
    EXPECT_FALSE(shown.ownerEnabled) << "the box must be modal to the main window";
    EXPECT_EQ(shown.buttons, 1);
    EXPECT_TRUE(shown.errorIcon);

    EXPECT_EQ(toolkit::readBoxText(box_.hwnd()), output);
    const auto untouched = readClipboard();
    // The failed copy must leave the earlier text in place.
    EXPECT_EQ(untouched.unicodeText, u"before");
    EXPECT_EQ(untouched.marker, std::string(markerBytes));

    // Nothing is left open or stuck: the next press copies.
    StandardErrorCapture standardError;
    onCopyClicked(outTE_);
    EXPECT_EQ(standardError.finish(), "");
    const auto copied = readClipboard();
    EXPECT_EQ(copied.unicodeText, units(output));
    EXPECT_EQ(copied.marker, std::string(markerBytes));
}

}  // namespace
}  // namespace vornelix

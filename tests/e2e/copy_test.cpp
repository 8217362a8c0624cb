// A press of "copy output": the output box's text on the clipboard, and what happens
// when another program holds the clipboard open.
#include <gtest/gtest.h>

#include <regex>

#include "tests/e2e/copy_error.h"
#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

UINT markerFormat() {
    static const UINT format = RegisterClipboardFormatW(L"vornelix.e2e.marker");
    return format;
}

// Empties the clipboard and leaves a text and a format of the driver's own on it.
bool prepareClipboard(const std::wstring& text, const std::string& marker) {
    struct Settle {
        ~Settle() { settleClipboard(); }
    } settleAfterwards;
    ClipboardHold hold(driverWindow());
    if (!hold.open() || !EmptyClipboard()) return false;
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE, bytes);
    HGLOBAL markerBlock = GlobalAlloc(GMEM_MOVEABLE, marker.size());
    if (!textBlock || !markerBlock) return false;
    memcpy(GlobalLock(textBlock), text.c_str(), bytes);
    GlobalUnlock(textBlock);
    memcpy(GlobalLock(markerBlock), marker.data(), marker.size());
    GlobalUnlock(markerBlock);
    // SetClipboardData owns the blocks now.
    return SetClipboardData(CF_UNICODETEXT, textBlock) && SetClipboardData(markerFormat(), markerBlock);
}

class Copy : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startInForeground(s)); }

    void copy() {
        const CopyStart before = beforeCopy(s);
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.copy));
        ASSERT_TRUE(waitForCopy(s, before));
    }

    void decode(const std::wstring& input) {
        ASSERT_TRUE(setEditText(s.tree.input, input));
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    }

    // The clipboard's Unicode text, checked to be a block of exactly 2 x (N + 1) bytes.
    void expectClipboardText(const std::wstring& expected) {
        size_t bytes = 0;
        const auto text = clipboardUnicodeText(driverWindow(), &bytes);
        ASSERT_TRUE(text.has_value()) << "no Unicode text on the clipboard";
        EXPECT_EQ(unitsOf(*text), unitsOf(expected));
        EXPECT_EQ(bytes, 2 * (expected.size() + 1));
    }

    Session s;
};

TEST_F(Copy, PutsTheOutputOnTheClipboardAsUnicodeText) {
    const struct {
        const wchar_t* input;
        const wchar_t* output;
    } rows[] = {
        {L"hello+world%21", L"hello world!"},
        {L"%F0%9F%98%80", L"\xD83D\xDE00"},
        {L"a%0Ab", L"a\nb"},
        {L"a%0D%0Ab", L"a\r\nb"},
        {L"%FF%00", L"\xFFFD\xFFFD"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(unitsOf(row.input));
        ASSERT_TRUE(prepareClipboard(L"before", "m"));
        decode(row.input);
        ASSERT_EQ(unitsOf(editText(s.tree.output)), unitsOf(row.output));
        copy();
        expectClipboardText(row.output);
        EXPECT_EQ(editText(s.tree.input), row.input);
        EXPECT_EQ(editText(s.tree.output), row.output);
    }
    EXPECT_EQ(s.child->errorOutput(), "");
}

TEST_F(Copy, AnEmptyOutputBoxCopiesAnEmptyText) {
    ASSERT_TRUE(prepareClipboard(L"before", "m"));
    copy();
    expectClipboardText(L"");
    EXPECT_TRUE(s.child->running());
    EXPECT_EQ(s.child->errorOutput(), "");
}

TEST_F(Copy, FormatsAlreadyOnTheClipboardStay) {
    const std::string marker("\x01\x02 image-like \xFF", 15);
    ASSERT_TRUE(prepareClipboard(L"old text", marker));
    decode(L"new%20text");
    copy();
    expectClipboardText(L"new text");
    const auto kept = clipboardBytes(driverWindow(), markerFormat());
    ASSERT_TRUE(kept.has_value()) << "the other format is gone";
    EXPECT_EQ(kept->substr(0, marker.size()), marker);
}

TEST_F(Copy, TwoPressesCopyTwice) {
    decode(L"twice");
    copy();
    expectClipboardText(L"twice");
    ASSERT_TRUE(prepareClipboard(L"someone else's", "m"));
    copy();
    expectClipboardText(L"twice");
}

// ---- another program holds the clipboard ----

size_t entriesIn(const std::string& written) {
    size_t count = 0;
    for (size_t at = written.find("Copy error: "); at != std::string::npos; at = written.find("Copy error: ", at + 1))
        ++count;
    return count;
}

std::wstring messageTextOf(HWND box) {
    for (HWND c : childrenOf(box))
        if (_wcsicmp(classOf(c).c_str(), L"Static") == 0 && !textOf(c).empty()) return textOf(c);
    return L"";
}

// Seconds between the entry's local date and time and now.
long long secondsFromNow(const std::smatch& m) {
    SYSTEMTIME entry{};
    entry.wYear = static_cast<WORD>(std::stoi(m[1]));
    entry.wMonth = static_cast<WORD>(std::stoi(m[2]));
    entry.wDay = static_cast<WORD>(std::stoi(m[3]));
    entry.wHour = static_cast<WORD>(std::stoi(m[4]));
    entry.wMinute = static_cast<WORD>(std::stoi(m[5]));
    entry.wSecond = static_cast<WORD>(std::stoi(m[6]));
    SYSTEMTIME now{};
    GetLocalTime(&now);
    FILETIME a{}, b{};
    if (!SystemTimeToFileTime(&entry, &a) || !SystemTimeToFileTime(&now, &b)) return 1'000'000;
    const auto ticks = [](FILETIME f) { return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime; };
    return (ticks(b) - ticks(a)) / 10'000'000;
}

TEST(CopyError, WhileAnotherProgramHoldsTheClipboardOneEntryAndAMessageBox) {
    Session s;
    ASSERT_TRUE(startInForeground(s));
    ASSERT_TRUE(setEditText(s.tree.input, L"keep%20me"));
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    ASSERT_TRUE(prepareClipboard(L"untouched", "m"));
    {
        ClipboardHold hold(driverWindow());
        ASSERT_TRUE(hold.open());
        HWND box = nullptr;
        ASSERT_TRUE(pressCopyUntilTheErrorBox(s, box));

        EXPECT_EQ(GetWindow(box, GW_OWNER), s.tree.main);
        const std::wstring text = messageTextOf(box);
        EXPECT_TRUE(std::regex_match(narrow(text), std::regex("Copy error: OpenClipboard(: Error [1-9][0-9]*)?")))
            << narrow(text);

        // The entry is written, in one write, before the box is shown; the driver's reader
        // thread passes it on a moment later.
        ASSERT_TRUE(s.child->waitForErrorOutput([](const std::string& text) { return !text.empty(); }, 5s));
        const std::string written = s.child->errorOutput();
        const std::regex entry(
            "(\\d{4})/(\\d{2})/(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) Copy error: OpenClipboard(: Error [1-9][0-9]*)?\n"
            "\n"
            "Stack:\n"
            "([^\n]+\n)+");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(written, m, entry)) << "stderr: \"" << written << "\"";
        EXPECT_LE(std::llabs(secondsFromNow(m)), 120) << "not the local time of now";
        // The box's text is the entry's message line, without the stack dump.
        EXPECT_EQ(narrow(text), written.substr(20, written.find('\n') - 20));
        EXPECT_EQ(text.find(L"Stack"), std::wstring::npos);

        // Enter on the box's OK button closes it.
        ASSERT_TRUE(bringToForeground(box));
        tapKey(VK_RETURN);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }, 5s)) << "the message box stays";
        syncWith(s.tree);
        EXPECT_TRUE(s.child->running());
        EXPECT_EQ(editText(s.tree.input), L"keep%20me");
        EXPECT_EQ(editText(s.tree.output), L"keep me");
        EXPECT_EQ(s.child->errorOutput(), written) << "more was written";
    }
    // The failed copy left the clipboard as it was; once it is free a press copies.
    EXPECT_EQ(clipboardUnicodeText(driverWindow()), std::optional<std::wstring>(L"untouched"));
    ASSERT_TRUE(bringToForeground(s.tree.main));
    // The program has written an error already.
    const CopyStart before = beforeCopy(s);
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.copy));
    ASSERT_TRUE(waitForCopy(s, before));
    EXPECT_EQ(clipboardUnicodeText(driverWindow()), std::optional<std::wstring>(L"keep me"));
    EXPECT_TRUE(findErrorBox(s.child->pid()) == nullptr);

    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(10s), std::optional<DWORD>(0));
}

// The box disables the main window, so no click or key reaches the button; another
// program's BM_CLICK does (UI Automation's Invoke sends one), from inside the box's
// own message loop.
TEST(CopyError, APressFromAnotherProgramWhileTheBoxIsUpDoesNothing) {
    Session s;
    ASSERT_TRUE(startInForeground(s));
    ASSERT_TRUE(setEditText(s.tree.input, L"once%20only"));
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    std::string written;
    {
        ClipboardHold hold(driverWindow());
        ASSERT_TRUE(hold.open());
        HWND box = nullptr;
        ASSERT_TRUE(pressCopyUntilTheErrorBox(s, box));
        ASSERT_TRUE(s.child->waitForErrorOutput([](const std::string& text) { return !text.empty(); }, 5s));
        EXPECT_FALSE(IsWindowEnabled(s.tree.main)) << "the box should disable the main window";

        // Sent, so it is answered once the press has been handled; a press that opens
        // a box of its own is not answered while that box is up.
        DWORD_PTR answer = 0;
        const bool answered = SendMessageTimeoutW(s.tree.copy, BM_CLICK, 0, 0, SMTO_NORMAL,
                                                  static_cast<UINT>(answerTimeout.count()), &answer) != 0;
        const std::vector<HWND> boxes = errorBoxesOf(s.child->pid());
        EXPECT_TRUE(answered) << "BM_CLICK not answered within " << answerTimeout.count()
                              << " ms; message boxes: " << boxes.size();
        EXPECT_EQ(boxes.size(), 1u) << "a message box was opened over the first";

        ASSERT_TRUE(bringToForeground(box));
        tapKey(VK_RETURN);
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }, 5s)) << "the message box stays";
        syncWith(s.tree);
        EXPECT_TRUE(findErrorBox(s.child->pid()) == nullptr) << "another message box came up";
        written = s.child->errorOutput();
    }
    // Once the clipboard is free a press copies again, and nothing more was written.
    ASSERT_TRUE(bringToForeground(s.tree.main));
    const CopyStart before = beforeCopy(s);
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.copy));
    ASSERT_TRUE(waitForCopy(s, before));
    EXPECT_EQ(clipboardUnicodeText(driverWindow()), std::optional<std::wstring>(L"once only"));
    EXPECT_EQ(entriesIn(written), 1u) << "stderr: \"" << written << "\"";
    EXPECT_EQ(s.child->errorOutput(), written) << "more was written";
    EXPECT_TRUE(s.child->running());
}

// Shrinks the main window from this process by 150 by 100 and waits, at most `within`,
// for the layout to follow: the copy button one margin inside the client area's
// bottom right corner.
::testing::AssertionResult shrinkAndSeeItLaidOut(const MainWindowTree& t, std::chrono::milliseconds within) {
    const int m = figuresForThisDpi().margin;
    const SIZE outer = sizeOf(screenRect(t.main));
    if (!SetWindowPos(t.main, nullptr, 0, 0, outer.cx - 150, outer.cy - 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
        return ::testing::AssertionFailure() << "SetWindowPos failed: " << GetLastError();
    const auto asked = std::chrono::steady_clock::now();
    RECT client{};
    RECT copy{};
    const bool laidOut = waitUntil(
        [&] {
            GetClientRect(t.client, &client);
            copy = rectIn(t.copy, t.client);
            return copy.bottom == client.bottom - m && copy.right == client.right - m;
        },
        within, 1ms);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    const SIZE now = sizeOf(screenRect(t.main));
    if (now.cx != outer.cx - 150 || now.cy != outer.cy - 100)
        return ::testing::AssertionFailure() << "the window is " << now.cx << "x" << now.cy << ", not "
                                             << outer.cx - 150 << "x" << outer.cy - 100;
    if (laidOut) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not laid out after " << waited << " ms: client " << client.right << "x"
                                         << client.bottom << ", copy button " << describe(copy);
}

// How another program presses "copy output" (UI Automation's Invoke sends BM_CLICK).
struct OutsidePress {
    const char* name;
    BOOL(WINAPI* press)(HWND, UINT, WPARAM, LPARAM);
};

void PrintTo(const OutsidePress& press, std::ostream* out) { *out << press.name; }

class CopyErrorFromOutside : public ::testing::TestWithParam<OutsidePress> {};

// The error box runs a modal loop of its own, which drops a message posted to the
// thread: a new size must still be laid out while the box is up, and once it is gone.
// The box opens inside a sent press (handled within GetMessage) or a posted one
// (dispatched by the program's loop).
TEST_P(CopyErrorFromOutside, ASizeSetByAnotherProgramIsLaidOutWhileTheBoxIsUpAndAfterwards) {
    Session s;
    ASSERT_TRUE(startInForeground(s));
    // The focus on a button and the pointer away: no caret blinks and no mouse
    // message comes, so only the program itself can get the new size laid out.
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    ASSERT_TRUE(waitForFocus(s.tree, s.tree.decode));
    const RECT frame = screenRect(s.tree.main);
    ASSERT_TRUE(moveMouseTo({frame.right + 40, frame.bottom + 40})) << pointerHistory();
    syncWith(s.tree);
    {
        ClipboardHold hold(driverWindow());
        ASSERT_TRUE(hold.open());
        ASSERT_TRUE(GetParam().press(s.tree.copy, BM_CLICK, 0, 0));
        HWND box = nullptr;
        ASSERT_TRUE(waitForTheErrorBox(s, box));
        EXPECT_TRUE(shrinkAndSeeItLaidOut(s.tree, 200ms)) << "while the box is up";

        // Closed the way it was opened, so that no key or click of ours reaches the
        // main window afterwards and wakes its loop in the program's place.
        const HWND ok = GetDlgItem(box, IDOK);
        ASSERT_NE(ok, nullptr) << "the box has no OK button";
        ASSERT_TRUE(GetParam().press(ok, BM_CLICK, 0, 0));
        ASSERT_TRUE(waitUntil([&] { return !IsWindow(box); }, 5s)) << "the message box stays";
    }
    syncWith(s.tree);
    EXPECT_TRUE(shrinkAndSeeItLaidOut(s.tree, 100ms)) << "after the box was closed";
    EXPECT_EQ(entriesIn(s.child->errorOutput()), 1u);
    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(10s), std::optional<DWORD>(0));
}

INSTANTIATE_TEST_SUITE_P(Presses, CopyErrorFromOutside,
                         ::testing::Values(OutsidePress{"sent", SendNotifyMessageW}, OutsidePress{"posted", PostMessageW}),
                         [](const ::testing::TestParamInfo<OutsidePress>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::e2e

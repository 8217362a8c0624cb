// The end of the process: every way of closing, a quit message from outside, and
// what the command line and a second copy change (nothing).
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

// A way of ending the program: name labels the test instance, needsForeground marks endings sent
// as real keyboard input, and act performs the ending on the started session.
struct Ending {
    const char* name;
    bool needsForeground;
    std::function<void(Session&)> act;
};

void PrintTo(const Ending& e, std::ostream* out) { *out << e.name; }

class Close : public ::testing::TestWithParam<Ending> {};

TEST_P(Close, EndsWithStatusZeroAndWritesNothing) {
    Session s;
    ASSERT_TRUE(startVornelix(s));
    // Alt+F4 from tapKey goes to the foreground window, so those endings need the main window
    // there first.
    if (GetParam().needsForeground) {
        ASSERT_TRUE(bringToForeground(s.tree.main));
    }
    // Text is left in the input box, so each ending is checked with content present.
    ASSERT_TRUE(setEditText(s.tree.input, L"text%20that%20is%20lost"));
    GetParam().act(s);
    // An empty optional means the process was still running after 15 seconds.
    const auto status = s.child->waitForExit(15s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 0u);
    EXPECT_EQ(s.child->allErrorOutput(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, Close,
    ::testing::Values(
        Ending{"WmClose", false, [](Session& s) { PostMessageW(s.tree.main, WM_CLOSE, 0, 0); }},
        Ending{"WindowMenuClose", false,
               [](Session& s) { PostMessageW(s.tree.main, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        Ending{"AltF4InTheInputBox", true, [](Session& s) {
                   // The keystroke must arrive while the input box has the focus, or this case
                   // would not cover that path.
                   ASSERT_TRUE(waitForFocus(s.tree, s.tree.input));
                   tapKey(VK_F4, {VK_MENU});
               }},
        Ending{"AltF4OnAButton", true, [](Session& s) {
                   // Clicking copy moves the focus to that button, so Alt+F4 arrives there instead
                   // of in the input box.
                   ASSERT_TRUE(pressWithMouse(s.tree, s.tree.copy));
                   tapKey(VK_F4, {VK_MENU});
               }},
        // Only another program posts a quit message; the loop ends and main returns 0.
        Ending{"QuitMessageZero", false,
               [](Session& s) { PostThreadMessageW(s.child->mainThreadId(), WM_QUIT, 0, 0); }},
        Ending{"QuitMessageSeven", false,
               [](Session& s) { PostThreadMessageW(s.child->mainThreadId(), WM_QUIT, 7, 0); }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

TEST(CloseAndStart, CommandLineArgumentsChangeNothing) {
    Session s;
    // Help-like switches, a quoted path with a space, and a percent escape; none may change the
    // title, the boxes or the size.
    ASSERT_TRUE(startVornelix(s, L"--help /? -x \"C:\\no where\\file.txt\" %41"));
    EXPECT_EQ(textOf(s.tree.main), L"vornelix");
    EXPECT_EQ(editText(s.tree.input), L"");
    EXPECT_EQ(editText(s.tree.output), L"");
    // The outer size must equal the figures for the current DPI, the same as a start without
    // arguments.
    const SIZE outer = sizeOf(screenRect(s.tree.main));
    EXPECT_EQ(outer.cx, figuresForThisDpi().outer.cx);
    EXPECT_EQ(outer.cy, figuresForThisDpi().outer.cy);
    ASSERT_TRUE(bringToForeground(s.tree.main));
    ASSERT_TRUE(setEditText(s.tree.input, L"%41"));
    // The program still decodes after such a start: "%41" becomes "A".
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    EXPECT_EQ(editText(s.tree.output), L"A");
    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(15s), std::optional<DWORD>(0));
    EXPECT_EQ(s.child->allErrorOutput(), "");
}

TEST(CloseAndStart, TwoCopiesRunSideBySideAndEndApart) {
    Session first, second;
    ASSERT_TRUE(startVornelix(first));
    ASSERT_TRUE(startVornelix(second));
    // Two separate processes must each have their own main window.
    ASSERT_NE(first.tree.main, second.tree.main);
    // Side by side, as a user would put them: the second may open on top of the first.
    const RECT r = screenRect(first.tree.main);
    // Places the second window 10 pixels to the right of the first, keeping its size and z-order
    // and not activating it.
    SetWindowPos(second.tree.main, nullptr, r.right + 10, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(waitUntil([&] { return screenRect(second.tree.main).left == r.right + 10; }, 5s));

    // Each copy decodes a different input, so each output shows which window handled the press.
    for (auto* s : {&first, &second}) {
        ASSERT_TRUE(bringToForeground(s->tree.main));
        ASSERT_TRUE(setEditText(s->tree.input, s == &first ? L"one%31" : L"two%32"));
        ASSERT_TRUE(pressWithMouse(s->tree, s->tree.decode));
    }
    EXPECT_EQ(editText(first.tree.output), L"one1");
    EXPECT_EQ(editText(second.tree.output), L"two2");

    PostMessageW(first.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.child->waitForExit(15s), std::optional<DWORD>(0));
    // Closing the first copy must leave the second running, visible and still decoding.
    EXPECT_TRUE(second.child->running());
    EXPECT_TRUE(IsWindowVisible(second.tree.main));
    ASSERT_TRUE(bringToForeground(second.tree.main));
    ASSERT_TRUE(setEditText(second.tree.input, L"still%20here"));
    ASSERT_TRUE(pressWithMouse(second.tree, second.tree.decode));
    EXPECT_EQ(editText(second.tree.output), L"still here");
    PostMessageW(second.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.child->waitForExit(15s), std::optional<DWORD>(0));
    EXPECT_EQ(first.child->allErrorOutput(), "");
    EXPECT_EQ(second.child->allErrorOutput(), "");
}

}  // namespace
}  // namespace vornelix::e2e

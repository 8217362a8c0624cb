// The keyboard in the main window, typed for real through SendInput.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;
using Selection = std::pair<DWORD, DWORD>;

// Puts the UTF-16 text "pasted" on the clipboard from the driver's window and waits for it to
// settle; the settle runs even when the put fails, and the result says only whether the put
// succeeded.
bool prepareTextOnClipboard() {
    const std::wstring text = L"pasted";
    // The wide text goes in as raw bytes, terminator included: "pasted" is 7 units, so 7 ×
    // sizeof(wchar_t) = 14 bytes on Windows.
    const bool put = putOnClipboard(driverWindow(), CF_UNICODETEXT,
                                    std::string(reinterpret_cast<const char*>(text.c_str()),
                                                (text.size() + 1) * sizeof(wchar_t)));
    settleClipboard();
    return put;
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startInForeground(s));
        ASSERT_TRUE(waitForFocus(s.tree, s.tree.input));
        // Some text in both boxes, so a selection shows.
        ASSERT_TRUE(setEditText(s.tree.input, L"first%20text"));
        ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
        ASSERT_EQ(editText(s.tree.output), L"first text");
        // The input is replaced after the decode, so the output keeps "first text" and the two
        // boxes hold different known texts of 6 and 10 units; every selection and text check below
        // relies on these.
        ASSERT_TRUE(setEditText(s.tree.input, L"%41%42"));
    }

    // Moves the focus with Tab until it is on `target`, as a user would.
    ::testing::AssertionResult tabTo(HWND target) {
        // Presses Tab at most five times; with four controls in the cycle, that reaches any of
        // them from any start.
        const DWORD thread = s.child->mainThreadId();
        for (int i = 0; i < 5; ++i) {
            // Checked before each press, so a target that already has the focus costs no key.
            if (focusOf(thread) == target) return waitForFocus(s.tree, target);
            HWND before = focusOf(thread);
            tapKey(VK_TAB);
            // Waiting for the focus to leave `before`, not for the target, makes each Tab handled
            // before the next one is sent; a press that moves nothing ends the walk at once.
            if (!waitUntil([&] { return focusOf(thread) != before; }, 5s))
                return ::testing::AssertionFailure() << "Tab moved nothing";
        }
        return waitForFocus(s.tree, target);
    }

    // Nothing of what the user sees changed, once every key sent so far is handled.
    void expectUnchanged(HWND focus, const wchar_t* what) {
        // Flushing first means every queued key has been handled, so a late effect of a key cannot
        // slip in after the checks.
        ASSERT_TRUE(flushInput(s.tree));
        EXPECT_EQ(editText(s.tree.input), L"%41%42") << what;
        EXPECT_EQ(editText(s.tree.output), L"first text") << what;
        EXPECT_EQ(focusOf(s.child->mainThreadId()), focus) << what;
        EXPECT_TRUE(s.child->running()) << what;
        EXPECT_TRUE(IsWindowVisible(s.tree.main)) << what;
        EXPECT_EQ(GetForegroundWindow(), s.tree.main) << what;
    }

    Session s;
};

TEST_F(Keyboard, TabAndShiftTabCycleThroughTheFourControlsSelectingAllInABox) {
    const auto& t = s.tree;
    // Whole-text selections of the two boxes: 0..6 for "%41%42" and 0..10 for "first text".
    const Selection allIn{0, 6}, allOut{0, 10};
    // Starting on the Copy button makes the first Tab wrap to the input box, so the steps walk the
    // cycle once forward and once back.
    ASSERT_TRUE(tabTo(t.copy));
    const struct {
        bool shift;
        HWND to;
    } steps[] = {
        {false, t.input}, {false, t.output}, {false, t.decode}, {false, t.copy}, {false, t.input},
        {true, t.copy},   {true, t.decode},  {true, t.output},  {true, t.input}, {true, t.copy},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.shift ? "Shift+Tab to " : "Tab to ") + narrow(classOf(step.to)) + " " +
                     narrow(textOf(step.to)));
        // A part selected beforehand, so the select-all on entry shows.
        select(t.input, 1, 2);
        select(t.output, 1, 2);
        if (step.shift) tapKey(VK_TAB, {VK_SHIFT});
        else tapKey(VK_TAB);
        ASSERT_TRUE(waitForFocus(t, step.to));
        if (step.to == t.input) {
            EXPECT_EQ(selectionOf(t.input), allIn);
        }
        if (step.to == t.output) {
            EXPECT_EQ(selectionOf(t.output), allOut);
        }
    }
    // No tab character was typed anywhere.
    EXPECT_EQ(editText(t.input), L"%41%42");
    EXPECT_EQ(editText(t.output), L"first text");
}

TEST_F(Keyboard, EnterInTheInputBoxStartsANewLineAndDecodesNothing) {
    ASSERT_TRUE(tabTo(s.tree.input));
    // The caret sits at 3, between "%41" and "%42", so the new line must come out as "%41\r\n%42".
    select(s.tree.input, 3, 3);
    tapKey(VK_RETURN);
    ASSERT_TRUE(waitUntil([&] { return editText(s.tree.input) == L"%41\r\n%42"; }, 5s))
        << unitsOf(editText(s.tree.input));
    // The flush lets any decode that Enter might have started finish before the output is
    // compared.
    ASSERT_TRUE(flushInput(s.tree));
    EXPECT_EQ(editText(s.tree.output), L"first text");
    EXPECT_EQ(focusOf(s.child->mainThreadId()), s.tree.input);
}

TEST_F(Keyboard, EnterInTheOutputBoxChangesNothing) {
    ASSERT_TRUE(tabTo(s.tree.output));
    select(s.tree.output, 5, 5);
    tapKey(VK_RETURN);
    expectUnchanged(s.tree.output, L"Enter");
}

TEST_F(Keyboard, EscapeDoesNothingAnywhere) {
    // Each tabTo starts from the control the previous round left focused.
    for (HWND control : {s.tree.input, s.tree.output, s.tree.decode, s.tree.copy}) {
        SCOPED_TRACE(narrow(classOf(control)) + " " + narrow(textOf(control)));
        ASSERT_TRUE(tabTo(control));
        tapKey(VK_ESCAPE);
        expectUnchanged(control, L"Escape");
    }
}

TEST_F(Keyboard, SpaceOnEachButtonPressesIt) {
    ASSERT_TRUE(tabTo(s.tree.decode));
    ASSERT_TRUE(pressWithSpace(s.tree, s.tree.decode));
    // Decoding "%41%42" gives "AB".
    EXPECT_EQ(editText(s.tree.output), L"AB");

    ASSERT_TRUE(tabTo(s.tree.copy));
    {
        ClipboardHold hold(driverWindow());
        ASSERT_TRUE(hold.open());
        ASSERT_TRUE(EmptyClipboard());
    }
    settleClipboard();
    const CopyStart before = beforeCopy(s);
    ASSERT_TRUE(pressWithSpace(s.tree, s.tree.copy));
    ASSERT_TRUE(waitForCopy(s, before));
    EXPECT_EQ(clipboardUnicodeText(driverWindow()), std::optional<std::wstring>(L"AB"))
        << describeClipboard(driverWindow()) << "; vornelix is " << s.child->pid();
    // A top-level #32770 window of vornelix would be its error box for a failed copy.
    EXPECT_TRUE(topLevelWindowsOf(s.child->pid(), L"#32770", true).empty()) << "the copy failed";
}

TEST_F(Keyboard, CtrlASelectsTheWholeTextOfEitherBox) {
    const struct {
        const char* name;
        std::initializer_list<WORD> modifiers;
    } chords[] = {
        {"Ctrl+A", {VK_CONTROL}},
        {"Ctrl+Shift+A", {VK_CONTROL, VK_SHIFT}},
        {"Ctrl+Alt+A", {VK_CONTROL, VK_MENU}},
    };
    const struct {
        HWND box;
        Selection all;
        const wchar_t* text;
    } boxes[] = {{s.tree.input, {0, 6}, L"%41%42"}, {s.tree.output, {0, 10}, L"first text"}};
    for (const auto& box : boxes) {
        ASSERT_TRUE(tabTo(box.box));
        for (const auto& chord : chords) {
            SCOPED_TRACE(std::string(chord.name) + " in " + narrow(box.text));
            // A partial selection of 2..3 first, so the chord's select-all shows as a change.
            select(box.box, 2, 3);
            tapKey('A', chord.modifiers);
            EXPECT_TRUE(waitUntil([&] { return selectionOf(box.box) == box.all; }, 5s))
                << selectionOf(box.box).first << "-" << selectionOf(box.box).second;
            // After the flush, the unchanged text shows that the chord typed no 'A'.
            ASSERT_TRUE(flushInput(s.tree));
            EXPECT_EQ(editText(box.box), box.text);
        }
    }
}

TEST_F(Keyboard, TypingIntoTheOutputBoxChangesNothing) {
    ASSERT_TRUE(tabTo(s.tree.output));
    select(s.tree.output, 3, 3);
    typeText(L"typed");
    tapKey(VK_BACK);
    tapKey(VK_DELETE);
    // The clipboard gets text so that Ctrl+V would have something to insert if the box took it.
    ASSERT_TRUE(prepareTextOnClipboard());
    tapKey('V', {VK_CONTROL});
    ASSERT_TRUE(flushInput(s.tree));
    // Selecting 2..5 gives Ctrl+X a non-empty range to cut if the box allowed it.
    select(s.tree.output, 2, 5);
    tapKey('X', {VK_CONTROL});
    expectUnchanged(s.tree.output, L"typing");
}

}  // namespace
}  // namespace vornelix::e2e

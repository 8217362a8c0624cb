// The run call and the message loop, the keyboard in the window, the presses and
// the decode action between the real boxes.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "helpers.h"
#include "toolkit/gui_queue.h"
#include "toolkit/run.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit::test {
namespace {

// The UTF-8 bytes of the replacement character U+FFFD, which the decode table expects wherever the
// input holds ill-formed bytes or units.
const std::string fffd = "\xEF\xBF\xBD";

// EM_GETSEL writes the selection start through the caller's pointer and the end into the local, so
// the caller gets both from one call; `start` must not be null.
DWORD selectionEnd(HWND box, DWORD* start) {
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(&end));
    return end;
}

// A 400 by 300 main window whose first child is a splitter of two text boxes; only the first is
// bound to `slot`, so a test reaches its window through `slot->edit`. Extra elements go after the
// splitter.
MainWindowDesc smallDescription(const TextEditHandle& slot, std::vector<ElementDesc> more = {}) {
    MainWindowDesc desc{.title = "t", .size = {400, 300}, .layout = {}, .children = {}};
    desc.children.push_back(SplitterDesc{.children = {TextEditDesc{.slot = slot}, TextEditDesc{}}});
    for (auto& element : more) desc.children.push_back(std::move(element));
    return desc;
}

TEST(RunCall, EndsWithZeroWhenTheWindowIsClosed) {
    auto slot = std::make_shared<TextEditSlot>();
    HWND seen = nullptr;
    // The queued work runs inside `run`, after the window tree is built, so `slot->edit` is filled
    // by then and the captured locals are still alive.
    queueWorkAfter(50, [&] {
        seen = GetAncestor(slot->edit->hwnd(), GA_ROOT);
        PostMessageW(seen, WM_CLOSE, 0, 0);
    });
    // WM_CLOSE lets the window be destroyed, and the loop then ends with code 0; the IsWindow
    // check below proves it went.
    RunResult result = run(smallDescription(slot));
    EXPECT_EQ(result.code, 0);
    EXPECT_FALSE(result.error);
    ASSERT_NE(seen, nullptr);
    EXPECT_FALSE(IsWindow(seen));
}

TEST(RunCall, QuitMessageEndsTheLoopWithItsCode) {
    auto slot = std::make_shared<TextEditSlot>();
    HWND seen = nullptr;
    HWND box = nullptr;
    queueWorkAfter(50, [&] {
        box = slot->edit->hwnd();
        seen = GetAncestor(box, GA_ROOT);
        // The quit code is what `run` reports, here 7 in place of 0.
        PostQuitMessage(7);
    });
    RunResult result = run(smallDescription(slot));
    EXPECT_EQ(result.code, 7);
    EXPECT_FALSE(result.error);
    ASSERT_TRUE(seen);
    // Not destroyed first: the window goes with the process.
    EXPECT_TRUE(IsWindow(seen));
    EXPECT_TRUE(IsWindowVisible(seen));
    EXPECT_TRUE(IsWindow(box));
    DestroyWindow(seen);
}

// Counts calls to the failing stub, so the test can prove the loop stops after the first failure
// and does not retry.
int getMessageCalls = 0;

BOOL WINAPI failingGetMessage(LPMSG, HWND, UINT, UINT) {
    ++getMessageCalls;
    // -1 is GetMessage's error return, which is nonzero, so a loop that only tests for zero would
    // not end on it.
    return -1;
}

TEST(RunCall, FailedGetMessageEndsTheLoopWithMinusOne) {
    auto slot = std::make_shared<TextEditSlot>();
    MainWindowDesc desc = smallDescription(slot);
    desc.title = "no message";
    // Reset because the counter is global and outlives each test.
    getMessageCalls = 0;
    // RunSystem lets the loop use the stub in place of the real GetMessage; the title "no message"
    // lets FindWindowW find the window left behind.
    RunResult result = run(std::move(desc), RunSystem{.getMessage = failingGetMessage});
    EXPECT_EQ(result.code, -1);
    EXPECT_FALSE(result.error);
    EXPECT_EQ(getMessageCalls, 1);
    // Not destroyed first: the window goes with the process.
    HWND left = FindWindowW(mainWindowClass, L"no message");
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(IsWindowVisible(left));
    DestroyWindow(left);
}

struct BrokenTree {
    const char* name;
    // How many panes the splitter gets; any count but two makes the build fail.
    int panes;
};

// gtest prints a parameter through this overload, e.g. "threePanes (3 panes)".
void PrintTo(const BrokenTree& t, std::ostream* out) {
    *out << t.name << " (" << t.panes << (t.panes == 1 ? " pane)" : " panes)");
}

class BuildFailureTest : public ::testing::TestWithParam<BrokenTree> {};

TEST_P(BuildFailureTest, ComesBackAtOnceAndStopsTheBuilding) {
    auto before = std::make_shared<TextEditSlot>();
    auto after = std::make_shared<TextEditSlot>();
    MainWindowDesc desc{.title = "broken", .size = {400, 300}, .layout = {}, .children = {}};
    desc.children.resize(2);
    auto& split = desc.children[0].emplace<SplitterDesc>();
    // Every pane is an unbound text box; only the first is bound to `before`.
    split.children.resize(static_cast<std::size_t>(GetParam().panes), TextEditDesc{});
    std::get<TextEditDesc>(split.children[0]).slot = before;
    // A box after the splitter, bound to `after`, shows whether building went on past the failure.
    desc.children[1] = TextEditDesc{.slot = after};
    RunResult result = run(std::move(desc));
    // A build error still gives code 0; the error field alone tells the failure apart.
    EXPECT_EQ(result.code, 0);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, "a splitter holds two panes");
    // The first pane was built before the error came back, and the box after the splitter never
    // was.
    EXPECT_NE(before->edit, nullptr);
    EXPECT_EQ(after->edit, nullptr);
    // No main window titled "broken" remains once `run` returns.
    EXPECT_EQ(FindWindowW(L"vornelix.MainWindow", L"broken"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Splitters, BuildFailureTest,
                         ::testing::Values(BrokenTree{"onePane", 1}, BrokenTree{"threePanes", 3}),
                         [](const ::testing::TestParamInfo<BrokenTree>& info) { return std::string(info.param.name); });

using ProgramTest = ProgramWindowTest;

TEST_F(ProgramTest, SlotsHoldTheBoxesOfTheSplitter) {
    ASSERT_NE(program->inTE->edit, nullptr);
    ASSERT_NE(program->outTE->edit, nullptr);
    EXPECT_EQ(GetParent(input()), GetParent(output()));
    // Both boxes share one parent, and the input box lies left of the output box in splitter
    // coordinates.
    EXPECT_LT(rectIn(input(), splitter()).left, rectIn(output(), splitter()).left);
}

TEST_F(ProgramTest, InputBoxHasTheFocusAtStart) {
    EXPECT_EQ(GetFocus(), input());
    // Starting at 1 proves EM_GETSEL wrote both zeros: the caret sits at the start with nothing
    // selected.
    DWORD start = 1, end = 1;
    SendMessageW(input(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
}

TEST_F(ProgramTest, OneClickOnePress) {
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    // The pump handles whatever the click posted, so the counts below are final.
    pump(window());
    EXPECT_EQ(decodePresses(), 1);
    EXPECT_EQ(copyPresses(), 0);
    SendMessageW(copyButton(), BM_CLICK, 0, 0);
    pump(window());
    EXPECT_EQ(decodePresses(), 1);
    // Each click reaches only its own button's handler.
    EXPECT_EQ(copyPresses(), 1);
}

TEST_F(ProgramTest, OkAndCancelCommandsDoNothing) {
    ASSERT_FALSE(setBoxText(input(), "%41"));
    for (WPARAM command : {static_cast<WPARAM>(IDOK), static_cast<WPARAM>(IDCANCEL)}) {
        // IDOK and IDCANCEL reach both the main window and the client area, with no control
        // handle, and must not press, close or clear anything.
        SendMessageW(main(), WM_COMMAND, command, 0);
        SendMessageW(client(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    }
    pump(window());
    EXPECT_EQ(decodePresses() + copyPresses(), 0);
    EXPECT_TRUE(IsWindow(main()));
    EXPECT_EQ(readBoxText(input()), "%41");
    EXPECT_EQ(readBoxText(output()), "");
}

TEST_F(ProgramTest, ClickCommandOfAButtonSentToTheWindowPressesIt) {
    // The button's control ID and handle go straight to the main window. SendMessage is
    // synchronous, so the press is counted without a pump.
    SendMessageW(main(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(decodeButton()), BN_CLICKED),
                 reinterpret_cast<LPARAM>(decodeButton()));
    EXPECT_EQ(decodePresses(), 1);
}

void postKey(HWND focus, WPARAM key) {
    // lParam 1 means a repeat count of one. Bits 30 and 31 of 0xC0000001 mark the key as already
    // down and now released, as a real key-up would. Posting lets the loop's own keyboard handling
    // see the keys.
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

TEST_F(ProgramTest, EscapeChangesNothingAnywhere) {
    ASSERT_FALSE(setBoxText(input(), "abc"));
    // Escape is tried with the focus on each of the four controls in turn.
    for (HWND focus : {input(), output(), decodeButton(), copyButton()}) {
        SetFocus(focus);
        postKey(focus, VK_ESCAPE);
        pump(window());
        EXPECT_TRUE(IsWindow(main()));
    }
    EXPECT_EQ(decodePresses() + copyPresses(), 0);
    EXPECT_EQ(readBoxText(input()), "abc");
    EXPECT_EQ(readBoxText(output()), "");
}

TEST_F(ProgramTest, EnterInTheInputBoxStartsANewLine) {
    ASSERT_EQ(GetFocus(), input());
    postKey(input(), VK_RETURN);
    pump(window());
    // The input box takes Enter itself and inserts a line break, so no default button is pressed.
    EXPECT_EQ(readBoxText(input()), "\r\n");
    EXPECT_EQ(decodePresses(), 0);
}

TEST_F(ProgramTest, EnterInTheOutputBoxChangesNothing) {
    SetFocus(output());
    postKey(output(), VK_RETURN);
    pump(window());
    EXPECT_EQ(readBoxText(output()), "");
    EXPECT_EQ(decodePresses() + copyPresses(), 0);
}

TEST_F(ProgramTest, SpaceOnAFocusedButtonPressesItOnce) {
    SetFocus(decodeButton());
    // The key messages carry a scan code in bits 16 to 23, as a real space key would.
    PostMessageW(decodeButton(), WM_KEYDOWN, VK_SPACE, 0x00390001);
    PostMessageW(decodeButton(), WM_KEYUP, VK_SPACE, 0xC0390001);
    pump(window());
    EXPECT_EQ(decodePresses(), 1);
    EXPECT_EQ(copyPresses(), 0);
}

TEST_F(ProgramTest, TabMovesThroughTheControlsInOrder) {
    ASSERT_FALSE(setBoxText(output(), "xyz"));
    const std::vector<HWND> order = {input(), output(), decodeButton(), copyButton()};
    ASSERT_EQ(GetFocus(), order[0]);
    // Four tabs run input, output, decode, copy and, through `i % order.size()`, back to input.
    for (std::size_t i = 1; i <= order.size(); ++i) {
        postKey(GetFocus(), VK_TAB);
        pump(window());
        EXPECT_EQ(GetFocus(), order[i % order.size()]) << "tab " << i;
    }
    {
        // With Shift held, only key-downs are posted. Starting from input, the focus goes copy,
        // decode, output and input again.
        HeldKeys shift({VK_SHIFT});
        for (std::size_t i = order.size(); i > 0; --i) {
            PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 1);
            pump(window());
            EXPECT_EQ(GetFocus(), order[i - 1]) << "shift+tab " << i;
        }
    }
    // Moving into a box with Tab selects its whole text; no tab character is typed.
    SetFocus(input());
    postKey(input(), VK_TAB);
    pump(window());
    ASSERT_EQ(GetFocus(), output());
    DWORD start = 1;
    // "xyz" has three units, so the whole text is selected as 0 to 3.
    EXPECT_EQ(selectionEnd(output(), &start), 3u);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(readBoxText(input()), "");
    EXPECT_EQ(readBoxText(output()), "xyz");
}

TEST_F(ProgramTest, FirstFocusAfterALayoutSelectsTheBoxLater) {
    ASSERT_FALSE(setBoxText(input(), "some text"));
    SetFocus(nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    SIZE outer = outerSize(main());
    // Widening by 20 forces a layout while nothing has the focus; the layout gives the focus to
    // the input box at once.
    resizeOuter(window(), outer.cx + 20, outer.cy);
    EXPECT_EQ(GetFocus(), input());
    // Selecting the whole text comes only later from the queue, so the selection is checked after
    // pumping. "some text" has 9 units, so it ends at 9.
    pumpFor(window(), 100);
    DWORD start = 1;
    EXPECT_EQ(selectionEnd(input(), &start), 9u);
    EXPECT_EQ(start, 0u);
}

TEST_F(ProgramTest, FocusIsRememberedAcrossDeactivation) {
    SetFocus(output());
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    // Activating another top-level window takes the focus away from the output box; activating the
    // main window again must restore it there.
    SetActiveWindow(other);
    pump(window());
    EXPECT_EQ(GetActiveWindow(), other);
    EXPECT_NE(GetFocus(), output());
    SetActiveWindow(main());
    pump(window());
    EXPECT_EQ(GetFocus(), output());
    DestroyWindow(other);
}

// Bounded wait from a thread that is not the GUI thread.
bool waitFor(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The check runs once more even after the deadline, so a zero timeout still makes one
        // call.
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Polls every millisecond and never blocks on messages, so it never stalls the GUI thread
        // it is watching.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

using Flag = std::shared_ptr<std::atomic<bool>>;

// Answers a private message by queueing work, as a window of the toolkit may. The
// work shares the flag: if it never ran in the test, it runs when the test is over.
LRESULT CALLBACK queueOnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
    // `ref` is the address of the fixture's `ran_`, so the flag read here is whichever one the
    // latest ask installed.
    if (msg == WM_APP + 1) {
        Flag ran = *reinterpret_cast<const Flag*>(ref);
        queueWork([ran] { *ran = true; });
        return 0;
    }
    // Every other message passes on to the next subclass or to the window procedure.
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// The real message loop, or a modal one, while another thread sends the GUI thread
// something and watches for what must follow. Nothing is posted meanwhile: the focus
// is on a button (no caret blinks), the pointer is away and no timer is left, so only
// the program itself can wake a loop. The other thread ends the loop when it has seen
// enough: ours with a quit message, a message box by its OK command.
class LoopFromOutsideTest : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        // A fatal failure in the base setup leaves no window to work on.
        if (HasFatalFailure()) return;
        SetFocus(decodeButton());
        RECT frame{};
        GetWindowRect(main(), &frame);
        // The pointer goes 40 pixels past the frame's bottom-right corner, so no mouse message
        // reaches the window.
        SetCursorPos(frame.right + 40, frame.bottom + 40);
        // Drains what setup left queued before the quiet loop starts.
        pumpFor(window(), 50);
        ASSERT_EQ(GetFocus(), decodeButton());
        // Subclass id 1 with `&ran_` as its reference data; TearDown removes the same pair.
        ASSERT_TRUE(SetWindowSubclass(main(), queueOnMessage, 1, reinterpret_cast<DWORD_PTR>(&ran_)));
    }

    void TearDown() override {
        // The check skips removal when the base fixture has no main window.
        if (main()) RemoveWindowSubclass(main(), queueOnMessage, 1);
        ProgramWindowTest::TearDown();
    }

    // Runs our loop until `fromOutside` is done; what it returned.
    bool loopWhile(std::function<bool()> fromOutside) {
        // The GUI thread's id is taken here, since the other thread needs it to post WM_QUIT.
        const DWORD gui = GetCurrentThreadId();
        bool seen = false;
        std::thread outside([&] {
            seen = fromOutside();
            // WM_QUIT with code 0 ends `runMessageLoop`, hence the EXPECT_EQ(code, 0) below.
            // `seen` is read only after the join.
            PostThreadMessageW(gui, WM_QUIT, 0, 0);
        });
        int code = runMessageLoop(window());
        outside.join();
        EXPECT_EQ(code, 0);
        return seen;
    }

    // Runs the modal loop of a message box that the main window owns, as a press
    // handler may, until `fromOutside` is done; what it returned.
    bool inMessageBoxWhile(std::function<bool()> fromOutside) {
        const DWORD gui = GetCurrentThreadId();
        bool seen = false;
        bool boxSeen = false;
        std::thread outside([&] {
            HWND box = nullptr;
            // The other thread waits up to five seconds for the box to appear on the GUI thread
            // before asking anything.
            boxSeen = waitFor([&] { return (box = messageBoxOf(gui)) != nullptr; }, std::chrono::seconds(5));
            if (boxSeen) seen = fromOutside();
            // The OK command closes the box and ends its modal loop, so MessageBoxW returns on the
            // GUI thread.
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        // Blocks the GUI thread in the message box's own loop until the other thread sends OK.
        MessageBoxW(main(), L"a modal loop", L"loop test", MB_OK);
        outside.join();
        EXPECT_TRUE(boxSeen) << "no message box came up";
        return seen;
    }

public:
    // From the other thread: the outer size 150 by 100 smaller, and true once the
    // layout has followed within the time.
    bool shrinkAndSeeItLaidOut(std::chrono::milliseconds within) {
        const HWND frame = main(), box = client(), copy = copyButton();
        const int margin = figures().margin;
        const SIZE outer = outerSize(frame);
        // Handled inside the GUI thread's GetMessage, which does not return for it.
        SetWindowPos(frame, nullptr, 0, 0, outer.cx - 150, outer.cy - 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SIZE area{};
        RECT placed{};
        const bool laidOut = waitFor(
            [&] {
                area = clientSize(box);
                placed = rectIn(copy, box);
                // Laid out means the copy button's bottom-right lies one margin inside the client
                // area; with a client area 250 wide and a margin of 8, `placed.right` must be 242.
                return placed.bottom == area.cy - margin && placed.right == area.cx - margin;
            },
            within);
        EXPECT_TRUE(laidOut) << "after " << within.count() << " ms the copy button is at (" << placed.left << ","
                             << placed.top << ")-(" << placed.right << "," << placed.bottom << ") in a client area of "
                             << area.cx << "x" << area.cy;
        // The frame really shrank by 150, so the layout check above did not pass on an unchanged
        // size.
        EXPECT_EQ(outerSize(frame).cx, outer.cx - 150);
        return laidOut;
    }

    // From the other thread: a message whose answer queues work, and true once that
    // work has run within the time.
    bool queueAndSeeItRun(std::chrono::milliseconds within) {
        // A new flag per ask keeps a second ask in the same test from seeing the first one's true.
        // It is installed before the message so the handler picks it up.
        ran_ = std::make_shared<std::atomic<bool>>(false);
        const Flag ran = ran_;
        SendMessageW(main(), WM_APP + 1, 0, 0);
        const bool done = waitFor([&] { return ran->load(); }, within);
        EXPECT_TRUE(done) << "the queued work had not run " << within.count() << " ms after the message";
        return done;
    }

private:
    static HWND messageBoxOf(DWORD thread) {
        HWND found = nullptr;
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM out) -> BOOL {
                // #32770 is the dialog class a message box uses, and "loop test" is the caption
                // inMessageBoxWhile passes. The first match stops the enumeration.
                if (className(window) != L"#32770" || windowText(window) != L"loop test") return TRUE;
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // Starts valid so the subclass always has a flag to copy, even before any ask.
    Flag ran_ = std::make_shared<std::atomic<bool>>(false);
};

TEST_F(LoopFromOutsideTest, SizeSetByAnotherThreadIsLaidOutAtOnce) {
    EXPECT_TRUE(loopWhile([&] { return shrinkAndSeeItLaidOut(std::chrono::milliseconds(100)); }));
}

TEST_F(LoopFromOutsideTest, WorkQueuedInAMessageFromAnotherThreadRunsAtOnce) {
    EXPECT_TRUE(loopWhile([&] { return queueAndSeeItRun(std::chrono::milliseconds(100)); }));
}

// What another thread asks for while a message box is up, and again once it is gone.
struct AskedInAModalLoop {
    const char* name;
    // Either of the fixture's asks, called with its time limit.
    bool (LoopFromOutsideTest::*ask)(std::chrono::milliseconds);
};

void PrintTo(const AskedInAModalLoop& asked, std::ostream* out) { *out << asked.name; }

class ModalLoopTest : public LoopFromOutsideTest, public ::testing::WithParamInterface<AskedInAModalLoop> {
protected:
    // Calls the chosen ask through the member pointer on this fixture.
    bool ask(std::chrono::milliseconds within) { return (this->*GetParam().ask)(within); }
};

// A modal loop dispatches what is posted to a window and drops what is posted to the
// thread: the wake-up must reach a window, and once it was lost none came again.
TEST_P(ModalLoopTest, WhatIsAskedWhileAMessageBoxIsUpIsDoneThereAndAfterwards) {
    // The modal loop gets 200 ms; the real loop afterwards gets 100 ms.
    EXPECT_TRUE(inMessageBoxWhile([&] { return ask(std::chrono::milliseconds(200)); })) << "while the box was up";
    EXPECT_TRUE(loopWhile([&] { return ask(std::chrono::milliseconds(100)); })) << "after the box was gone";
}

INSTANTIATE_TEST_SUITE_P(
    Asked, ModalLoopTest,
    ::testing::Values(AskedInAModalLoop{"layout", &ModalLoopTest::shrinkAndSeeItLaidOut},
                      AskedInAModalLoop{"queuedWork", &ModalLoopTest::queueAndSeeItRun}),
    [](const ::testing::TestParamInfo<AskedInAModalLoop>& info) { return std::string(info.param.name); });

struct Decoding {
    const char* name;
    std::string input;
    std::string output;
};

void PrintTo(const Decoding& d, std::ostream* out) { *out << d.name; }

// Each press sets the whole output text, so the tests can share one window.
class DecodeTest : public SharedProgramWindowTest<DecodeTest>, public ::testing::WithParamInterface<Decoding> {};

TEST_P(DecodeTest, PressPutsTheDecodedInputIntoTheOutputBox) {
    ASSERT_FALSE(setBoxText(input(), GetParam().input));
    // The text is read back from the box because that is what the press decodes; the input must
    // still hold it afterwards.
    std::string typed = readBoxText(input());
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    pump(window());
    EXPECT_EQ(readBoxText(output()), GetParam().output);
    EXPECT_EQ(readBoxText(input()), typed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    ::testing::Values(
        Decoding{"escape", "%41", "A"}, Decoding{"oneDigit", "%4", "%4"}, Decoding{"lowerDigit", "%4a", "%4a"},
        Decoding{"lowerPlus", "%2b", "%2b"}, Decoding{"doublePercent", "%%41", "%A"},
        Decoding{"cutEscape", "%4%41", "%4A"}, Decoding{"escapedPlus", "%2B", " "}, Decoding{"plus", "a+b", "a b"},
        Decoding{"percentPlus", "%+41", "% 41"}, Decoding{"notTwice", "%25%34%31", "%41"},
        Decoding{"escapedPercentPlus", "%252B", "%2B"}, Decoding{"twoBytes", "%C3%A9", "\xC3\xA9"},
        Decoding{"astral", "%F0%9F%98%80", "\xF0\x9F\x98\x80"}, Decoding{"loneFF", "%FF", fffd},
        Decoding{"cutSequence", "%C3", fffd}, Decoding{"cutThree", "%E2%82", fffd + fffd},
        Decoding{"overlong", "%C0%80", fffd + fffd}, Decoding{"surrogate", "%ED%A0%80", fffd + fffd + fffd},
        Decoding{"lineBreak", "%0D%0A", "\r\n"}, Decoding{"lines", "a\r\nb+c\r\n", "a\r\nb c\r\n"},
        Decoding{"empty", "", ""}, Decoding{"zeroByte", "a%00b", "a" + fffd + "b"}),
    [](const ::testing::TestParamInfo<Decoding>& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, UnpairedSurrogateInTheInputIsShownAsReplacement) {
    // A lone low surrogate in the input box becomes a replacement character in the output.
    // BM_CLICK is synchronous, so no pump is needed.
    SetWindowTextW(input(), L"x\xDC00y");
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(readBoxText(output()), "x" + fffd + "y");
}

TEST_F(ProgramTest, SecondPressWithTheSameInputSendsNothing) {
    ASSERT_FALSE(setBoxText(input(), "a%41"));
    MessageSpy spy(output());
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(spy.count(WM_SETTEXT), 1);
    // A selection inside the output box survives only if the second press sends no WM_SETTEXT.
    SendMessageW(output(), EM_SETSEL, 1, 2);
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    EXPECT_EQ(spy.count(WM_SETTEXT), 1);
    DWORD start = 0;
    EXPECT_EQ(selectionEnd(output(), &start), 2u);
    EXPECT_EQ(start, 1u);
    // Both clicks still count as presses even though only the first changed the box.
    EXPECT_EQ(decodePresses(), 2);
}

TEST_F(ProgramTest, IllFormedResultIsSetOnEveryPress) {
    ASSERT_FALSE(setBoxText(input(), "%FF"));
    MessageSpy spy(output());
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    SendMessageW(decodeButton(), BM_CLICK, 0, 0);
    // An ill-formed result is sent again on every press, giving two WM_SETTEXT for two presses.
    EXPECT_EQ(spy.count(WM_SETTEXT), 2);
}

}  // namespace
}  // namespace vornelix::toolkit::test

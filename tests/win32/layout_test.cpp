// Where the layout puts the controls: the vertical box, the splitter's panes and
// bar, the minimum size, resizing, dragging the bar and a change of DPI.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "helpers.h"
#include "toolkit/splitter.h"

namespace vornelix::toolkit::test {
namespace {

// Rectangles are compared as strings, so a failed EXPECT_EQ prints all four edges at once.
std::string str(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

SIZE idealOf(HWND button) {
    SIZE ideal{0, 0};
    // If the control leaves the SIZE untouched, the ideal size stays 0 by 0 and naturalOf falls
    // back to the dialog-unit minimum.
    SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    return ideal;
}

// The larger of the control's ideal size and 50 by 14 dialog units.
SIZE naturalOf(HWND button) {
    layout::DialogBaseUnits base = measuredBaseUnits(button);
    SIZE ideal = idealOf(button);
    // Four horizontal dialog units per base width and eight vertical ones per base height: base
    // units of 6 by 13 give MulDiv(50, 6, 4) = 75 wide and MulDiv(14, 13, 8) = 23 high, since
    // MulDiv rounds 22.75 up.
    return {std::max<LONG>(ideal.cx, MulDiv(50, base.width, 4)), std::max<LONG>(ideal.cy, MulDiv(14, base.height, 8))};
}

// x goes through short so that a negative offset keeps its two's complement low word: -58 becomes
// 0xFFC6, which the window reads back as -58.
LPARAM at(int x, int y) { return MAKELPARAM(static_cast<WORD>(static_cast<short>(x)), static_cast<WORD>(y)); }

class LayoutTest : public ProgramWindowTest {
protected:
    // The splitter is the first item because it comes first in the program's description; the
    // static_cast does not check this.
    Splitter& splitterObject() const { return static_cast<Splitter&>(*window().items().front()); }
    int inputWidth() const { return widthOf(rectIn(input(), splitter())); }
    int outputWidth() const { return widthOf(rectIn(output(), splitter())); }

    // Every item where the box rule puts it for the current client area and DPI `figuresOf`.
    void expectBoxLayout(const DpiFigures& f) {
        SIZE area = clientSize(client());
        int m = f.margin, s = f.spacing;
        // The button heights are measured rather than fixed, since they depend on the system font.
        int b1 = naturalOf(decodeButton()).cy, b2 = naturalOf(copyButton()).cy;
        RECT sp = rectIn(splitter(), client());
        RECT d = rectIn(decodeButton(), client());
        RECT c = rectIn(copyButton(), client());
        // The splitter takes the height that is left: with a client height of 461, margin 9,
        // spacing 6 and buttons of 23, its bottom is 461 - 9 - 12 - 46 = 394.
        EXPECT_EQ(str(sp), str({m, m, area.cx - m, area.cy - m - 2 * s - b1 - b2}));
        // Decode sits one spacing below the splitter at its natural height; copy then runs down to
        // the bottom margin, so it comes out at its natural height only if the whole sum holds.
        EXPECT_EQ(str(d), str({m, sp.bottom + s, area.cx - m, sp.bottom + s + b1}));
        EXPECT_EQ(str(c), str({m, d.bottom + s, area.cx - m, area.cy - m}));

        RECT in = rectIn(input(), splitter());
        RECT br = rectIn(bar(), splitter());
        RECT out = rectIn(output(), splitter());
        // Input, bar and output tile the splitter from left to right with no gap; the bar has its
        // DPI width and each of the three is full height.
        EXPECT_EQ(in.left, 0);
        EXPECT_EQ(br.left, in.right);
        EXPECT_EQ(widthOf(br), f.bar);
        EXPECT_EQ(out.left, br.right);
        EXPECT_EQ(out.right, widthOf(sp));
        for (const RECT& r : {in, br, out}) {
            EXPECT_EQ(r.top, 0);
            EXPECT_EQ(r.bottom, heightOf(sp));
        }
    }

    // The smallest outer size the contents allow at DPI figures f, with the current frame.
    SIZE expectedOuterMinimum(const DpiFigures& f) {
        layout::DialogBaseUnits base = measuredBaseUnits(input());
        // A text box's minimum is 20 by 12 dialog units.
        int boxWidth = MulDiv(20, base.width, 4), boxHeight = MulDiv(12, base.height, 8);
        SIZE d = naturalOf(decodeButton()), c = naturalOf(copyButton());
        // The minimum width is the margins plus the widest of the two minimum boxes with the bar
        // between them, or either button's natural width. With boxes 30 wide, a bar of 5, margin 9
        // and buttons 75 wide, that is 18 + 75 = 93.
        int width = 2 * f.margin + std::max({2 * boxWidth + f.bar, static_cast<int>(d.cx), static_cast<int>(c.cx)});
        int height = 2 * f.margin + boxHeight + d.cy + c.cy + 2 * f.spacing;
        SIZE outer = outerSize(main()), area = clientSize(main());
        // The frame's extra size, outer minus client, turns the client minimum into a track size.
        return {width + outer.cx - area.cx, height + outer.cy - area.cy};
    }

    // Each pane's width moved from `in` / `out` by exactly its change of growth
    // count, the changes adding up to `change`, the counts at most one apart.
    void expectSharedFrom(const std::vector<layout::Pane>& before, int in, int out, int change) {
        const auto& after = splitterObject().model().panes;
        ASSERT_EQ(after.size(), 2u);
        // A pane's width moves by exactly as much as its growth count moved: a pane widened by 3
        // must show a growth count 3 higher.
        EXPECT_EQ(inputWidth() - in, after[0].growth - before[0].growth);
        EXPECT_EQ(outputWidth() - out, after[1].growth - before[1].growth);
        EXPECT_EQ(inputWidth() + outputWidth(), in + out + change);
        EXPECT_LE(std::abs(after[0].growth - after[1].growth), 1);
    }

    // Messages go straight to the bar with SendMessage; x is measured from the bar's left edge,
    // and the point (2, 3) lies inside the bar.
    void pressBar(int x) { SendMessageW(bar(), WM_LBUTTONDOWN, MK_LBUTTON, at(x, 3)); }
    void moveOnBar(int x) { SendMessageW(bar(), WM_MOUSEMOVE, MK_LBUTTON, at(x, 3)); }
    void releaseBar(int x) {
        SendMessageW(bar(), WM_LBUTTONUP, 0, at(x, 3));
        // The panes are resized by the layout pass that follows the release, and that pass needs
        // the loop.
        pump(window());
    }
    void dragBar(int by) {
        // Pointer positions travel as 16-bit coordinates.
        by = std::clamp(by, -5000, 5000);
        pressBar(2);
        moveOnBar(2 + by);
        releaseBar(2 + by);
    }
};

TEST_F(LayoutTest, ClientContainerCoversTheClientArea) {
    SIZE area = clientSize(main());
    RECT r = rectIn(client(), main());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(widthOf(r), area.cx);
    EXPECT_EQ(heightOf(r), area.cy);

    resizeOuter(window(), outerSize(main()).cx + 37, outerSize(main()).cy + 21);
    area = clientSize(main());
    r = rectIn(client(), main());
    EXPECT_EQ(widthOf(r), area.cx);
    EXPECT_EQ(heightOf(r), area.cy);
    auto frame = childrenOf(main());
    // The hidden bars still follow the client area's width.
    EXPECT_EQ(widthOf(rectIn(frame[2], main())), area.cx);
    EXPECT_FALSE(IsWindowVisible(frame[1]));
    EXPECT_FALSE(IsWindowVisible(frame[2]));
}

TEST_F(LayoutTest, BoxAndPanesAtStart) {
    expectBoxLayout(figures());
    int difference = inputWidth() - outputWidth();
    // Equal halves, the left pane one pixel wider when the width to share is odd.
    EXPECT_TRUE(difference == 0 || difference == 1) << difference;
    // Example: a splitter 766 wide, less a 5 pixel bar, leaves 761, which is odd, so input gets
    // 381 and output 380, a difference of 1.
    int available = widthOf(rectIn(splitter(), client())) - figures().bar;
    EXPECT_EQ(difference, available % 2);
}

TEST_F(LayoutTest, ButtonsSpanTheWidthAtTheirNaturalHeight) {
    for (HWND button : {decodeButton(), copyButton()}) {
        SIZE natural = naturalOf(button);
        RECT r = rectIn(button, client());
        EXPECT_EQ(heightOf(r), natural.cy);
        EXPECT_GE(widthOf(r), natural.cx);
        // The width comes from the client and not from the button, so a button wider than its
        // natural size is expected.
        EXPECT_EQ(widthOf(r), clientSize(client()).cx - 2 * figures().margin);
    }
}

TEST_F(LayoutTest, WorkedExampleAt96Dpi) {
    if (dpi() != 96) GTEST_SKIP() << "the example is for 96 DPI";
    SIZE outer = outerSize(main()), area = clientSize(main());
    // Adding the frame's extra size makes the client area exactly 784 by 461.
    resizeOuter(window(), 784 + outer.cx - area.cx, 461 + outer.cy - area.cy);
    ASSERT_EQ(clientSize(main()).cx, 784);
    ASSERT_EQ(clientSize(main()).cy, 461);
    RECT sp = rectIn(splitter(), client());
    // 784 less two margins of 9 gives a splitter from 9 to 775, 766 wide; less the 5 pixel bar,
    // that leaves 761, split 381 and 380 with the odd pixel on the left.
    EXPECT_EQ(sp.left, 9);
    EXPECT_EQ(sp.right, 775);
    EXPECT_EQ(rectIn(input(), client()).left, 9);
    EXPECT_EQ(rectIn(input(), client()).right, 390);
    EXPECT_EQ(rectIn(bar(), client()).left, 390);
    EXPECT_EQ(rectIn(bar(), client()).right, 395);
    EXPECT_EQ(rectIn(output(), client()).left, 395);
    EXPECT_EQ(rectIn(output(), client()).right, 775);
    // The heights follow the buttons' natural heights, 23 pixels with the fonts of
    // Windows (splitter y 9 to 394, buttons 400 to 423 and 429 to 452); other
    // systems' fonts give other heights, and the same arithmetic with them.
    int b1 = naturalOf(decodeButton()).cy, b2 = naturalOf(copyButton()).cy;
    ASSERT_GT(b1, 0);
    ASSERT_GT(b2, 0);
    int splitterBottom = 461 - 9 - 6 - b1 - 6 - b2;
    EXPECT_EQ(str(sp), str({9, 9, 775, splitterBottom}));
    EXPECT_EQ(str(rectIn(decodeButton(), client())), str({9, splitterBottom + 6, 775, splitterBottom + 6 + b1}));
    EXPECT_EQ(str(rectIn(copyButton(), client())), str({9, splitterBottom + 6 + b1 + 6, 775, 452}));
}

TEST_F(LayoutTest, MinimumTrackSizeIsTheContentsMinimumWithTheFrame) {
    // Each field gets a distinct number, so any field the handler writes besides ptMinTrackSize
    // shows up.
    MINMAXINFO info{};
    info.ptMaxSize = {11, 12};
    info.ptMaxPosition = {13, 14};
    info.ptMinTrackSize = {1, 2};
    info.ptMaxTrackSize = {15, 16};
    SendMessageW(main(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    SIZE expected = expectedOuterMinimum(figures());
    EXPECT_EQ(info.ptMinTrackSize.x, expected.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, expected.cy);
    // Nothing else: the system's maximum stays, so the window can be maximised.
    EXPECT_EQ(info.ptMaxSize.x, 11);
    EXPECT_EQ(info.ptMaxSize.y, 12);
    EXPECT_EQ(info.ptMaxPosition.x, 13);
    EXPECT_EQ(info.ptMaxPosition.y, 14);
    EXPECT_EQ(info.ptMaxTrackSize.x, 15);
    EXPECT_EQ(info.ptMaxTrackSize.y, 16);
}

MINMAXINFO askMinMax(HWND window) {
    // The structure starts zeroed, and the minimum is read from what the handler filled in.
    MINMAXINFO info{};
    SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

TEST_F(LayoutTest, MinimisedWindowKeepsItsMinimumSize) {
    SIZE least = expectedOuterMinimum(figures());
    // The window is first set to exactly its minimum, so the restored size can be checked against
    // it.
    resizeOuter(window(), least.cx, least.cy);
    ASSERT_EQ(outerSize(main()).cx, least.cx);
    ASSERT_EQ(outerSize(main()).cy, least.cy);
    POINT normal = askMinMax(main()).ptMinTrackSize;
    EXPECT_EQ(normal.x, least.cx);
    EXPECT_EQ(normal.y, least.cy);

    ShowWindow(main(), SW_MINIMIZE);
    pump(window());
    ASSERT_TRUE(IsIconic(main()));
    // An icon's frame has no client area; the minimum stays that of the window.
    POINT iconic = askMinMax(main()).ptMinTrackSize;
    EXPECT_EQ(iconic.x, normal.x);
    EXPECT_EQ(iconic.y, normal.y);

    ShowWindow(main(), SW_RESTORE);
    pump(window());
    ASSERT_FALSE(IsIconic(main()));
    EXPECT_EQ(outerSize(main()).cx, least.cx);
    EXPECT_EQ(outerSize(main()).cy, least.cy);
    expectBoxLayout(figures());
}

TEST_F(LayoutTest, StartSizeIsRaisedToTheMinimum) {
    // build closes the fixture's window and builds a new one with a start size far below the
    // minimum.
    auto error = program->build({100, 80});
    ASSERT_FALSE(error) << error->message;
    SIZE expected = expectedOuterMinimum(figures());
    // Before the window is shown the system's own smallest track size applies too.
    EXPECT_EQ(outerSize(main()).cx, std::max<LONG>(expected.cx, GetSystemMetrics(SM_CXMINTRACK)));
    EXPECT_EQ(outerSize(main()).cy, std::max<LONG>(expected.cy, GetSystemMetrics(SM_CYMINTRACK)));
    expectBoxLayout(figures());
}

struct Resize {
    const char* name;
    int dw;
    int dh;
};

// gtest uses PrintTo to show the parameter when a case fails.
void PrintTo(const Resize& r, std::ostream* out) { *out << r.name << ": " << r.dw << " wider, " << r.dh << " taller"; }

class ResizeTest : public LayoutTest, public ::testing::WithParamInterface<Resize> {};

TEST_P(ResizeTest, ItemsFollowAndPanesShareTheDifference) {
    int in0 = inputWidth(), out0 = outputWidth();
    auto growth0 = splitterObject().model().panes;
    int buttonHeight = heightOf(rectIn(decodeButton(), client()));
    SIZE outer = outerSize(main());
    resizeOuter(window(), outer.cx + GetParam().dw, outer.cy + GetParam().dh);
    expectBoxLayout(figures());
    EXPECT_EQ(heightOf(rectIn(decodeButton(), client())), buttonHeight);
    expectSharedFrom(growth0, in0, out0, GetParam().dw);
    // Never dragged: the panes stay within one pixel of each other.
    EXPECT_LE(std::abs(inputWidth() - outputWidth()), 1);
}

// Each name becomes the case's suffix; widerByOne covers a change that cannot be split evenly.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         ::testing::Values(Resize{"taller", 0, 57}, Resize{"shorter", 0, -31},
                                           Resize{"wider", 45, 0}, Resize{"narrower", -33, 0},
                                           Resize{"widerByOne", 1, 0}, Resize{"both", 120, 90}),
                         [](const ::testing::TestParamInfo<Resize>& info) { return std::string(info.param.name); });

TEST_F(LayoutTest, OnePixelAtATimeTheTieGoesLeft) {
    int start = inputWidth() - outputWidth();
    ASSERT_TRUE(start == 0 || start == 1);
    // Left minus right after each step of the outer width, by the growth counts:
    // from an odd split the left pane has grown one pixel more than the right.
    struct Step {
        int dw;
        int difference;
    };
    // In every expected step the left pane takes the pixel. Shrinking from odd, it first gives
    // back its extra growth and then takes the tie. Growing, it first catches up and then takes
    // the tie again.
    const std::vector<Step> fromOdd = {{-1, 0}, {-1, -1}, {1, 0}, {1, 1}};
    const std::vector<Step> fromEven = {{-1, -1}, {1, 0}, {1, 1}, {-1, 0}};
    for (const Step& step : start == 1 ? fromOdd : fromEven) {
        SIZE outer = outerSize(main());
        resizeOuter(window(), outer.cx + step.dw, outer.cy);
        EXPECT_EQ(inputWidth() - outputWidth(), step.difference) << "after " << step.dw;
    }
}

TEST_F(LayoutTest, WhileTheFrameIsSizedEachSizeIsLaidOutAtOnce) {
    SIZE outer = outerSize(main());
    // Sent by hand to open a sizing loop. While the loop lasts, the layout is applied inside the
    // size change itself, so no pump comes before the check.
    SendMessageW(main(), WM_ENTERSIZEMOVE, 0, 0);
    SetWindowPos(main(), nullptr, 0, 0, outer.cx + 40, outer.cy + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(rectIn(copyButton(), client()).bottom, clientSize(client()).cy - figures().margin);
    SendMessageW(main(), WM_EXITSIZEMOVE, 0, 0);
    pump(window());
    expectBoxLayout(figures());
}

TEST_F(LayoutTest, OtherwiseTheMessageLoopAppliesThePass) {
    RECT before = rectIn(copyButton(), client());
    SIZE outer = outerSize(main());
    SetWindowPos(main(), nullptr, 0, 0, outer.cx, outer.cy + 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Outside a sizing loop the controls have not moved yet right after SetWindowPos; the pass
    // runs from the loop.
    EXPECT_EQ(str(rectIn(copyButton(), client())), str(before));
    pump(window());
    EXPECT_EQ(rectIn(copyButton(), client()).top, before.top + 30);
}

TEST_F(LayoutTest, MaximisedWindowIsLaidOut) {
    ShowWindow(main(), SW_MAXIMIZE);
    pump(window());
    expectBoxLayout(figures());
    ShowWindow(main(), SW_RESTORE);
    pump(window());
    expectBoxLayout(figures());
}

TEST_F(LayoutTest, MinimisingLeavesTheSplitAsItWas) {
    // The split is made uneven first, so a re-split into equal halves on restore would show.
    dragBar(-25);
    int in0 = inputWidth(), out0 = outputWidth();
    auto growth0 = splitterObject().model().panes;
    ShowWindow(main(), SW_MINIMIZE);
    pump(window());
    ShowWindow(main(), SW_RESTORE);
    pump(window());
    EXPECT_EQ(inputWidth(), in0);
    EXPECT_EQ(outputWidth(), out0);
    EXPECT_EQ(splitterObject().model().panes[0].growth, growth0[0].growth);
    EXPECT_EQ(splitterObject().model().panes[1].growth, growth0[1].growth);
    expectBoxLayout(figures());
}

TEST_F(LayoutTest, DraggedBarMovesAloneThenThePanesFollow) {
    int in0 = inputWidth(), out0 = outputWidth();
    RECT bar0 = rectIn(bar(), splitter());
    auto growth0 = splitterObject().model().panes;
    pressBar(2);
    // Pressing the left button on the bar captures the mouse.
    EXPECT_EQ(GetCapture(), bar());
    moveOnBar(2 - 60);
    // During the move only the bar follows the pointer; the panes keep their widths until release.
    EXPECT_EQ(rectIn(bar(), splitter()).left, bar0.left - 60);
    EXPECT_EQ(inputWidth(), in0);
    EXPECT_EQ(outputWidth(), out0);
    releaseBar(2 - 60);
    EXPECT_NE(GetCapture(), bar());
    EXPECT_EQ(inputWidth(), in0 - 60);
    EXPECT_EQ(outputWidth(), out0 + 60);
    expectBoxLayout(figures());
    auto growth1 = splitterObject().model().panes;
    // A drag moves the widths but leaves the growth counts as they were.
    EXPECT_EQ(growth1[0].growth, growth0[0].growth);
    EXPECT_EQ(growth1[1].growth, growth0[1].growth);

    // A later change of width is shared from the dragged widths.
    SIZE outer = outerSize(main());
    resizeOuter(window(), outer.cx + 10, outer.cy);
    // The next 10 pixels are shared from the dragged widths, 60 narrower and 60 wider, and not
    // from equal halves.
    expectSharedFrom(growth1, in0 - 60, out0 + 60, 10);
}

TEST_F(LayoutTest, DragStopsAtEitherPanesMinimumWidth) {
    // A pane's minimum is 20 horizontal dialog units; dragBar clamps the huge offsets to 5000
    // pixels, which is still past either minimum.
    int least = MulDiv(20, measuredBaseUnits(input()).width, 4);
    int total = inputWidth() + outputWidth();
    dragBar(-100000);
    EXPECT_EQ(inputWidth(), least);
    EXPECT_EQ(outputWidth(), total - least);
    dragBar(100000);
    EXPECT_EQ(outputWidth(), least);
    EXPECT_EQ(inputWidth(), total - least);
}

TEST_F(LayoutTest, BarIsPaintedInTheShadowColourWhileDragged) {
    pressBar(2);
    HDC dc = GetDC(bar());
    COLORREF painted = GetPixel(dc, 1, 1);
    ReleaseDC(bar(), dc);
    // The pixel is read while the drag is held. The button is released before the check, so a
    // failure leaves no capture behind.
    releaseBar(2);
    EXPECT_EQ(painted, GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(LayoutTest, OtherButtonsStartNoDrag) {
    int in0 = inputWidth();
    // The right button neither captures the mouse nor starts moving the bar.
    SendMessageW(bar(), WM_RBUTTONDOWN, MK_RBUTTON, at(2, 3));
    EXPECT_NE(GetCapture(), bar());
    SendMessageW(bar(), WM_MOUSEMOVE, MK_RBUTTON, at(-50, 3));
    SendMessageW(bar(), WM_RBUTTONUP, 0, at(-50, 3));
    pump(window());
    EXPECT_EQ(inputWidth(), in0);
}

TEST_F(LayoutTest, ReleasingAnyButtonEndsTheDrag) {
    int in0 = inputWidth();
    RECT bar0 = rectIn(bar(), splitter());
    pressBar(2);
    moveOnBar(2 - 40);
    // A right-button release during the drag ends it and applies the 40 pixels, even though the
    // left button is still reported down.
    SendMessageW(bar(), WM_RBUTTONUP, MK_LBUTTON, at(2 - 40, 3));
    pump(window());
    EXPECT_EQ(inputWidth(), in0 - 40);
    // No longer dragging: moves do nothing; the left button's release frees the mouse.
    moveOnBar(-200);
    EXPECT_EQ(rectIn(bar(), splitter()).left, bar0.left - 40);
    releaseBar(-200);
    EXPECT_NE(GetCapture(), bar());
    EXPECT_EQ(inputWidth(), in0 - 40);
}

TEST_F(LayoutTest, CursorOverTheBar) {
    // With HTCLIENT over the bar, the bar answers TRUE, meaning it has set the cursor itself.
    EXPECT_TRUE(SendMessageW(bar(), WM_SETCURSOR, reinterpret_cast<WPARAM>(bar()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_SIZEWE));
}

// A WM_DPICHANGED from the DPI of the test's screen to another.
struct DpiMove {
    int from;
    int to;
};

void PrintTo(const DpiMove& move, std::ostream* out) { *out << move.from << " to " << move.to << " DPI"; }

// Three moves away from the screen's DPI: to 96, 144 and 192, or to 120 instead of staying.
std::vector<DpiMove> movesFromTheScreenDpi() {
    const int from = static_cast<int>(GetDpiForSystem());
    std::vector<DpiMove> moves;
    // Example: a screen at 144 DPI gives moves to 96, 120 and 192.
    for (int to : {96, 144, 192}) moves.push_back({from, to == from ? 120 : to});
    return moves;
}

class DpiChangeTest : public LayoutTest, public ::testing::WithParamInterface<DpiMove> {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // If the build failed, its assertion has already ended the base SetUp, so the DPI is not
        // checked on a missing window.
        if (HasFatalFailure()) return;
        // The cases are named before any window exists, after the screen's DPI.
        ASSERT_EQ(dpi(), GetParam().from) << "the window opened at another DPI than the screen's";
    }
};

TEST_P(DpiChangeTest, FontsScaleAndThePanesKeepTheirWidths) {
    const int to = GetParam().to;
    dragBar(-30);
    int in0 = inputWidth(), out0 = outputWidth();
    auto growth0 = splitterObject().model().panes;
    RECT frame{};
    GetWindowRect(main(), &frame);
    // The suggested frame is moved by 5,7 and scaled by `to` over the old DPI: a frame 800 wide
    // moving from 96 to 144 becomes MulDiv(800, 144, 96) = 1200 wide.
    RECT suggested{frame.left + 5, frame.top + 7, frame.left + 5 + MulDiv(widthOf(frame), to, dpi()),
                   frame.top + 7 + MulDiv(heightOf(frame), to, dpi())};
    // Both DPI words carry the new value.
    SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    pump(window());

    EXPECT_EQ(window().dpi(), to);
    for (HWND window : {main(), client(), splitter(), input(), output(), decodeButton(), copyButton()}) {
        SCOPED_TRACE(testing::PrintToString(className(window)));
        // Every control, the main window included, must carry the new DPI's font height.
        EXPECT_EQ(fontOf(window).lfHeight, figuresFor(to).fontHeight);
    }
    RECT now{};
    GetWindowRect(main(), &now);
    EXPECT_EQ(str(now), str(suggested));
    expectBoxLayout(figuresFor(to));
    // Not split again: each pane keeps its width and takes its share of the change.
    int change = (widthOf(rectIn(splitter(), client())) - figuresFor(to).bar) - (in0 + out0);
    expectSharedFrom(growth0, in0, out0, change);
}

TEST_P(DpiChangeTest, SuggestedRectangleIsRaisedToTheNewMinimum) {
    const int to = GetParam().to;
    RECT frame{};
    GetWindowRect(main(), &frame);
    // 60 by 40 is below any minimum, so the size is expected to grow while the position stays as
    // suggested.
    RECT suggested{frame.left + 3, frame.top + 4, frame.left + 3 + 60, frame.top + 4 + 40};
    SendMessageW(main(), WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
    pump(window());
    SIZE expected = expectedOuterMinimum(figuresFor(to));
    RECT now{};
    GetWindowRect(main(), &now);
    EXPECT_EQ(now.left, suggested.left);
    EXPECT_EQ(now.top, suggested.top);
    EXPECT_EQ(widthOf(now), expected.cx);
    EXPECT_EQ(heightOf(now), expected.cy);
    expectBoxLayout(figuresFor(to));
}

INSTANTIATE_TEST_SUITE_P(Moves, DpiChangeTest, ::testing::ValuesIn(movesFromTheScreenDpi()),
                         [](const auto& info) {
                             // Case names such as from96to144 are built from both DPIs.
                             return "from" + std::to_string(info.param.from) + "to" + std::to_string(info.param.to);
                         });

}  // namespace
}  // namespace vornelix::toolkit::test

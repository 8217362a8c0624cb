// Dragging the splitter bar with the real mouse.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(startInForeground(s));
        const FontMeasure m = measureDefaultFont(systemDpi());
        minimumWidth = m.dluX(20);
        barWidth = sizeOf(screenRect(s.tree.bar)).cx;
        RECT splitter{};
        GetClientRect(s.tree.splitter, &splitter);
        splitterWidth = splitter.right;
        splitterHeight = splitter.bottom;
    }

    RECT input() const { return rectIn(s.tree.input, s.tree.splitter); }
    RECT bar() const { return rectIn(s.tree.bar, s.tree.splitter); }
    RECT output() const { return rectIn(s.tree.output, s.tree.splitter); }
    HWND capture() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(s.child->mainThreadId(), &info);
        return info.hwndCapture;
    }
    POINT toScreen(int x) const {
        POINT p{x, splitterHeight / 2};
        MapWindowPoints(s.tree.splitter, HWND_DESKTOP, &p, 1);
        return p;
    }
    // During a drag of the bar grabbed `offset` pixels right of its left edge: puts the
    // pointer at splitter x and waits until the bar's left edge is at `expected`. The bar
    // is first sent to a place of its own beside `expected`, so seeing it at `expected`
    // afterwards shows that the move to x was handled, even where the bar is not to move.
    ::testing::AssertionResult settleAt(int x, int expected, int offset) {
        const int probe = expected - 20 >= minimumWidth ? expected - 20 : expected + 20;
        for (auto [to, left] : {std::pair{probe + offset, probe}, std::pair{x, expected}}) {
            if (!moveMouseTo(toScreen(to)))
                return ::testing::AssertionFailure()
                       << "the pointer did not stay at splitter x " << to << "; it went: " << pointerHistory();
            if (!waitUntil([&] { return bar().left == left; }, 5s))
                return ::testing::AssertionFailure() << "with the pointer at splitter x " << to << " the bar is at "
                                                     << bar().left << ", expected " << left;
        }
        return ::testing::AssertionSuccess();
    }
    // A splitter x that the pointer can reach: the screen ends at its edges.
    int onScreen(int x) const {
        const int origin = toScreen(0).x;
        return std::max(-origin, std::min(x, GetSystemMetrics(SM_CXVIRTUALSCREEN) - 1 - origin));
    }
    // Where the bar's left edge may go: the panes keep their minimum widths.
    int clampLeft(int left) const {
        return std::max(minimumWidth, std::min(left, splitterWidth - minimumWidth - barWidth));
    }
    // The panes as a finished drag with the bar at `left` leaves them.
    void expectPanesAt(int left) {
        EXPECT_EQ(describe(input()), describe(RECT{0, 0, left, splitterHeight}));
        EXPECT_EQ(describe(bar()), describe(RECT{left, 0, left + barWidth, splitterHeight}));
        EXPECT_EQ(describe(output()), describe(RECT{left + barWidth, 0, splitterWidth, splitterHeight}));
    }

    // A drag of the bar from a point in it to splitter x `to`, through one point halfway;
    // while it runs the panes stay and only the bar moves, drawn in the shadow colour.
    void drag(int grabOffset, int to) {
        const RECT start = bar(), startIn = input(), startOut = output();
        const int grabX = start.left + grabOffset;
        ASSERT_TRUE(moveMouseTo(toScreen(grabX)));
        mouseButton(MOUSEEVENTF_LEFTDOWN);
        ASSERT_TRUE(waitUntil([&] { return capture() == s.tree.bar; }, 5s)) << "the bar took no capture";
        int at = grabX;
        for (int x : {(grabX + to) / 2, to}) {
            x = onScreen(x);
            // A hand moves in many small steps, not in one jump.
            for (; at != x; at += std::max(-40, std::min(40, x - at))) ASSERT_TRUE(moveMouseTo(toScreen(at)));
            EXPECT_TRUE(settleAt(x, clampLeft(start.left + (x - grabX)), grabOffset));
            EXPECT_EQ(describe(input()), describe(startIn)) << "the input box moved during the drag";
            EXPECT_EQ(describe(output()), describe(startOut)) << "the output box moved during the drag";
        }
        expectBarPainted(GetSysColor(COLOR_BTNSHADOW));
        mouseButton(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(waitUntil([&] { return capture() == nullptr; }, 5s));
        syncWith(s.tree);
    }

    void expectBarPainted(COLORREF colour) {
        const POINT centre = centreOf(s.tree.bar);
        COLORREF seen = CLR_INVALID;
        EXPECT_TRUE(waitUntil(
            [&] {
                HDC screen = GetDC(nullptr);
                seen = GetPixel(screen, centre.x, centre.y);
                ReleaseDC(nullptr, screen);
                return seen == colour;
            },
            3s))
            << std::hex << "pixel " << seen << ", expected " << colour;
    }

    Session s;
    int minimumWidth = 0;
    int barWidth = 0;
    int splitterWidth = 0;
    int splitterHeight = 0;
};

TEST_F(Mouse, DraggingTheBarToBothEndsLeavesEachBoxAtItsMinimumWidth) {
    const int grab = barWidth / 2;
    drag(grab, -200);
    expectPanesAt(minimumWidth);
    EXPECT_EQ(sizeOf(input()).cx, minimumWidth);

    // Further left changes nothing.
    drag(grab, -50);
    expectPanesAt(minimumWidth);

    drag(grab, splitterWidth + 200);
    expectPanesAt(splitterWidth - minimumWidth - barWidth);
    EXPECT_EQ(sizeOf(output()).cx, minimumWidth);

    // And back to somewhere in the middle.
    const int middle = splitterWidth / 3;
    drag(grab, middle + grab);
    expectPanesAt(middle);
    EXPECT_TRUE(s.child->running());
}

TEST_F(Mouse, TheRightButtonOnTheBarDoesNothing) {
    const RECT startIn = input(), startBar = bar(), startOut = output();
    const POINT grab = centreOf(s.tree.bar);
    ASSERT_TRUE(moveMouseTo(grab, s.tree.bar));
    mouseButton(MOUSEEVENTF_RIGHTDOWN);
    ASSERT_TRUE(moveMouseTo({grab.x - 60, grab.y}));
    // A left press and release over the input box, queued after the right press and the
    // move: once the box has had the capture and let it go, the GUI thread has handled
    // both. A drag would have moved the bar by then, and would hold the capture itself.
    std::string why;
    ASSERT_TRUE(pressAndReleaseHere(s.tree.input, &why)) << why;
    EXPECT_EQ(describe(bar()), describe(startBar)) << "the bar followed the right button";
    EXPECT_EQ(captureOf(s.child->mainThreadId()), nullptr);
    // Released over the bar again: over a box the box's own context menu would open.
    ASSERT_TRUE(moveMouseTo(grab, s.tree.bar));
    mouseButton(MOUSEEVENTF_RIGHTUP);
    // A left press now starts a drag from the bar's old place, which shows nothing moved.
    ASSERT_TRUE(flushInput(s.tree));
    EXPECT_EQ(describe(input()), describe(startIn));
    EXPECT_EQ(describe(bar()), describe(startBar));
    EXPECT_EQ(describe(output()), describe(startOut));
}

TEST_F(Mouse, ReleasingAnotherButtonEndsTheDrag) {
    const RECT start = bar();
    const int grabX = start.left + barWidth / 2;
    ASSERT_TRUE(moveMouseTo(toScreen(grabX)));
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    ASSERT_TRUE(waitUntil([&] { return capture() == s.tree.bar; }, 5s));
    ASSERT_TRUE(settleAt(grabX - 40, start.left - 40, barWidth / 2));
    mouseButton(MOUSEEVENTF_RIGHTDOWN);
    mouseButton(MOUSEEVENTF_RIGHTUP);
    // The panes take their widths on the release; moves after it drag nothing.
    EXPECT_TRUE(waitUntil([&] { return input().right == start.left - 40; }, 5s));
    ASSERT_TRUE(moveMouseTo(toScreen(grabX - 80)));
    mouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(waitUntil([&] { return capture() == nullptr; }, 5s));
    syncWith(s.tree);
    expectPanesAt(start.left - 40);
}

}  // namespace
}  // namespace vornelix::e2e

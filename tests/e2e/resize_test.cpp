// Sizing the main window from outside with SetWindowPos and the system commands.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

// Where each part of the layout sits at one moment. The splitter and both buttons are read against
// the client container, and the three panes against the splitter, so a pane's rectangle stays the
// same when only the splitter moves; client is the main window's client size.
struct Snapshot {
    RECT splitter, decode, copy, input, bar, output;
    SIZE client;
};

class Resize : public ::testing::Test {
protected:
    // Each test gets its own vornelix; a fatal failure inside SetUp keeps the test body from
    // running when the start fails.
    void SetUp() override { ASSERT_TRUE(startVornelix(s)); }

    // Reads the layout once, without waiting; use settled when the layout may still be moving.
    Snapshot snapshot() const {
        const auto& t = s.tree;
        RECT client{};
        GetClientRect(t.main, &client);
        return {rectIn(t.splitter, t.client), rectIn(t.decode, t.client), rectIn(t.copy, t.client),
                rectIn(t.input, t.splitter),  rectIn(t.bar, t.splitter),  rectIn(t.output, t.splitter),
                sizeOf(client)};
    }

    // Resizes the window by its outer size and waits until the layout has followed:
    // the copy button's bottom edge sits one margin above the client area's bottom.
    Snapshot resizeBy(int dx, int dy) {
        // The change applies to the outer size, so the client changes by the same dx and dy only
        // while the frame stays the same; the tests assert that on the client delta before
        // checking anything else.
        const SIZE outer = sizeOf(screenRect(s.tree.main));
        SetWindowPos(s.tree.main, nullptr, 0, 0, outer.cx + dx, outer.cy + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return settled();
    }

    // Polls for up to 5 s until the layout matches the current client size: copy button one margin
    // above the bottom, splitter one margin from the right, output pane reaching the splitter's
    // right edge. A time-out is a non-fatal failure with the last client size and copy rectangle,
    // and a snapshot is still returned.
    Snapshot settled() {
        const int m = figuresForThisDpi().margin;
        Snapshot now{};
        EXPECT_TRUE(waitUntil(
            [&] {
                now = snapshot();
                return now.copy.bottom == now.client.cy - m && now.splitter.right == now.client.cx - m &&
                       now.output.right == sizeOf(now.splitter).cx;
            },
            5s))
            << "layout did not follow: client " << now.client.cx << "x" << now.client.cy << ", copy "
            << describe(now.copy);
        // Once the check passes, a sent message lets the GUI thread finish what it had queued, and
        // a fresh snapshot is returned so it includes anything laid out meanwhile.
        syncWith(s.tree);
        return snapshot();
    }

    Session s;
};

// Moves a rectangle down by dy, or up for a negative dy, keeping its size; used for the buttons,
// which follow the bottom edge.
static RECT shifted(RECT r, int dy) { return {r.left, r.top + dy, r.right, r.bottom + dy}; }
static int width(const RECT& r) { return r.right - r.left; }
static int height(const RECT& r) { return r.bottom - r.top; }

TEST_F(Resize, TallerOrShorterChangesOnlyTheSplitterHeight) {
    // Each step starts from the previous step's result. Only the splitter's bottom follows dy;
    // both buttons move by dy at their size, and the panes keep their widths and stay as tall as
    // the splitter, e.g. a splitter 300 high with dy -150 gives panes 150 high.
    for (int dy : {100, -150, 37}) {
        SCOPED_TRACE("height change " + std::to_string(dy));
        const Snapshot before = snapshot();
        const Snapshot after = resizeBy(0, dy);
        ASSERT_EQ(after.client.cy - before.client.cy, dy);
        EXPECT_EQ(describe(after.splitter),
                  describe(RECT{before.splitter.left, before.splitter.top, before.splitter.right,
                                before.splitter.bottom + dy}));
        EXPECT_EQ(describe(after.decode), describe(shifted(before.decode, dy)));
        EXPECT_EQ(describe(after.copy), describe(shifted(before.copy, dy)));
        for (auto pane : {&Snapshot::input, &Snapshot::bar, &Snapshot::output}) {
            EXPECT_EQ(width(after.*pane), width(before.*pane));
            EXPECT_EQ(height(after.*pane), height(before.splitter) + dy);
        }
    }
}

TEST_F(Resize, WiderOrNarrowerChangesAllWidthsAlike) {
    // The single-pixel steps at the end make the odd pixel turn over in both directions.
    for (int dx : {101, -60, 1, -1, -1}) {
        SCOPED_TRACE("width change " + std::to_string(dx));
        const Snapshot before = snapshot();
        const Snapshot after = resizeBy(dx, 0);
        ASSERT_EQ(after.client.cx - before.client.cx, dx);
        for (auto item : {&Snapshot::splitter, &Snapshot::decode, &Snapshot::copy}) {
            EXPECT_EQ(width(after.*item), width(before.*item) + dx);
            EXPECT_EQ(height(after.*item), height(before.*item));
            // Tops are unchanged: a width change must not move anything vertically.
            EXPECT_EQ((after.*item).top, (before.*item).top);
        }
        // The two panes share the change; the bar keeps its width.
        EXPECT_EQ(width(after.bar), width(before.bar));
        // The two changes must add up to dx and the panes must end within one pixel, e.g. dx 101
        // on panes of 300 and 300 gives 351 and 350.
        const int dIn = width(after.input) - width(before.input);
        const int dOut = width(after.output) - width(before.output);
        EXPECT_EQ(dIn + dOut, dx);
        EXPECT_LE(std::abs(width(after.input) - width(after.output)), 1)
            << width(after.input) << " and " << width(after.output);
    }
}

TEST_F(Resize, OnePixelStepsGoToOnePaneTheLeftOneOnATie) {
    // Without a drag the panes stay within one pixel: a step of one pixel evens out
    // unequal panes, and of equal panes the left one takes it, growing or shrinking.
    for (int dx : {1, 1, 1, -1, -1, -1, -1}) {
        SCOPED_TRACE("width change " + std::to_string(dx));
        const Snapshot before = snapshot();
        const Snapshot after = resizeBy(dx, 0);
        const int dIn = width(after.input) - width(before.input);
        const int dOut = width(after.output) - width(before.output);
        // Equal before: the whole step lands on the input pane, so +1 on 350/350 gives 351/350 and
        // -1 gives 349/350. Unequal before: the step goes to the pane that brings them level, e.g.
        // 351/350 with -1 gives 350/350.
        if (width(before.input) == width(before.output)) {
            EXPECT_EQ(dIn, dx);
            EXPECT_EQ(dOut, 0);
        } else {
            EXPECT_EQ(width(after.input), width(after.output)) << dIn << " " << dOut;
        }
    }
}

TEST_F(Resize, CannotBeMadeSmallerThanItsContentsNeed) {
    const auto& f = figuresForThisDpi();
    const FontMeasure font = measureDefaultFont(f.dpi);
    const SIZE decode = naturalButtonSize(L"vor-nelix", f.dpi);
    const SIZE copy = naturalButtonSize(L"copy output", f.dpi);
    // Smallest width the splitter allows: two panes of 20 dialog units each with the bar between
    // them.
    const int boxes = 2 * font.dluX(20) + f.bar;
    // Smallest client: two margins around the widest of the splitter and the two natural button
    // widths; in height, two margins, a splitter of 12 dialog units, both natural button heights
    // and the two spacings between splitter, decode and copy.
    const SIZE contents{2 * f.margin + std::max({boxes, static_cast<int>(decode.cx), static_cast<int>(copy.cx)}),
                        2 * f.margin + font.dluY(12) + decode.cy + copy.cy + 2 * f.spacing};
    const Snapshot before = snapshot();
    const SIZE outer = sizeOf(screenRect(s.tree.main));
    // The frame is measured before the shrink as outer minus client, so the expected outer minimum
    // does not depend on border widths.
    const SIZE frame{outer.cx - before.client.cx, outer.cy - before.client.cy};

    // 40 by 40 is below any minimum, so the window has to stop at its minimum, not at the size
    // asked.
    SetWindowPos(s.tree.main, nullptr, 0, 0, 40, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const Snapshot small = settled();
    const SIZE smallOuter = sizeOf(screenRect(s.tree.main));
    EXPECT_EQ(smallOuter.cx, contents.cx + frame.cx);
    EXPECT_EQ(smallOuter.cy, contents.cy + frame.cy);
    EXPECT_EQ(small.client.cx, contents.cx);
    EXPECT_EQ(small.client.cy, contents.cy);
    EXPECT_GE(width(small.input), font.dluX(20));
    EXPECT_GE(width(small.output), font.dluX(20));
    EXPECT_EQ(height(small.splitter), font.dluY(12));
    EXPECT_EQ(height(small.decode), decode.cy);
    EXPECT_EQ(height(small.copy), copy.cy);
}

TEST_F(Resize, MaximisedItFillsTheScreenAndRestoresItsSize) {
    const RECT before = screenRect(s.tree.main);
    // The system commands are posted as the caption buttons would post them; IsZoomed is awaited
    // before the layout is checked.
    PostMessageW(s.tree.main, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(waitUntil([&] { return IsZoomed(s.tree.main) != FALSE; }, 5s));
    const Snapshot zoomed = settled();
    // Maximised, the client must be larger in both directions than the whole window was before.
    EXPECT_GT(zoomed.client.cx, sizeOf(before).cx);
    EXPECT_GT(zoomed.client.cy, sizeOf(before).cy);
    PostMessageW(s.tree.main, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_TRUE(waitUntil([&] { return IsZoomed(s.tree.main) == FALSE; }, 5s));
    settled();
    // Restoring must bring back exactly the earlier screen rectangle, position included.
    EXPECT_EQ(describe(screenRect(s.tree.main)), describe(before));
}

struct OutsideSize {
    const char* name;
    int width96;  // the new outer size, units of 1/96 inch
    int height96;
};

// gtest prints a parameter with this, so failures show the asked size such as 600x380.
void PrintTo(const OutsideSize& size, std::ostream* out) { *out << size.width96 << "x" << size.height96; }

class ResizeFromOutside : public Resize, public ::testing::WithParamInterface<OutsideSize> {};

TEST_P(ResizeFromOutside, IsLaidOutAtOnceWhenNothingElseHappens) {
    // The focus on a button and the pointer away from the window: no caret blinks and
    // no mouse message comes, so only the change of size itself can get it laid out.
    // Shrinking invalidates nothing, so no paint comes either.
    ASSERT_TRUE(bringToForeground(s.tree.main));
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    ASSERT_TRUE(waitForFocus(s.tree, s.tree.decode));
    const RECT frame = screenRect(s.tree.main);
    ASSERT_TRUE(moveMouseTo({frame.right + 40, frame.bottom + 40}));
    syncWith(s.tree);

    const auto& f = figuresForThisDpi();
    // The sizes scale from 96 DPI, e.g. 600 at 144 DPI gives MulDiv(600, 144, 96) = 900.
    const int width = MulDiv(GetParam().width96, f.dpi, 96);
    const int height = MulDiv(GetParam().height96, f.dpi, 96);
    // Used only to report how long the wait lasted.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(SetWindowPos(s.tree.main, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
    Snapshot now{};
    // Only 100 ms is given, so the layout must come from the size change itself. Besides the copy
    // button's corner, decode must end above copy, so a stale layout whose buttons overlap does
    // not pass.
    const bool laidOut = waitUntil(
        [&] {
            now = snapshot();
            return now.copy.bottom == now.client.cy - f.margin && now.copy.right == now.client.cx - f.margin &&
                   now.decode.bottom < now.copy.top && now.splitter.right == now.client.cx - f.margin;
        },
        100ms, 1ms);
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_TRUE(laidOut) << "after " << waited << " ms: client " << now.client.cx << "x" << now.client.cy
                         << ", splitter " << describe(now.splitter) << ", decode " << describe(now.decode)
                         << ", copy " << describe(now.copy);
    // The outer size must be exactly as asked, so no minimum clamped it and the check above ran at
    // that size.
    const SIZE outer = sizeOf(screenRect(s.tree.main));
    EXPECT_EQ(outer.cx, width);
    EXPECT_EQ(outer.cy, height);
}

// The name field becomes the instance's suffix, e.g.
// Sizes/ResizeFromOutside.IsLaidOutAtOnceWhenNothingElseHappens/smaller.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeFromOutside,
                         ::testing::Values(OutsideSize{"smaller", 600, 380}, OutsideSize{"shorter", 800, 380},
                                           OutsideSize{"narrower", 600, 500}),
                         [](const ::testing::TestParamInfo<OutsideSize>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::e2e

// Tests that need the window frame drawn: run by framed.sh inside a Wine virtual
// desktop (explorer /desktop), where Wine draws and sizes frames itself. Disabled in
// every other run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

// A corner of the desktop where no window of ours appears (they open at its top left).
POINT parkingSpot() { return {GetSystemMetrics(SM_CXSCREEN) - 8, GetSystemMetrics(SM_CYSCREEN) - 8}; }

// X starts the pointer at the centre of its screen, where the main window opens, and a
// window shown under the pointer is told by X where the pointer is: a late report of
// that would undo the first move of a test. So the pointer goes into the parking spot
// first, and stays there long enough for Wine to have asked X.
::testing::AssertionResult parkPointer() {
    const POINT spot = parkingSpot();
    if (moveMouseTo(spot, GetDesktopWindow(), 300ms)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the pointer did not stay in the desktop at " << spot.x << "," << spot.y
                                         << "; it went: " << pointerHistory();
}

class DISABLED_Framed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("VORNELIX_FRAMED"), nullptr) << "run by tests/e2e/framed.sh only";
        ASSERT_TRUE(parkPointer());
        ASSERT_TRUE(startInForeground(s));
    }
    Session s;
};

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The picture a user sees after decoding a line; framed.sh takes it once the driver says so.
TEST_F(DISABLED_Framed, Screenshot) {
    const char* shot = std::getenv("VORNELIX_SHOT");
    ASSERT_NE(shot, nullptr);
    const std::wstring base = sourceFilePath(shot);
    ASSERT_TRUE(setEditText(s.tree.input, L"caf%C3%A9+cr%C3%A8me+br%C3%BBl%C3%A9e%3A+100%25+%F0%9F%98%80\r\n"
                                          L"%4a%2b%%41+plus%2Bsign+line%0D%0Atwo"));
    ASSERT_TRUE(pressWithMouse(s.tree, s.tree.decode));
    ASSERT_TRUE(moveMouseTo(centreOf(s.tree.input), s.tree.input)) << pointerHistory();
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    mouseButton(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(waitForFocus(s.tree, s.tree.input));
    // Away from the window: no button shows the pointer over it.
    ASSERT_TRUE(parkPointer());
    syncWith(s.tree);
    Sleep(300);  // for the picture only: the caret's blink and the last repaint
    UniqueHandle ready(CreateFileW((base + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ready.reset();
    EXPECT_TRUE(waitUntil([&] { return exists(base + L".png"); }, 60s)) << "no screenshot taken";
    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(15s), std::optional<DWORD>(0));
}

TEST_F(DISABLED_Framed, DraggingTheFrameStopsAtTheContentsMinimumSize) {
    const auto& f = figuresForThisDpi();
    const FontMeasure font = measureDefaultFont(f.dpi);
    const SIZE decode = naturalButtonSize(L"vor-nelix", f.dpi);
    const SIZE copy = naturalButtonSize(L"copy output", f.dpi);
    const SIZE contents{
        2 * f.margin + std::max({2 * font.dluX(20) + f.bar, static_cast<int>(decode.cx), static_cast<int>(copy.cx)}),
        2 * f.margin + font.dluY(12) + decode.cy + copy.cy + 2 * f.spacing};
    RECT client{};
    GetClientRect(s.tree.main, &client);
    const RECT outer = screenRect(s.tree.main);
    const SIZE frame{sizeOf(outer).cx - client.right, sizeOf(outer).cy - client.bottom};
    const SIZE smallest{contents.cx + frame.cx, contents.cy + frame.cy};
    auto hasSize = [&](SIZE expected) {
        const SIZE now = sizeOf(screenRect(s.tree.main));
        return now.cx == expected.cx && now.cy == expected.cy;
    };

    // A drag of the bottom-right corner with the real mouse, by way of the point halfway;
    // Wine runs the sizing loop, which sizes the window as the pointer moves. Each move
    // counts once the window has the size it asks for, so the release comes after the
    // loop has taken the last move.
    auto dragCorner = [&](POINT to, SIZE expected) {
        const RECT r = screenRect(s.tree.main);
        const POINT corner{r.right - 2, r.bottom - 2};
        ASSERT_EQ(sendWithTimeout(s.tree.main, WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)),
                  std::optional<LRESULT>(HTBOTTOMRIGHT));
        ASSERT_TRUE(moveMouseTo(corner, s.tree.main)) << pointerHistory();
        mouseButton(MOUSEEVENTF_LEFTDOWN);
        // The system's sizing loop holds the capture on the window while it runs.
        const DWORD thread = s.child->mainThreadId();
        ASSERT_TRUE(waitUntil([&] { return captureOf(thread) == s.tree.main; }, 5s))
            << "no sizing loop; pointer: " << pointerHistory();
        // Halfway the corner follows the pointer, down to the smallest size.
        const POINT half{(corner.x + to.x) / 2, (corner.y + to.y) / 2};
        const SIZE halfSize{std::max(smallest.cx, sizeOf(r).cx + half.x - corner.x),
                            std::max(smallest.cy, sizeOf(r).cy + half.y - corner.y)};
        EXPECT_TRUE(moveInSizingLoop(half, [&] { return hasSize(halfSize); }))
            << "halfway: outer " << describe(screenRect(s.tree.main)) << ", expected " << halfSize.cx << "x"
            << halfSize.cy << "; pointer: " << pointerHistory();
        EXPECT_TRUE(moveInSizingLoop(to, [&] { return hasSize(expected); }))
            << "at the end of the drag: outer " << describe(screenRect(s.tree.main)) << ", expected " << expected.cx
            << "x" << expected.cy << "; pointer: " << pointerHistory();
        mouseButton(MOUSEEVENTF_LEFTUP);
        ASSERT_TRUE(waitUntil([&] { return captureOf(thread) == nullptr; }, 5s)) << "the sizing loop goes on";
        syncWith(s.tree);
    };

    dragCorner({outer.left + 20, outer.top + 20}, smallest);
    EXPECT_TRUE(waitUntil([&] { return hasSize(smallest); }, 5s))
        << "outer " << describe(screenRect(s.tree.main)) << ", expected " << smallest.cx << "x" << smallest.cy;

    // Bigger again: the window follows the pointer, and the layout follows the window.
    const RECT small = screenRect(s.tree.main);
    const SIZE bigger{sizeOf(small).cx + 150, sizeOf(small).cy + 120};
    dragCorner({small.right - 2 + 150, small.bottom - 2 + 120}, bigger);
    EXPECT_TRUE(waitUntil([&] { return hasSize(bigger); }, 5s)) << describe(screenRect(s.tree.main));
    GetClientRect(s.tree.main, &client);
    EXPECT_TRUE(waitUntil(
        [&] { return rectIn(s.tree.copy, s.tree.client).bottom == client.bottom - f.margin; }, 5s));
    PostMessageW(s.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(s.child->waitForExit(15s), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace vornelix::e2e

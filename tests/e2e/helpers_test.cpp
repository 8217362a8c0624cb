// The driver's own helpers, tried on a small window program of ours whose behaviour is known.
#include <gtest/gtest.h>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

std::wstring fixturePath() { return sourceFilePath(VORNELIX_FIXTURE_PATH); }

struct Fixture {
    std::unique_ptr<Child> child;
    MainWindowTree tree;  // main, and the button in `decode`, the edit box in `input`
};

::testing::AssertionResult startFixture(Fixture& f) {
    std::string error;
    f.child = Child::start(fixturePath(), L"", error);
    if (!f.child) return ::testing::AssertionFailure() << error;
    // Waits up to 20 s for a top-level window of the fixture's class in the started process.
    f.tree.main = waitForTopLevel(f.child->pid(), L"e2e.Fixture", 20s);
    if (!f.tree.main) return ::testing::AssertionFailure() << "no fixture window";
    // 100 and 101 are the control IDs fixture_window.cpp gives its edit box and its button.
    f.tree.input = GetDlgItem(f.tree.main, 100);
    f.tree.decode = GetDlgItem(f.tree.main, 101);
    // SendInput reaches only the foreground window, so every test that types or clicks needs this
    // first.
    if (!bringToForeground(f.tree.main)) return ::testing::AssertionFailure() << "not in the foreground";
    return ::testing::AssertionSuccess();
}

TEST(Helpers, PressTypeReadStandardErrorAndExitStatus) {
    Fixture f;
    ASSERT_TRUE(startFixture(f));
    // The press is followed to its end, so its output is written; the driver's reader
    // thread may take a moment to pass it on.
    auto errorOutputIs = [&](const std::string& expected) {
        return f.child->waitForErrorOutput([&](const std::string& text) { return text == expected; }, 5s);
    };
    ASSERT_TRUE(pressWithMouse(f.tree, f.tree.decode));
    EXPECT_TRUE(errorOutputIs("pressed 1\n")) << f.child->errorOutput();
    ASSERT_TRUE(pressWithSpace(f.tree, f.tree.decode));
    EXPECT_TRUE(errorOutputIs("pressed 1\npressed 2\n")) << f.child->errorOutput();

    tapKey(VK_TAB);
    ASSERT_TRUE(waitForFocus(f.tree, f.tree.input));
    // Four UTF-16 units, a surrogate pair between two plain letters, so both halves of the pair
    // must arrive in order.
    const std::wstring typed = L"a\xD83D\xDE00z";
    typeText(typed);
    EXPECT_TRUE(waitUntil([&] { return editText(f.tree.input) == typed; }, 5s)) << unitsOf(editText(f.tree.input));

    PostMessageW(f.tree.main, WM_CLOSE, 0, 0);
    EXPECT_EQ(f.child->waitForExit(10s), std::optional<DWORD>(2));
    // Called after the exit, so it waits for the pipe to drain and sees both lines in full.
    EXPECT_EQ(f.child->allErrorOutput(), "pressed 1\npressed 2\n");
}

TEST(Helpers, EndsTheProgramItStartedWhenATestStopsMidway) {
    HANDLE copy = nullptr;
    {
        Fixture f;
        ASSERT_TRUE(startFixture(f));
        // The copy outlives the Child object, so it can still be waited on after the destructor
        // has run.
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), f.child->process(), GetCurrentProcess(), &copy, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        // Still running while the Child object exists: zero wait gives a timeout.
        EXPECT_EQ(WaitForSingleObject(copy, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    }
    UniqueHandle owned(copy);
    // Signalled within 5 s only if leaving the scope ended the process; `owned` closes the copy
    // even when this fails.
    EXPECT_EQ(WaitForSingleObject(copy, 5000), WAIT_OBJECT_0);
}

TEST(Helpers, PointerLandsOnTheExactPixel) {
    const POINT points[] = {{0, 0}, {1, 1}, {63, 158}, {64, 158}, {333, 777}, {1279, 799}};
    for (POINT p : points) {
        POINT now{};
        // The comma operator calls GetCursorPos before now.x is read, and the << chain is
        // evaluated left to right, so now.y is read after that call too.
        EXPECT_TRUE(moveMouseTo(p)) << p.x << "," << p.y << " went to " << (GetCursorPos(&now), now.x) << ","
                                    << now.y;
    }
}

}  // namespace
}  // namespace vornelix::e2e

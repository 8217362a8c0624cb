// Building that fails part-way: each window of the program refused in turn by a
// CBT hook, with freed objects guarded, and what is left, shown and written then.
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "guarded_heap.h"
#include "helpers.h"
#include "toolkit/run.h"

namespace vornelix::toolkit::test {
namespace {

// The touch after delete is the point of this test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
TEST(GuardedHeapTest, TouchOfAFreedBlockIsCounted) {
    // Allocations on this thread come from the guarded pages only while this object lives, so the
    // int made on the next line is the one block it counts.
    GuardedHeap heap;
    auto* value = new int(41);
    EXPECT_EQ(heap.guardedAllocations(), 1);
    *value += 1;
    EXPECT_TRUE(heap.touchesOfFreedBlocks().empty());
    // Reading through a volatile pointer keeps the read at the next check from being folded away
    // after the delete.
    volatile int* dangling = value;
    // The delete makes the block's pages no-access; the read below faults, onFault records the
    // address and opens the page again, and the old value is still there because release clears
    // nothing.
    delete value;
    EXPECT_EQ(*dangling, 42);  // opened again after the fault, as it was
    EXPECT_EQ(heap.touchesOfFreedBlocks().size(), 1u);
}
#pragma GCC diagnostic pop

// Refuses the creation of the n-th window of one class on this thread (HCBT_CREATEWND
// answered with 1) and watches the windows made meanwhile and the main window's end.
class WindowRefusal {
public:
    // active_ is set before hooking so the callback can find this object from its first call; the
    // hook covers only the current thread, and one WindowRefusal can be active at a time.
    WindowRefusal(std::wstring className, int nth) : className_(std::move(className)), nth_(nth) {
        active_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &WindowRefusal::onCbt, nullptr, GetCurrentThreadId());
    }
    ~WindowRefusal() {
        UnhookWindowsHookEx(hook_);
        active_ = nullptr;
    }
    WindowRefusal(const WindowRefusal&) = delete;
    WindowRefusal& operator=(const WindowRefusal&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    bool refused() const { return refused_; }
    const std::vector<HWND>& created() const { return created_; }
    int mainWindowsDestroyed() const { return mainDestroyed_; }
    bool mainVisibleAtItsEnd() const { return mainVisible_; }

private:
    // For each window created, counts those of the watched class and refuses the nth by returning
    // 1. With nth 2 and class Edit, the first Edit is recorded in created_ and the second is
    // refused; any later Edit is allowed because seen_ has passed nth.
    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
        WindowRefusal* self = active_;
        auto window = reinterpret_cast<HWND>(wParam);
        if (self && code == HCBT_CREATEWND) {
            std::wstring name = className(window);
            // seen_ is increased only for the watched class because the comparison runs first; the
            // refused window never enters created_.
            if (name == self->className_ && ++self->seen_ == self->nth_) {
                self->refused_ = true;
                return 1;
            }
            // The clipboard window belongs to the process, not to this window.
            if (name != L"vornelix.Clipboard") self->created_.push_back(window);
        } else if (self && code == HCBT_DESTROYWND && className(window) == L"vornelix.MainWindow") {
            ++self->mainDestroyed_;
            // ORed so that a main window seen visible at any of its destroys stays reported as
            // visible.
            self->mainVisible_ = self->mainVisible_ || IsWindowVisible(window);
            // HCBT_DESTROYWND arrives before the window is destroyed, so these commands reach it
            // and its client while they still exist.
            announceEveryIdentifier(window);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    // Whatever names a control by its identifier while the window goes (a
    // notification, a command) must find a live object or none.
    static void announceEveryIdentifier(HWND main) {
        // The client may be missing when it was refused or never made; null targets are skipped
        // below.
        HWND client = FindWindowExW(main, nullptr, L"vornelix.Client", nullptr);
        // Sends each identifier from 100 to 131 to the main window and to its client.
        for (int id = 100; id < 132; ++id) {
            for (HWND to : {main, client}) {
                if (to) SendMessageW(to, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), 0);
            }
        }
    }

    // A hook procedure receives no pointer of its own, so the callback reaches the instance
    // through this static.
    static inline WindowRefusal* active_ = nullptr;
    HHOOK hook_ = nullptr;
    std::wstring className_;
    int nth_;
    // Windows of the watched class created so far, counted from 1.
    int seen_ = 0;
    bool refused_ = false;
    std::vector<HWND> created_;
    int mainDestroyed_ = 0;
    bool mainVisible_ = false;
};

// What the C runtime and the process's standard error handle receive while it lives.
class StandardErrorCapture {
public:
    // Redirects both the process's standard error handle and the C runtime's descriptor 2 into one
    // pipe with a 1 MiB buffer. stderr is flushed first so output written earlier does not land in
    // the pipe. The write handle is duplicated because _open_osfhandle hands its handle to the new
    // descriptor and _close closes it, while write_ stays owned here; after _dup2, descriptor 2
    // holds its own copy.
    StandardErrorCapture() {
        CreatePipe(&read_, &write_, nullptr, 1 << 20);
        previousHandle_ = GetStdHandle(STD_ERROR_HANDLE);
        SetStdHandle(STD_ERROR_HANDLE, write_);
        std::fflush(stderr);
        previousFd_ = _dup(2);
        HANDLE forFd = nullptr;
        DuplicateHandle(GetCurrentProcess(), write_, GetCurrentProcess(), &forFd, 0, FALSE, DUPLICATE_SAME_ACCESS);
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(forFd), _O_WRONLY | _O_BINARY);
        _dup2(fd, 2);
        _close(fd);
    }
    ~StandardErrorCapture() {
        finish();
        CloseHandle(read_);
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    // Only the first call restores descriptor 2 and the standard handle and reads the pipe; later
    // calls return the stored text. Restoring descriptor 2 closes its copy of the write end, and
    // closing write_ then leaves no writer, so the read loop ends once the pipe is empty.
    std::string finish() {
        if (write_) {
            std::fflush(stderr);
            _dup2(previousFd_, 2);
            _close(previousFd_);
            SetStdHandle(STD_ERROR_HANDLE, previousHandle_);
            CloseHandle(write_);
            write_ = nullptr;
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(read_, buffer, sizeof buffer, &got, nullptr) && got > 0) text_.append(buffer, got);
        }
        return text_;
    }

private:
    HANDLE read_ = nullptr;
    HANDLE write_ = nullptr;
    HANDLE previousHandle_ = nullptr;
    int previousFd_ = -1;
    std::string text_;
};

// One case: the test's name, the class of the window to refuse, and which creation of that class
// is refused.
struct Refused {
    const char* name;
    const wchar_t* className;
    int nth;
};

// Lets gtest print a case by its name.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusedWindowTest : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedWindowTest, BuildingStopsAndNoFreedObjectIsReached) {
    // The program's description; the handlers only count.
    auto inTE = std::make_shared<TextEditSlot>();
    auto outTE = std::make_shared<TextEditSlot>();
    int presses = 0;
    MainWindowDesc desc{
        .title = "vornelix",
        .size = {800, 500},
        .layout = VBoxDesc{},
        .children = {
            SplitterDesc{.children = {TextEditDesc{.slot = inTE}, TextEditDesc{.slot = outTE, .readOnly = true}}},
            PushButtonDesc{.label = "vor-nelix", .onPress = [&presses] { ++presses; }},
            PushButtonDesc{.label = "copy output", .onPress = [&presses] { ++presses; }},
        },
    };

    // The capture and the hook are set up before the heap, and the heap lives only around run, so
    // guarded allocations and touches of freed blocks cover just the build and its teardown.
    StandardErrorCapture standardError;
    WindowRefusal refusal(GetParam().className, GetParam().nth);
    ASSERT_TRUE(refusal.hooked());
    RunResult result;
    std::vector<std::uintptr_t> touches;
    {
        GuardedHeap heap;
        result = run(std::move(desc));
        ASSERT_GT(heap.guardedAllocations(), 0);
        // Read while the heap still lives; the list holds only touches since it was made.
        touches = heap.touchesOfFreedBlocks();
    }
    // Taken after the heap is gone, so anything written during teardown is included.
    std::string written = standardError.finish();

    ASSERT_TRUE(refusal.refused()) << "no such window was made";
    EXPECT_EQ(touches.size(), 0u) << "freed memory reached, first at 0x" << std::hex
                                  << (touches.empty() ? 0 : touches.front());
    ASSERT_TRUE(result.error) << "the run call reported no failure";
    EXPECT_EQ(result.code, 0);
    EXPECT_FALSE(result.error->message.empty());
    EXPECT_EQ(presses, 0);
    // Nothing was shown, and nothing of the window is left.
    EXPECT_FALSE(refusal.mainVisibleAtItsEnd());
    // Every window the hook saw created must have been destroyed by the time run returns.
    for (HWND window : refusal.created()) {
        EXPECT_FALSE(IsWindow(window)) << "left: " << testing::PrintToString(className(window));
    }
    // When the main window itself is refused it never exists, so there is no destroy to count.
    if (std::wstring(GetParam().className) != L"vornelix.MainWindow") {
        EXPECT_EQ(refusal.mainWindowsDestroyed(), 1);
    }
    EXPECT_EQ(written, "");
}

INSTANTIATE_TEST_SUITE_P(
    EachWindow, RefusedWindowTest,
    ::testing::Values(Refused{"mainWindow", L"vornelix.MainWindow", 1}, Refused{"client", L"vornelix.Client", 1},
                      Refused{"toolBar", L"ToolbarWindow32", 1}, Refused{"statusBar", L"msctls_statusbar32", 1},
                      Refused{"splitter", L"vornelix.Splitter", 1}, Refused{"inputBox", L"Edit", 1},
                      Refused{"outputBox", L"Edit", 2}, Refused{"splitterBar", L"vornelix.SplitterBar", 1},
                      Refused{"decodeButton", L"Button", 1}, Refused{"copyButton", L"Button", 2}),
    [](const ::testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::toolkit::test

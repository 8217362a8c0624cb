// The first-window set-up: its Windows calls, their order and arguments, and what
// the run call does when one of them fails. The set-up is done once per process, so
// these tests run in processes of their own (see CMakeLists.txt), before anything
// else has made a window there.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "helpers.h"
#include "toolkit/first_window.h"
#include "toolkit/run.h"

namespace vornelix::toolkit::test {
namespace {

std::string narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

// Stands in for Windows in the set-up: writes each call down and hands it on to
// Windows, except the call it is told to fail (the first whose entry starts with
// `failing`). A CBT hook adds the windows the thread creates meanwhile.
class SetUpSpy final : public FirstWindowApi {
public:
    explicit SetUpSpy(std::string failing = {}) : failing_(std::move(failing)) {
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, onCbt, nullptr, GetCurrentThreadId());
    }
    ~SetUpSpy() override {
        if (hook_) UnhookWindowsHookEx(hook_);
        current_ = nullptr;
    }
    SetUpSpy(const SetUpSpy&) = delete;
    SetUpSpy& operator=(const SetUpSpy&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    std::vector<std::string> calls;

    // The calls up to the first creation of a main window (all when there is none).
    std::vector<std::string> beforeMainWindow() const {
        std::vector<std::string> before;
        for (const auto& call : calls) {
            if (call == "create vornelix.MainWindow") break;
            before.push_back(call);
        }
        return before;
    }

    BOOL initCommonControls(const INITCOMMONCONTROLSEX& controls) override {
        char text[64];
        std::snprintf(text, sizeof text, "InitCommonControlsEx %lu 0x%lX", static_cast<unsigned long>(controls.dwSize),
                      static_cast<unsigned long>(controls.dwICC));
        if (fails(text)) return FALSE;
        realFirstWindowApi().initCommonControls(controls);
        // Its result is not looked at: a refusal changes nothing.
        return FALSE;
    }
    HWND createClipboardWindow() override {
        if (fails("clipboard window")) return nullptr;
        return realFirstWindowApi().createClipboardWindow();
    }
    ATOM registerClass(const WNDCLASSEXW& windowClass) override {
        if (fails("RegisterClassEx " + narrow(windowClass.lpszClassName))) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        return realFirstWindowApi().registerClass(windowClass);
    }
    HFONT defaultFont(int dpi) override {
        if (fails("default font " + std::to_string(dpi))) return nullptr;
        return realFirstWindowApi().defaultFont(dpi);
    }

private:
    bool fails(std::string call) {
        calls.push_back(call);
        return !failing_.empty() && call.starts_with(failing_);
    }

    static LRESULT CALLBACK onCbt(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND && current_) {
            wchar_t name[128] = {};
            GetClassNameW(reinterpret_cast<HWND>(wParam), name, 128);
            current_->calls.push_back("create " + narrow(name));
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline SetUpSpy* current_ = nullptr;
    std::string failing_;
    HHOOK hook_ = nullptr;
};

MainWindowDesc description(const TextEditHandle& slot, std::string title) {
    return MainWindowDesc{
        .title = std::move(title),
        .size = {400, 300},
        .layout = VBoxDesc{},
        .children = {
            SplitterDesc{.children = {TextEditDesc{.slot = slot}, TextEditDesc{}}},
            PushButtonDesc{.label = "press", .onPress = [] {}},
        },
    };
}

std::vector<HWND> visibleWindowsOfThisThread() {
    std::vector<HWND> visible;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM found) -> BOOL {
            if (IsWindowVisible(window)) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&visible));
    return visible;
}

bool processIsSetUp() {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(GetModuleHandleW(nullptr), mainWindowClass, &info) != FALSE;
}

TEST(FirstWindowSetUp, RunsOnceBeforeTheMainWindowInItsOrder) {
    ASSERT_FALSE(processIsSetUp()) << "a window was made in this process before: run this suite on its own";
    SetUpSpy spy;
    ASSERT_TRUE(spy.hooked());
    auto slot = std::make_shared<TextEditSlot>();
    BuildResult first = buildWindow(description(slot, "first"), spy);
    ASSERT_FALSE(first.error) << first.error->message;
    const std::vector<std::string> expected = {
        "InitCommonControlsEx 8 0x802B",
        "clipboard window",
        "create vornelix.Clipboard",
        "RegisterClassEx vornelix.MainWindow",
        "RegisterClassEx vornelix.Client",
        "RegisterClassEx vornelix.Splitter",
        "RegisterClassEx vornelix.SplitterBar",
        "default font " + std::to_string(environmentDpi()),
    };
    EXPECT_EQ(spy.beforeMainWindow(), expected);
    EXPECT_NE(spy.beforeMainWindow().size(), spy.calls.size()) << "no main window was created";

    // Once per process: the next window does none of it.
    spy.calls.clear();
    BuildResult second = buildWindow(description(slot, "second"), spy);
    ASSERT_FALSE(second.error) << second.error->message;
    EXPECT_EQ(spy.beforeMainWindow(), std::vector<std::string>{});
    EXPECT_NE(spy.calls.size(), 0u) << "no main window was created";
}

struct SetUpFailure {
    const char* name;
    const char* failing;  // the call that fails, as the spy writes it down
    const char* message;  // the error the run call hands back
};

void PrintTo(const SetUpFailure& failure, std::ostream* out) { *out << failure.failing; }

class FirstWindowFailure : public ::testing::TestWithParam<SetUpFailure> {};

// Should a window be built after all, the loop ends at once instead of waiting.
BOOL WINAPI noMessage(LPMSG, HWND, UINT, UINT) { return -1; }

TEST_P(FirstWindowFailure, RunCallReportsItAndShowsNothing) {
    // Each failure leaves the set-up undone, so the cases do not depend on each other.
    SetUpSpy spy(GetParam().failing);
    ASSERT_TRUE(spy.hooked());
    auto slot = std::make_shared<TextEditSlot>();
    RunResult result = run(description(slot, "never shown"), RunSystem{.setUp = &spy, .getMessage = noMessage});
    if (HWND built = FindWindowW(mainWindowClass, L"never shown")) DestroyWindow(built);
    ASSERT_FALSE(spy.calls.empty()) << "the set-up was done before in this process: run this suite on its own";
    EXPECT_EQ(result.code, 0);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->message, GetParam().message);
    // The set-up stops at the failed call: nothing after it, no main window.
    ASSERT_FALSE(spy.calls.empty());
    EXPECT_TRUE(spy.calls.back().starts_with(GetParam().failing)) << "last call: " << spy.calls.back();
    EXPECT_EQ(spy.calls.front(), "InitCommonControlsEx 8 0x802B");
    EXPECT_EQ(std::count(spy.calls.begin(), spy.calls.end(), "create vornelix.MainWindow"), 0);
    EXPECT_EQ(slot->edit, nullptr);
    EXPECT_EQ(visibleWindowsOfThisThread(), std::vector<HWND>{});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FirstWindowFailure,
    ::testing::Values(
        SetUpFailure{"clipboardWindow", "clipboard window", "the clipboard window cannot be made"},
        SetUpFailure{"mainWindowClass", "RegisterClassEx vornelix.MainWindow", "RegisterClassEx failed: Error 8"},
        SetUpFailure{"clientClass", "RegisterClassEx vornelix.Client", "RegisterClassEx failed: Error 8"},
        SetUpFailure{"splitterClass", "RegisterClassEx vornelix.Splitter", "RegisterClassEx failed: Error 8"},
        SetUpFailure{"barClass", "RegisterClassEx vornelix.SplitterBar", "RegisterClassEx failed: Error 8"},
        SetUpFailure{"font", "default font", "CreateFontIndirect failed"}),
    [](const ::testing::TestParamInfo<SetUpFailure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::toolkit::test

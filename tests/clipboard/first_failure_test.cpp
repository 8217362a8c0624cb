// The first clipboard failure of a process, with the clipboard open: Windows itself
// behind the seam, one step made to fail. Every other program waits for the
// clipboard while it is open, so it must be closed at once, the stack's text made
// only afterwards, and what that text costs must not stay in memory. Each case runs
// in a process of its own (see CMakeLists.txt): only the first failure pays for
// whatever is set up once.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <regex>
#include <string>

#include "toolkit/clipboard.h"

namespace vornelix::toolkit {
namespace {

using Clock = std::chrono::steady_clock;

enum class Step { alloc, lock, setData };

class FailingClipboardApi final : public ClipboardApi {
public:
    explicit FailingClipboardApi(Step failing) : failing_(failing) {}

    Clock::time_point failedAt{}, closedAt{};
    HWND openAtFailure = nullptr;  // the clipboard's owner when the step failed
    int freed = 0;

    BOOL openClipboard(HWND window) override { return real_.openClipboard(window); }
    BOOL closeClipboard() override {
        closedAt = Clock::now();
        return real_.closeClipboard();
    }
    HGLOBAL globalAlloc(UINT flags, SIZE_T bytes) override {
        return failing_ == Step::alloc ? fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY) : real_.globalAlloc(flags, bytes);
    }
    void* globalLock(HGLOBAL block) override {
        return failing_ == Step::lock ? fail<void*>(ERROR_INVALID_HANDLE) : real_.globalLock(block);
    }
    BOOL globalUnlock(HGLOBAL block) override { return real_.globalUnlock(block); }
    HGLOBAL globalFree(HGLOBAL block) override {
        ++freed;
        return real_.globalFree(block);
    }
    HANDLE setClipboardData(UINT format, HANDLE data) override {
        return failing_ == Step::setData ? fail<HANDLE>(ERROR_CLIPBOARD_NOT_OPEN)
                                         : real_.setClipboardData(format, data);
    }
    DWORD getLastError() override { return real_.getLastError(); }

private:
    template <class T>
    T fail(DWORD code) {
        openAtFailure = GetOpenClipboardWindow();
        SetLastError(code);
        failedAt = Clock::now();
        return nullptr;
    }

    Step failing_;
    ClipboardApi& real_ = realClipboardApi();
};

SIZE_T residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    EXPECT_TRUE(GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
    return counters.WorkingSetSize;
}

struct FailureCase {
    const char* name;
    Step failing;
    const char* message;
    int freed;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name << " fails: \"" << c.message << "\", " << c.freed << " block" << (c.freed == 1 ? "" : "s")
         << " freed";
}

class FirstFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FirstFailure, ClosesTheClipboardAtOnceAndKeepsNoMemory) {
    const FailureCase& c = GetParam();
    const HWND window = createClipboardWindow();
    ASSERT_NE(window, nullptr);
    FailingClipboardApi api(c.failing);

    const SIZE_T before = residentBytes();
    const auto error = putTextOnClipboard(window, "decoded text", api);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr) << "the clipboard stays open";
    const std::string text = error->text();
    const SIZE_T after = residentBytes();

    ASSERT_NE(api.failedAt, Clock::time_point{});
    ASSERT_NE(api.closedAt, Clock::time_point{});
    EXPECT_EQ(api.openAtFailure, window) << "the step did not fail with the clipboard open";
    const auto held = std::chrono::duration<double, std::milli>(api.closedAt - api.failedAt).count();
    EXPECT_LE(held, 50.0) << "ms from the failing call to CloseClipboard";
    const double grown = (static_cast<double>(after) - static_cast<double>(before)) / (1024.0 * 1024.0);
    EXPECT_LE(grown, 10.0) << "MB of resident memory kept: " << before << " bytes before, " << after << " after";
    EXPECT_EQ(api.freed, c.freed);

    // The layout of the text is unchanged, and the frames were those of the failure.
    EXPECT_EQ(error->message, c.message);
    const std::string head = std::string(c.message) + "\n\nStack:\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_TRUE(std::regex_match(text.substr(head.size()), std::regex("(#\\d+ [^\n]+\n)+"))) << text;
    EXPECT_NE(text.find(" vornelix::toolkit::putTextOnClipboard"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Steps, FirstFailure,
                         ::testing::Values(FailureCase{"alloc", Step::alloc, "GlobalAlloc: Error 8", 0},
                                           FailureCase{"lock", Step::lock, "GlobalLock(): Error 6", 1},
                                           FailureCase{"setData", Step::setData, "SetClipboardData: Error 1418", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vornelix::toolkit

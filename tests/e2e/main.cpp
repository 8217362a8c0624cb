// The driver's entry: per-monitor DPI aware like vornelix itself, so the coordinates it
// reads and sends are physical pixels; --vornelix=PATH names another exe to drive.
// A watchdog turns a test that hangs into a failure that says where it hung.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Beyond any test's own bounded waits: a test still running then waits on something
// that has no bound of ours (a call into Wine that never returns).
constexpr auto warnAfter = 30s;
constexpr auto endAfter = 100s;

// What the watchdog's thread looks at; never freed, as that thread runs until the process ends.
struct Watched {
    std::mutex mutex;
    std::string name;
    Clock::time_point started;
    bool warned = false;
};

void report(const Watched& w, const char* what, Clock::duration ran) {
    using namespace vornelix::e2e;
    std::fprintf(stderr, "watchdog: %s %s %lld s; doing: %s; programs running: %s; pointer: %s\n", w.name.c_str(), what,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(ran).count()),
                 currentStep().c_str(), describeLiveChildren().c_str(), pointerHistory().c_str());
    std::fflush(stderr);
}

void endChildren() {
    for (DWORD pid : vornelix::e2e::liveChildPids()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (!process) continue;
        TerminateProcess(process, 0xDEAD);
        CloseHandle(process);
    }
}

void watch(Watched& w) {
    for (;;) {
        std::this_thread::sleep_for(1s);
        std::lock_guard lock(w.mutex);
        if (w.name.empty()) continue;
        const auto ran = Clock::now() - w.started;
        if (ran >= warnAfter && !w.warned) {
            w.warned = true;
            report(w, "is still running after", ran);
        }
        if (ran >= endAfter) {
            report(w, "hung; the driver ends itself and the programs it started after", ran);
            endChildren();
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }
}

class Watchdog : public ::testing::EmptyTestEventListener {
public:
    Watchdog() {
        std::thread([w = watched_] { watch(*w); }).detach();
    }

private:
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard lock(watched_->mutex);
        watched_->name = std::string(test.test_suite_name()) + "." + test.name();
        watched_->started = Clock::now();
        watched_->warned = false;
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard lock(watched_->mutex);
        watched_->name.clear();
    }

    Watched* watched_ = new Watched;
};

}  // namespace

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--vornelix=", 0) == 0) vornelix::e2e::setVornelixPath(vornelix::e2e::widen(arg.substr(11)));
    }
    // gtest owns the listener once appended.
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}

// What a failed copy costs the first time in a process: how long the clipboard stays
// open after the failing call, how long a press of "copy output" takes to show its
// message box, and how much the process's resident memory grows for good.
//
//   bench_copy_error press VORNELIX_EXE [RUNS]
//       starts the program RUNS times (5); each time one press of "copy output" while
//       this process holds the clipboard, until the program's message box shows, and
//       the program's resident memory before the press and after the box is closed
//   bench_copy_error alloc|lock|data
//       in this process, GlobalAlloc, GlobalLock or SetClipboardData made to fail with
//       the clipboard open: from the failing call to CloseClipboard, then the error's
//       text, and this process's resident memory before and after
//
// Every figure is of the first failure of its process; the second form is run once
// per figure.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/clipboard.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Found {
    DWORD pid;
    const wchar_t* caption;  // nullptr: any visible window
    HWND window;
};

HWND visibleWindowOf(DWORD pid, const wchar_t* caption) {
    Found found{pid, caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t text[32] = {};
            GetWindowTextW(window, text, 32);
            if (owner != f.pid || !IsWindowVisible(window) || (f.caption && std::wcscmp(text, f.caption) != 0))
                return TRUE;
            wchar_t className[16] = {};
            GetClassNameW(window, className, 16);
            if (f.caption && std::wcscmp(className, L"#32770") != 0) return TRUE;
            f.window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit) {
    const auto giveUp = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

double residentMegabytesOf(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return -1;
    return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

HWND copyButtonOf(HWND main) {
    HWND found = nullptr;
    EnumChildWindows(
        main,
        [](HWND child, LPARAM param) -> BOOL {
            wchar_t text[32] = {};
            GetWindowTextW(child, text, 32);
            if (std::wcscmp(text, L"copy output") != 0) return TRUE;
            *reinterpret_cast<HWND*>(param) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

struct PressFigures {
    double toBoxMs = -1;
    double beforeMb = -1;
    double growthMb = -1;
};

// One start of the program, one failed press while this process holds the clipboard.
PressFigures onePress(const std::wstring& exe) {
    PressFigures figures;
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    // A standard error that takes the entry, as a terminal or a log file would.
    const HANDLE nul =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdError = nul;
    PROCESS_INFORMATION pi{};
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(nul);
        return figures;
    }
    CloseHandle(nul);
    HWND main = nullptr, copy = nullptr, box = nullptr;
    if (waitUntil([&] { return (main = visibleWindowOf(pi.dwProcessId, nullptr)) != nullptr; }, 30s) &&
        (copy = copyButtonOf(main)) != nullptr) {
        WaitForInputIdle(pi.hProcess, 10000);
        // Answered once the program has handled everything before it.
        SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, nullptr);
        const double before = residentMegabytesOf(pi.hProcess);
        if (OpenClipboard(nullptr)) {
            const auto pressed = Clock::now();
            PostMessageW(copy, BM_CLICK, 0, 0);
            const bool shown =
                waitUntil([&] { return (box = visibleWindowOf(pi.dwProcessId, L"vornelix")) != nullptr; }, 30s);
            const auto seen = Clock::now();
            CloseClipboard();
            if (shown) {
                figures.toBoxMs = milliseconds(pressed, seen);
                PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                waitUntil([&] { return !IsWindow(box); }, 10s);
                SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_BLOCK, 10000, nullptr);
                figures.beforeMb = before;
                figures.growthMb = residentMegabytesOf(pi.hProcess) - before;
            }
        }
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return figures;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int benchPress(const std::wstring& exe, int runs) {
    std::vector<double> toBox, growth;
    double before = 0;
    for (int i = 0; i < runs; ++i) {
        const PressFigures f = onePress(exe);
        if (f.toBoxMs < 0 || f.growthMb < -1000) {
            std::fprintf(stderr, "run %d: no message box, or no memory figures\n", i);
            return 1;
        }
        toBox.push_back(f.toBoxMs);
        growth.push_back(f.growthMb);
        before = f.beforeMb;
    }
    std::printf("press_runs %d\n", runs);
    std::printf("press_to_box_median_ms %.1f\n", median(toBox));
    std::printf("press_to_box_max_ms %.1f\n", *std::max_element(toBox.begin(), toBox.end()));
    std::printf("press_memory_before_mb %.1f\n", before);
    std::printf("press_memory_growth_max_mb %.1f\n", *std::max_element(growth.begin(), growth.end()));
    return 0;
}

enum class Step { alloc, lock, data };

// Windows itself, except for the one step that is made to fail; notes when that step
// returned and when the clipboard was closed.
class FailingClipboardApi final : public vornelix::toolkit::ClipboardApi {
public:
    explicit FailingClipboardApi(Step failing) : failing_(failing) {}

    Clock::time_point failedAt{}, closedAt{};

    BOOL openClipboard(HWND window) override { return real_.openClipboard(window); }
    BOOL closeClipboard() override {
        closedAt = Clock::now();
        return real_.closeClipboard();
    }
    HGLOBAL globalAlloc(UINT flags, SIZE_T bytes) override {
        if (failing_ == Step::alloc) return fail<HGLOBAL>(ERROR_NOT_ENOUGH_MEMORY);
        return real_.globalAlloc(flags, bytes);
    }
    void* globalLock(HGLOBAL block) override {
        if (failing_ == Step::lock) return fail<void*>(ERROR_INVALID_HANDLE);
        return real_.globalLock(block);
    }
    BOOL globalUnlock(HGLOBAL block) override { return real_.globalUnlock(block); }
    HGLOBAL globalFree(HGLOBAL block) override { return real_.globalFree(block); }
    HANDLE setClipboardData(UINT format, HANDLE data) override {
        if (failing_ == Step::data) return fail<HANDLE>(ERROR_CLIPBOARD_NOT_OPEN);
        return real_.setClipboardData(format, data);
    }
    DWORD getLastError() override { return real_.getLastError(); }

private:
    template <class T>
    T fail(DWORD code) {
        SetLastError(code);
        failedAt = Clock::now();
        return nullptr;
    }

    Step failing_;
    vornelix::toolkit::ClipboardApi& real_ = vornelix::toolkit::realClipboardApi();
};

int benchClipboardHeld(Step step, const char* name) {
    using namespace vornelix;
    const HWND window = toolkit::createClipboardWindow();
    if (!window) return 1;
    FailingClipboardApi api(step);
    const double before = residentMegabytesOf(GetCurrentProcess());
    const auto started = Clock::now();
    const auto error = toolkit::putTextOnClipboard(window, "decoded text", api);
    const auto returned = Clock::now();
    if (!error || api.failedAt == Clock::time_point{} || api.closedAt == Clock::time_point{}) {
        std::fprintf(stderr, "the %s step did not fail as planned\n", name);
        return 1;
    }
    const std::string text = error->text();
    const auto rendered = Clock::now();
    const double after = residentMegabytesOf(GetCurrentProcess());
    std::printf("held_%s_ms %.2f\n", name, milliseconds(api.failedAt, api.closedAt));
    std::printf("failure_to_text_%s_ms %.1f\n", name, milliseconds(started, rendered));
    std::printf("text_after_close_%s_ms %.1f\n", name, milliseconds(returned, rendered));
    std::printf("memory_growth_%s_mb %.1f\n", name, after - before);
    std::printf("stack_lines_%s %zu\n", name, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') - 3));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "press" && argc > 2) {
        const std::string path = argv[2];
        return benchPress(std::wstring(path.begin(), path.end()), argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    }
    if (mode == "alloc") return benchClipboardHeld(Step::alloc, "alloc");
    if (mode == "lock") return benchClipboardHeld(Step::lock, "lock");
    if (mode == "data") return benchClipboardHeld(Step::data, "data");
    std::fprintf(stderr, "usage: bench_copy_error press VORNELIX_EXE [RUNS] | alloc | lock | data\n");
    return 2;
}

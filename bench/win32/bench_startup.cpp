// Time from CreateProcess to a visible top-level window, for vornelix.exe beside a
// minimal window program started the same way; medians over many runs.
//
//   bench_startup VORNELIX_EXE MINIMAL_EXE [RUNS]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Carries the process id into the EnumWindows callback and the first visible window found back
// out; window stays null when none is found.
struct Found {
    DWORD pid;
    HWND window;
};

// Walks the top-level windows and returns the first visible one owned by pid, or null; the caller
// polls this until the program has shown its window.
HWND visibleWindowOf(DWORD pid) {
    Found found{pid, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& f = *reinterpret_cast<Found*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == f.pid && IsWindowVisible(window)) {
                f.window = window;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// Milliseconds until the program shows its window, or a negative number on failure.
double timeToWindow(const std::wstring& exe) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // The path is quoted so that one with spaces stays a single argument of the child's command
    // line.
    std::wstring commandLine = L"\"" + exe + L"\"";
    const auto start = std::chrono::steady_clock::now();
    // The command line is passed as writable memory because CreateProcessW may modify that buffer;
    // a failed start counts as a failure run.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    HWND window = nullptr;
    const auto giveUp = start + std::chrono::seconds(30);
    // Polls every half millisecond for up to 30 seconds after the start.
    while (!(window = visibleWindowOf(pi.dwProcessId)) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    // The end time is taken before the close request and the wait, so neither counts toward the
    // result.
    const auto shown = std::chrono::steady_clock::now();
    if (window) PostMessageW(window, WM_CLOSE, 0, 0);
    // Gives the program 10 seconds to exit on WM_CLOSE, then kills it, so no run leaves a process
    // behind to disturb the next.
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    if (!window) return -1;
    return std::chrono::duration<double, std::milli>(shown - start).count();
}

// Sorts a copy and takes the middle value or the mean of the two middle ones: {3, 1, 2} gives 2,
// {4, 1, 3, 2} gives 2.5. The vector must not be empty; main always passes at least one run.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each byte becomes one wide character of the same value, so only ASCII paths keep their meaning.
std::wstring widen(const char* s) {
    std::wstring out;
    for (; *s; ++s) out += static_cast<wchar_t>(static_cast<unsigned char>(*s));
    return out;
}

// A path starting with '/' gets drive Z: and every slash becomes a backslash: "/tmp/a.exe" becomes
// "Z:\tmp\a.exe".
std::wstring windowsPath(std::wstring p) {
    if (!p.empty() && p.front() == L'/') p = L"Z:" + p;
    for (auto& c : p)
        if (c == L'/') c = L'\\';
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup VORNELIX_EXE MINIMAL_EXE [RUNS]\n");
        return 2;
    }
    const std::wstring vornelix = windowsPath(widen(argv[1]));
    const std::wstring minimal = windowsPath(widen(argv[2]));
    // A RUNS that atoi reads as 0 or less is raised to 1.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 21;
    // One start of each first, so both find the system's files in the cache.
    timeToWindow(vornelix);
    // Both results are discarded.
    timeToWindow(minimal);
    std::vector<double> a, b;
    // The two programs alternate within each run, so a slow stretch of the machine affects both
    // series alike.
    for (int i = 0; i < runs; ++i) {
        const double tv = timeToWindow(vornelix);
        const double tm = timeToWindow(minimal);
        if (tv < 0 || tm < 0) {
            std::fprintf(stderr, "a program showed no window\n");
            return 1;
        }
        a.push_back(tv);
        b.push_back(tm);
    }
    const double mv = median(a), mm = median(b);
    std::printf("startup_runs %d\n", runs);
    std::printf("startup_vornelix_ms %.1f\n", mv);
    std::printf("startup_minimal_ms %.1f\n", mm);
    // Above 1 means vornelix takes longer than the minimal program to show its window.
    std::printf("startup_ratio %.3f\n", mv / mm);
    return 0;
}

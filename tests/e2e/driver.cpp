/*
 * Drives the program under test from outside and collects what a failing test needs to explain
 * itself. Child::start launches the program with its standard error on a pipe that a background
 * thread drains into a locked string, and a process-wide list of live children serves failure
 * messages. Window helpers find top-level windows, check the expected child tree and talk to edit
 * controls through timed sends, while the input helpers synthesise keys and pointer moves with
 * SendInput and confirm each move before a press. The current Step text, recent pointer samples
 * and the live children are each kept behind their own mutex, and waitUntil is the shared poll
 * loop that also dispatches this thread's messages.
 */
#include "tests/e2e/driver.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vornelix::e2e {

using namespace std::chrono_literals;

// The check runs before the deadline test, so a condition that already holds returns true at once,
// and a zero timeout still gives exactly one check.
bool waitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout, std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Our own hidden windows (the clipboard helper) must keep answering meanwhile.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        // Messages are dispatched before each sleep, so every pause between checks also serves
        // windows this thread owns.
        std::this_thread::sleep_for(step);
    }
}

// Two passes: the first call only measures the result in UTF-16 units and the second fills a
// string of that size. An empty input returns early because the API treats a zero length as an
// error.
std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// Same two-pass measure-then-fill scheme as widen, in the other direction.
std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Each UTF-16 unit becomes four hex digits, separated by spaces, so L"A\x00E9" gives "0041 00E9"
// and surrogates show as separate units. The 8-byte buffer fits a space, four digits and the
// terminator, since a Windows wchar_t is 16 bits. An empty text gives "(empty)" so a message is
// never blank.
std::string unitsOf(std::wstring_view text) {
    std::string out;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += unit;
    }
    return out.empty() ? "(empty)" : out;
}

// GetModuleFileNameW returns the full buffer size when it truncates, so the buffer doubles until
// the returned length is shorter than the buffer. The result keeps its trailing separator; a path
// with no separator gives an empty string because npos + 1 wraps to 0.
std::wstring driverDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// ---- Child ----

namespace {

// The list of live children is process-wide; each access holds this mutex, as starts and
// destructions may run on different threads.
std::mutex& liveMutex() {
    static std::mutex m;
    return m;
}
// Each entry is a pid with the file name of its program, added by Child::start and removed by the
// destructor.
std::vector<std::pair<DWORD, std::wstring>>& liveChildren() {
    static std::vector<std::pair<DWORD, std::wstring>> children;
    return children;
}

}  // namespace

// Gives "name.exe pid 123, other.exe pid 456", or "none" when the list is empty.
std::string describeLiveChildren() {
    std::lock_guard lock(liveMutex());
    std::string out;
    for (const auto& [pid, exe] : liveChildren())
        out += (out.empty() ? "" : ", ") + narrow(exe) + " pid " + std::to_string(pid);
    return out.empty() ? "none" : out;
}

std::vector<DWORD> liveChildPids() {
    std::lock_guard lock(liveMutex());
    std::vector<DWORD> pids;
    for (const auto& child : liveChildren()) pids.push_back(child.first);
    return pids;
}

// Only the pipe's write end and the NUL handle are inheritable; standard input and output go to
// NUL and standard error to the pipe. On any failure error is filled and null is returned, with
// nothing added to the live list.
std::unique_ptr<Child> Child::start(const std::wstring& exe, const std::wstring& arguments, std::string& error,
                                    const wchar_t* desktop) {
    Step step("starting " + narrow(exe));
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = "CreatePipe failed: " + std::to_string(GetLastError());
        return nullptr;
    }
    UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);
    // Without this the child would inherit the read end too, and the pipe would keep a reader
    // after this side closes.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = nul.get();
    si.hStdOutput = nul.get();
    si.hStdError = writeEnd;
    std::wstring desktopName = desktop ? desktop : L"";
    // lpDesktop takes a non-const buffer, so the name is copied into desktopName, which lives
    // until CreateProcessW returns.
    if (desktop) si.lpDesktop = desktopName.data();

    // The program path is quoted so a path with spaces stays one argument zero.
    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    PROCESS_INFORMATION pi{};
    // Handle inheritance must be on for the child to receive the standard handles set in si.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        error = "CreateProcess(" + narrow(exe) + ") failed: " + std::to_string(GetLastError());
        // A process that died while it started may have said why.
        char said[4096];
        DWORD available = 0, got = 0;
        if (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
            ReadFile(readEnd, said, std::min<DWORD>(available, sizeof said), &got, nullptr))
            error += "; it wrote: \"" + std::string(said, got) + "\"";
        return nullptr;
    }
    std::unique_ptr<Child> child(new Child());
    child->process_.reset(pi.hProcess);
    // Only the process handle is kept; the thread's id is stored but its handle is not needed.
    CloseHandle(pi.hThread);
    child->pid_ = pi.dwProcessId;
    child->threadId_ = pi.dwThreadId;
    {
        std::lock_guard lock(liveMutex());
        // The stored name is the part after the last slash or backslash, for describeLiveChildren.
        liveChildren().emplace_back(child->pid_, exe.substr(exe.find_last_of(L"\\/") + 1));
    }
    // Our copy of the write end must go, or the pipe never reports its end.
    writer.reset();
    HANDLE pipe = reader.release();
    // The thread holds a raw pointer to the Child, so it must end before the Child does; the
    // destructor joins it.
    child->reader_ = std::thread([c = child.get(), pipe] { c->drain(pipe); });
    return child;
}

// The thread that owns the pipe from here on: it closes it on return through UniqueHandle. Each
// chunk is appended under mutex_ because errorOutput copies the text from other threads.
void Child::drain(HANDLE pipe) {
    UniqueHandle owned(pipe);
    char buffer[4096];
    // Polled rather than read until the pipe ends: the end may never come (see the class).
    for (;;) {
        // Looked at before the pipe: what the process wrote before it ended is in the pipe by then.
        const bool ended = WaitForSingleObject(process_.get(), 0) != WAIT_TIMEOUT;
        DWORD available = 0;
        if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) break;  // no writer left
        if (available == 0) {
            // Stops only when the pipe is empty and either the process had ended before this look
            // or the destructor asked it to stop.
            if (ended || stopReading_) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        DWORD got = 0;
        if (!ReadFile(pipe, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0) break;
        std::lock_guard lock(mutex_);
        errorText_.append(buffer, got);
    }
}

// Kills first so the reader sees an ended process and stops once the pipe is empty; stopReading_
// also stops it when the kill did not end the process in time. The registry entry is removed only
// after the join, and only the first entry with this pid.
Child::~Child() {
    Step step("ending the program it started (pid " + std::to_string(pid_) +
              ") and reading the rest of its standard error");
    kill();
    stopReading_ = true;
    if (reader_.joinable()) reader_.join();
    std::lock_guard lock(liveMutex());
    auto& children = liveChildren();
    for (auto c = children.begin(); c != children.end(); ++c) {
        if (c->first == pid_) {
            children.erase(c);
            break;
        }
    }
}

// A zero-timeout wait: only WAIT_TIMEOUT counts as running, so a failed wait reads as not running.
bool Child::running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

// Gives nothing on timeout or when the exit code cannot be read; otherwise the process's exit
// code.
std::optional<DWORD> Child::waitForExit(std::chrono::milliseconds timeout) {
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
    return code;
}

// Does nothing for a process that has already ended; otherwise terminates it and waits up to 5 s
// for its handle to signal.
void Child::kill() {
    if (process_ && running()) {
        TerminateProcess(process_.get(), 0xDEAD);
        WaitForSingleObject(process_.get(), 5000);
    }
}

// A copy taken under the lock, so it holds only what the reader thread has read so far.
std::string Child::errorOutput() const {
    std::lock_guard lock(mutex_);
    return errorText_;
}

// While the process still runs this is the same as errorOutput; once it has ended the join waits
// for the reader to empty the pipe.
std::string Child::allErrorOutput() {
    // The reader stops by itself once the process has ended and the pipe is empty.
    if (!running() && reader_.joinable()) reader_.join();
    return errorOutput();
}

// The check gets a fresh copy of the text on every poll.
bool Child::waitForErrorOutput(const std::function<bool(const std::string&)>& check,
                               std::chrono::milliseconds timeout) {
    return waitUntil([&] { return check(errorOutput()); }, timeout);
}

// ---- windows ----

std::wstring classOf(HWND window) {
    wchar_t name[256] = L"";
    GetClassNameW(window, name, 256);
    return name;
}

// The length is asked first and one unit is added for the terminator; the result is then cut at
// the first zero, since the text written may be shorter than the length reported. A send that
// times out or fails gives "<no answer>".
std::wstring textOf(HWND window) {
    const auto length = sendWithTimeout(window, WM_GETTEXTLENGTH, 0, 0);
    if (!length) return L"<no answer>";
    std::wstring text(static_cast<size_t>(*length) + 1, L'\0');
    if (!sendWithTimeout(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))) return L"<no answer>";
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

LONG_PTR styleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR exStyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }

// Direct children only, from GW_CHILD along GW_HWNDNEXT, i.e. in Z order; readTree relies on that
// order to tell items apart.
std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

// EnumWindows visits top-level windows only; the filter settings and results travel through
// LPARAM, and the callback always returns TRUE so every window is visited. A null className
// matches any class.
std::vector<HWND> topLevelWindowsOf(DWORD pid, const wchar_t* className, bool visibleOnly) {
    struct Query {
        DWORD pid;
        const wchar_t* className;
        bool visibleOnly;
        std::vector<HWND> found;
    } query{pid, className, visibleOnly, {}};
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& q = *reinterpret_cast<Query*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != q.pid) return TRUE;
            if (q.className && classOf(window) != q.className) return TRUE;
            if (q.visibleOnly && !IsWindowVisible(window)) return TRUE;
            q.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

// Gives the first visible match, or null when none appears before the timeout.
HWND waitForTopLevel(DWORD pid, const wchar_t* className, std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    waitUntil(
        [&] {
            auto windows = topLevelWindowsOf(pid, className, true);
            if (!windows.empty()) found = windows.front();
            return found != nullptr;
        },
        timeout);
    return found;
}

// MapWindowPoints treats the RECT as two POINTs, moving both corners from screen to reference's
// client coordinates.
RECT rectIn(HWND window, HWND reference) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT screenRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Integer halves: a window from 10 to 21 across has its centre at 15.
POINT centreOf(HWND window) {
    const RECT r = screenRect(window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

SIZE sizeOf(const RECT& rect) { return {rect.right - rect.left, rect.bottom - rect.top}; }

std::string describe(const RECT& r) {
    char text[96];
    std::snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld) %ldx%ld", r.left, r.top, r.right, r.bottom, r.right - r.left,
                  r.bottom - r.top);
    return text;
}

// cbSize must be set before the call; if the call fails the fields stay zero, so focusOf, activeOf
// and captureOf then give null.
static GUITHREADINFO guiInfo(DWORD threadId) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(threadId, &info);
    return info;
}

HWND focusOf(DWORD threadId) { return guiInfo(threadId).hwndFocus; }
HWND activeOf(DWORD threadId) { return guiInfo(threadId).hwndActive; }
HWND captureOf(DWORD threadId) { return guiInfo(threadId).hwndCapture; }

std::wstring editText(HWND edit) { return textOf(edit); }

bool setEditText(HWND edit, const std::wstring& text) {
    // True only when the control answers TRUE; a timeout or a FALSE answer both give false.
    return sendWithTimeout(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) == std::optional<LRESULT>(TRUE);
}

std::optional<LRESULT> sendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       std::chrono::milliseconds timeout) {
    DWORD_PTR answer = 0;
    // Not SMTO_ABORTIFHUNG: Wine counts a thread as hung when it has not asked for a
    // message for 5 s, which a handler that a busy machine slows down can pass (a long
    // WM_SETTEXT), and the next send would then fail at once. The bound tells a hang.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(timeout.count()), &answer))
        return std::nullopt;
    // Nothing means the send failed or timed out; any answer, including 0, is returned as is.
    return static_cast<LRESULT>(answer);
}

std::pair<DWORD, DWORD> selectionOf(HWND edit) {
    // EM_GETSEL with null pointers answers both in its result, which needs no marshalling.
    const auto packed = sendWithTimeout(edit, EM_GETSEL, 0, 0);
    // Both halves become 0xFFFFFFFF on no answer, a pair no edit selection can be.
    if (!packed) return {0xFFFFFFFF, 0xFFFFFFFF};
    // Start is the low word and end the high word of the result, 16 bits each.
    return {LOWORD(static_cast<DWORD>(*packed)), HIWORD(static_cast<DWORD>(*packed))};
}

// The answer is not looked at.
void select(HWND edit, int start, int end) { sendWithTimeout(edit, EM_SETSEL, start, end); }

// ---- the tree of vornelix ----

std::optional<MainWindowTree> readTree(HWND main, std::string& why) {
    // Each mismatch appends a reason to why and gives false, so one call can report every wrong
    // window.
    auto expectClass = [&](HWND w, const wchar_t* cls, const char* role) {
        // Class names compare without regard to case ("EDIT" is registered as "Edit").
        if (w && _wcsicmp(classOf(w).c_str(), cls) == 0) return true;
        why += std::string(role) + " should be of class " + narrow(cls) + " but is " +
               (w ? narrow(classOf(w)) : std::string("missing")) + "; ";
        return false;
    };
    MainWindowTree t;
    t.main = main;
    // A wrong main window ends the check at once; nothing below it is read.
    if (!expectClass(main, L"vornelix.MainWindow", "main window")) return std::nullopt;
    for (HWND c : childrenOf(main)) {
        const std::wstring cls = classOf(c);
        // These compare with case, unlike expectClass. An unknown child or a missing tool bar or
        // status bar is noted in why but not fatal; only a missing client container is.
        if (cls == L"ToolbarWindow32") t.toolbar = c;
        else if (cls == L"msctls_statusbar32") t.statusbar = c;
        else if (cls == L"vornelix.Client") t.client = c;
        else why += "unexpected child of the main window: " + narrow(cls) + "; ";
    }
    if (!t.toolbar) why += "no tool bar; ";
    if (!t.statusbar) why += "no status bar; ";
    if (!t.client) {
        why += "no client container; ";
        return std::nullopt;
    }
    const auto items = childrenOf(t.client);
    if (items.size() != 3) {
        why += "the client container should hold 3 windows, holds " + std::to_string(items.size()) + "; ";
        return std::nullopt;
    }
    // Taken by position in Z order: splitter, then the decode button, then the copy button.
    t.splitter = items[0];
    t.decode = items[1];
    t.copy = items[2];
    // Bitwise & rather than && so all three checks run and each mismatch is added to why.
    bool ok = expectClass(t.splitter, L"vornelix.Splitter", "first item") &
              expectClass(t.decode, L"BUTTON", "second item") & expectClass(t.copy, L"BUTTON", "third item");
    if (!ok) return std::nullopt;
    const auto panes = childrenOf(t.splitter);
    if (panes.size() != 3) {
        why += "the splitter should hold 3 windows, holds " + std::to_string(panes.size()) + "; ";
        return std::nullopt;
    }
    // The splitter's panes, also by Z order: input box, bar, output box.
    t.input = panes[0];
    t.bar = panes[1];
    t.output = panes[2];
    ok = expectClass(t.input, L"Edit", "first pane") & expectClass(t.bar, L"vornelix.SplitterBar", "bar") &
         expectClass(t.output, L"Edit", "second pane");
    if (!ok) return std::nullopt;
    return t;
}

// ---- input ----

bool bringToForeground(HWND window, std::chrono::milliseconds timeout) {
    // Retries SetForegroundWindow every 50 ms until the window is in the foreground or the timeout
    // passes.
    return waitUntil(
        [&] {
            if (GetForegroundWindow() == window) return true;
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        timeout, 50ms);
}

// The scan code is derived from the virtual key; the navigation keys get the extended flag so they
// are not read as their numeric keypad twins.
static void sendKeyEvent(WORD vk, DWORD flags) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    in.ki.dwFlags = flags;
    switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE:
        in.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        break;
    default:
        break;
    }
    SendInput(1, &in, sizeof in);
}

void keyDown(WORD vk) { sendKeyEvent(vk, 0); }
void keyUp(WORD vk) { sendKeyEvent(vk, KEYEVENTF_KEYUP); }

// Modifiers go down in the order given and come up in reverse: for {VK_CONTROL, VK_SHIFT} the
// order is Ctrl down, Shift down, key down, key up, Shift up, Ctrl up.
void tapKey(WORD vk, std::initializer_list<WORD> modifiers) {
    for (WORD m : modifiers) keyDown(m);
    keyDown(vk);
    keyUp(vk);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) keyUp(*m);
}

// Each UTF-16 unit is sent as a Unicode down and up pair, so a surrogate pair goes as two units.
// All events go in one SendInput call, which keeps other input from slipping between them.
void typeText(std::wstring_view text) {
    std::vector<INPUT> events;
    for (wchar_t unit : text) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wScan = unit;
        in.ki.dwFlags = KEYEVENTF_UNICODE;
        events.push_back(in);
        in.ki.dwFlags |= KEYEVENTF_KEYUP;
        events.push_back(in);
    }
    if (!events.empty()) SendInput(static_cast<UINT>(events.size()), events.data(), sizeof(INPUT));
}

namespace {

using Clock = std::chrono::steady_clock;

struct PointerSample {
    Clock::time_point at;
    POINT pos;
    std::string note;  // set on the start of a move
};

std::mutex& pointerMutex() {
    static std::mutex m;
    return m;
}
std::vector<PointerSample>& pointerSamples() {
    static std::vector<PointerSample> samples;
    return samples;
}

// A sample with no note at the same spot as the last one is dropped; noted samples are always
// kept. Past 60 samples the oldest 20 go, so the list holds between 41 and 60 once full.
void notePointerAt(POINT pos, std::string note = {}) {
    std::lock_guard lock(pointerMutex());
    auto& samples = pointerSamples();
    if (note.empty() && !samples.empty() && samples.back().pos.x == pos.x && samples.back().pos.y == pos.y) return;
    samples.push_back({Clock::now(), pos, std::move(note)});
    // The last few moves are enough to tell what happened.
    if (samples.size() > 60) samples.erase(samples.begin(), samples.begin() + 20);
}

POINT cursorNow() {
    POINT now{};
    GetCursorPos(&now);
    notePointerAt(now);
    return now;
}

bool same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

std::string pointText(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// With the virtual screen at 0 and 1920 wide, x = 1 gives (65536 + 1919) / 1920 = 35, and 35 *
// 1920 / 65536 maps back to 1. Without rounding up it would be 34, which maps back to 0.
INPUT absoluteMove(POINT screen) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Windows maps a normalised coordinate back as n * extent / 65536, dropping the
    // fraction: rounding up here lands on the pixel itself.
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>((static_cast<long long>(screen.x - left) * 65536 + width - 1) / width);
    in.mi.dy = static_cast<LONG>((static_cast<long long>(screen.y - top) * 65536 + height - 1) / height);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
    return in;
}

// Under Wine the X server tells the pointer's moves to the process whose X window is
// under the pointer, and that process passes them on as input when its GUI thread next
// looks at its X events: a report of an earlier position can come after a later move
// and put the pointer back. A thread that has answered a sent message has looked at
// what had come by then. The desktop window's thread (explorer.exe) takes the reports
// over the desktop, which in a virtual desktop is an X window of its own.
void letOwnersCatchUp(std::initializer_list<POINT> points) {
    // Each owning thread gets one WM_NULL at most; the list of done threads stops repeats, and
    // this thread is skipped.
    std::vector<DWORD> done;
    auto catchUp = [&](HWND window) {
        if (!window) return;
        const DWORD thread = GetWindowThreadProcessId(window, nullptr);
        if (thread == 0 || thread == GetCurrentThreadId()) return;
        for (DWORD t : done)
            if (t == thread) return;
        done.push_back(thread);
        sendWithTimeout(window, WM_NULL, 0, 0);
    };
    for (POINT p : points) catchUp(GetAncestor(WindowFromPoint(p), GA_ROOT));
    catchUp(GetDesktopWindow());
}

}  // namespace

void notePointer() { cursorNow(); }

// Each noted sample opens a segment "note from x,y:" and the plain samples after it show their
// position and ms since that note, e.g. "move to 5,5 from 0,0: 5,5 at +3 ms".
std::string pointerHistory() {
    std::lock_guard lock(pointerMutex());
    const auto& samples = pointerSamples();
    if (samples.empty()) return "(no moves)";
    std::string out;
    Clock::time_point since = samples.front().at;
    for (const auto& s : samples) {
        if (!s.note.empty()) {
            since = s.at;
            out += (out.empty() ? "" : "; ") + s.note + " from " + pointText(s.pos) + ":";
            continue;
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(s.at - since).count();
        out += " " + pointText(s.pos) + " at +" + std::to_string(ms) + " ms";
    }
    return out;
}

// With an expected window, first waits up to 2 s for it to be the window under the target. Then up
// to 6 attempts, each sending the move and checking that it arrives within 90 ms, that the pointer
// stays for quiet and that it is still there after the owners catch up. Returns false when the
// target stays covered, becomes covered or no attempt succeeds; a null expected window is never
// covered.
bool moveMouseTo(POINT screen, HWND expected, std::chrono::milliseconds quiet) {
    Step step("moving the pointer to " + pointText(screen));
    POINT before{};
    GetCursorPos(&before);
    notePointerAt(before, "move to " + pointText(screen));
    auto covered = [&] { return expected && WindowFromPoint(screen) != expected; };
    if (covered() && !waitUntil([&] { return !covered(); }, std::chrono::milliseconds(2000))) {
        notePointerAt(before, "the target shows " + narrow(classOf(WindowFromPoint(screen))) + ", not " +
                                  narrow(classOf(expected)));
        return false;
    }
    auto there = [&] { return same(cursorNow(), screen); };
    // Wine's GetCursorPos answers where Wine has the pointer, and where X has it once
    // Wine's has not changed for 100 ms. A late report can leave the two apart: Wine at
    // an earlier place, where a press would land, and X at the target. So the move is
    // seen to arrive only by a look taken before GetCursorPos may ask X.
    auto arrives = [&](Clock::time_point sent) {
        for (;;) {
            const bool at = there();
            // The look is taken before the time test, so it counts only when it finished inside
            // the 90 ms.
            if (Clock::now() - sent >= std::chrono::milliseconds(90)) return false;
            if (at) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Every look during the time must find the pointer at the target, and one more look after it.
    auto stays = [&](std::chrono::milliseconds time) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) {
            if (!there()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return there();
    };
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (attempt > 0) {
            before = cursorNow();
            notePointerAt(before, "again (attempt " + std::to_string(attempt + 1) + ")");
        }
        if (attempt >= 3) {
            // Once the pointer has been still for 100 ms, Wine's GetCursorPos answers where
            // X has it, which may not be where Wine has it; a move to where Wine has it
            // would change neither. A pixel off first makes the next move a real one.
            INPUT off = absoluteMove({screen.x + (screen.x > 0 ? -1 : 1), screen.y});
            // The nudge goes one pixel left, or right when x is 0 or less, and then up to 200 ms
            // are given for the pointer to be seen away from the target.
            SendInput(1, &off, sizeof off);
            waitUntil([&] { return !there(); }, std::chrono::milliseconds(200), std::chrono::milliseconds(1));
        }
        INPUT in = absoluteMove(screen);
        const auto sent = Clock::now();
        SendInput(1, &in, sizeof in);
        if (!arrives(sent)) continue;
        letOwnersCatchUp({before, screen});
        // A report that X had not sent out yet the first time is taken by the second.
        if (!stays(quiet)) continue;
        letOwnersCatchUp({screen});
        if (!there()) continue;
        if (covered()) {
            notePointerAt(screen, "the target now shows " + narrow(classOf(WindowFromPoint(screen))) + ", not " +
                                      narrow(classOf(expected)));
            return false;
        }
        return true;
    }
    return false;
}

// Resends the move in slices of at most 500 ms until followed gives true or the timeout passes,
// recording the pointer on each poll. Unlike moveMouseTo it does not check where the pointer
// lands, only followed.
bool moveInSizingLoop(POINT screen, const std::function<bool()>& followed, std::chrono::milliseconds timeout) {
    Step step("moving the pointer to " + pointText(screen) + " in the sizing loop");
    const auto end = Clock::now() + timeout;
    for (int sent = 1;; ++sent) {
        POINT before{};
        GetCursorPos(&before);
        notePointerAt(before, sent == 1 ? "move in the sizing loop to " + pointText(screen)
                                        : "sent again (" + std::to_string(sent) + ")");
        INPUT in = absoluteMove(screen);
        SendInput(1, &in, sizeof in);
        // On an idle machine the loop has sized the window some 5 ms after the move.
        const auto slice = std::min<Clock::duration>(std::chrono::milliseconds(500), end - Clock::now());
        if (waitUntil(
                [&] {
                    notePointer();
                    return followed();
                },
                std::chrono::duration_cast<std::chrono::milliseconds>(slice), std::chrono::milliseconds(1)))
            return true;
        if (Clock::now() >= end) return false;
    }
}

// A button event with no move, so it acts at wherever the pointer is.
void mouseButton(DWORD downOrUpFlag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = downOrUpFlag;
    SendInput(1, &in, sizeof in);
}

// No expected window is given to moveMouseTo and its result is not checked, so the click happens
// wherever the pointer ended up.
void leftClickAt(POINT screen) {
    moveMouseTo(screen);
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    mouseButton(MOUSEEVENTF_LEFTUP);
}

// The window taking the capture is the sign that the press reached it, and losing it the sign of
// the release. why is filled with the first failure only, and the result is true only when both
// happened.
bool pressAndReleaseHere(HWND window, std::string* why) {
    Step step("a left press and release over " + narrow(classOf(window)));
    const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    const bool down = waitUntil([&] { return captureOf(threadId) == window; }, std::chrono::milliseconds(5000),
                                std::chrono::milliseconds(1));
    const HWND held = captureOf(threadId);
    mouseButton(MOUSEEVENTF_LEFTUP);
    const bool up = waitUntil([&] { return captureOf(threadId) != window; }, std::chrono::milliseconds(5000),
                              std::chrono::milliseconds(1));
    if (why && !down) {
        *why = "the left press did not give " + narrow(classOf(window)) + " the capture; capture on " +
               (held ? narrow(classOf(held)) : std::string("nothing")) + "; pointer: " + pointerHistory();
    } else if (why && !up) {
        *why = narrow(classOf(window)) + " kept the capture after the release";
    }
    // A sent message is answered only once the handler of the release has returned.
    sendWithTimeout(window, WM_NULL, 0, 0);
    return down && up;
}

// A press seen by the bar has been handled by the program's thread, so input queued before it has
// been taken off the queue by then.
bool flushInput(const MainWindowTree& tree) {
    if (!moveMouseTo(centreOf(tree.bar), tree.bar)) return false;
    // The bar captures the mouse on a left press.
    return pressAndReleaseHere(tree.bar);
}

// ---- what the driver is doing ----

namespace {

std::mutex& stepMutex() {
    static std::mutex m;
    return m;
}
std::string& stepText() {
    static std::string text;
    return text;
}

}  // namespace

// Steps nest: the constructor swaps in its text and keeps the one it replaced, and the destructor
// puts that back, so currentStep shows the innermost open step. The text is one for the whole
// process, shared by every thread.
Step::Step(std::string what) {
    std::lock_guard lock(stepMutex());
    previous_ = std::exchange(stepText(), std::move(what));
}

Step::~Step() {
    std::lock_guard lock(stepMutex());
    stepText() = std::move(previous_);
}

std::string currentStep() {
    std::lock_guard lock(stepMutex());
    return stepText().empty() ? "(nothing noted)" : stepText();
}

// ---- clipboard ----

HWND driverWindow() {
    // A message-only window, created on the first call and kept for the life of the process, used
    // as clipboard owner.
    static HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window;
}

// Waits until no window has had the clipboard open for 300 ms in a row, giving up after 5 s; it
// reports neither outcome.
void settleClipboard() {
    auto quietSince = std::chrono::steady_clock::now();
    waitUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (GetOpenClipboardWindow() != nullptr) quietSince = now;
            return now - quietSince >= 300ms;
        },
        5000ms, 5ms);
}

// Lists the formats by number; for CF_UNICODETEXT it also says whether the data could be fetched.
std::string describeClipboard(HWND owner) {
    ClipboardHold hold(owner);
    if (!hold.open()) return "(cannot open the clipboard)";
    DWORD ownerPid = 0;
    GetWindowThreadProcessId(GetClipboardOwner(), &ownerPid);
    std::string out = "owner pid " + std::to_string(ownerPid) + ", formats:";
    for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) {
        out += " " + std::to_string(f);
        if (f == CF_UNICODETEXT) out += GetClipboardData(f) ? "(data)" : "(no data)";
    }
    return out;
}

// open_ tells whether OpenClipboard succeeded within 3 s; the other clipboard helpers act only
// while a hold is open.
ClipboardHold::ClipboardHold(HWND owner) {
    // The program may hold it for an instant while it copies.
    open_ = waitUntil([&] { return OpenClipboard(owner) != FALSE; }, 3000ms);
}

// Closes only a clipboard this hold opened.
ClipboardHold::~ClipboardHold() {
    if (open_) CloseClipboard();
}

// The length is capped by the block's size, so a block of 10 bytes holding "AB" and a zero gives
// "AB" and at most 5 units. blockBytes is set even when the lock then fails.
std::optional<std::wstring> clipboardUnicodeText(HWND owner, size_t* blockBytes) {
    ClipboardHold hold(owner);
    if (!hold.open()) return std::nullopt;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (!data) return std::nullopt;
    const size_t bytes = GlobalSize(data);
    if (blockBytes) *blockBytes = bytes;
    const auto* units = static_cast<const wchar_t*>(GlobalLock(data));
    if (!units) return std::nullopt;
    std::wstring text(units, wcsnlen(units, bytes / sizeof(wchar_t)));
    GlobalUnlock(data);
    return text;
}

// EmptyClipboard makes owner the clipboard's owner. The bytes go in as given; no terminator is
// added.
bool putOnClipboard(HWND owner, UINT format, const std::string& bytes) {
    ClipboardHold hold(owner);
    if (!hold.open() || !EmptyClipboard()) return false;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return false;
    void* p = GlobalLock(block);
    memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) {
        GlobalFree(block);
        return false;
    }
    // SetClipboardData owns the block now.
    return true;
}


// The string takes the whole block as GlobalSize reports it, which may be larger than the data put
// there.
std::optional<std::string> clipboardBytes(HWND owner, UINT format) {
    ClipboardHold hold(owner);
    if (!hold.open()) return std::nullopt;
    HANDLE data = GetClipboardData(format);
    if (!data) return std::nullopt;
    const auto* p = static_cast<const char*>(GlobalLock(data));
    if (!p) return std::nullopt;
    std::string out(p, GlobalSize(data));
    GlobalUnlock(data);
    return out;
}

}  // namespace vornelix::e2e

#include "tests/e2e/driver.h"

#include <commctrl.h>

#include <cstdio>

namespace vornelix::e2e {

using namespace std::chrono_literals;

bool waitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout, std::chrono::milliseconds step) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        // Our own hidden windows (the clipboard helper) must keep answering meanwhile.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(step);
    }
}

std::wstring widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string unitsOf(std::wstring_view text) {
    std::string out;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(c));
        out += unit;
    }
    return out.empty() ? "(empty)" : out;
}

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

std::unique_ptr<Child> Child::start(const std::wstring& exe, const std::wstring& arguments, std::string& error,
                                    const wchar_t* desktop) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        error = "CreatePipe failed: " + std::to_string(GetLastError());
        return nullptr;
    }
    UniqueHandle reader(readEnd);
    UniqueHandle writer(writeEnd);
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
    if (desktop) si.lpDesktop = desktopName.data();

    std::wstring commandLine = L"\"" + exe + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        error = "CreateProcess(" + narrow(exe) + ") failed: " + std::to_string(GetLastError());
        return nullptr;
    }
    std::unique_ptr<Child> child(new Child());
    child->process_.reset(pi.hProcess);
    CloseHandle(pi.hThread);
    child->pid_ = pi.dwProcessId;
    child->threadId_ = pi.dwThreadId;
    // Our copy of the write end must go, or the pipe never reports its end.
    writer.reset();
    HANDLE pipe = reader.release();
    child->reader_ = std::thread([c = child.get(), pipe] { c->drain(pipe); });
    return child;
}

void Child::drain(HANDLE pipe) {
    UniqueHandle owned(pipe);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::lock_guard lock(mutex_);
        errorText_.append(buffer, got);
    }
}

Child::~Child() {
    kill();
    if (reader_.joinable()) reader_.join();
}

bool Child::running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::optional<DWORD> Child::waitForExit(std::chrono::milliseconds timeout) {
    if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
    return code;
}

void Child::kill() {
    if (process_ && running()) {
        TerminateProcess(process_.get(), 0xDEAD);
        WaitForSingleObject(process_.get(), 5000);
    }
}

std::string Child::errorOutput() const {
    std::lock_guard lock(mutex_);
    return errorText_;
}

std::string Child::allErrorOutput() {
    if (!running() && reader_.joinable()) reader_.join();
    return errorOutput();
}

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

std::wstring textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return L"<no answer>";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             5000, &got))
        return L"<no answer>";
    text.resize(wcsnlen(text.c_str(), text.size()));
    return text;
}

LONG_PTR styleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR exStyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }

std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> out;
    for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) out.push_back(c);
    return out;
}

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
    DWORD_PTR answer = 0;
    return SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                               &answer) &&
           answer == TRUE;
}

std::pair<DWORD, DWORD> selectionOf(HWND edit) {
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL with null pointers answers both in its result, which needs no marshalling.
    const auto packed = static_cast<DWORD>(SendMessageW(edit, EM_GETSEL, 0, 0));
    start = LOWORD(packed);
    end = HIWORD(packed);
    return {start, end};
}

void select(HWND edit, int start, int end) { SendMessageW(edit, EM_SETSEL, start, end); }

// ---- the tree of vornelix ----

std::optional<MainWindowTree> readTree(HWND main, std::string& why) {
    auto expectClass = [&](HWND w, const wchar_t* cls, const char* role) {
        // Class names compare without regard to case ("EDIT" is registered as "Edit").
        if (w && _wcsicmp(classOf(w).c_str(), cls) == 0) return true;
        why += std::string(role) + " should be of class " + narrow(cls) + " but is " +
               (w ? narrow(classOf(w)) : std::string("missing")) + "; ";
        return false;
    };
    MainWindowTree t;
    t.main = main;
    if (!expectClass(main, L"vornelix.MainWindow", "main window")) return std::nullopt;
    for (HWND c : childrenOf(main)) {
        const std::wstring cls = classOf(c);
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
    t.splitter = items[0];
    t.decode = items[1];
    t.copy = items[2];
    bool ok = expectClass(t.splitter, L"vornelix.Splitter", "first item") &
              expectClass(t.decode, L"BUTTON", "second item") & expectClass(t.copy, L"BUTTON", "third item");
    if (!ok) return std::nullopt;
    const auto panes = childrenOf(t.splitter);
    if (panes.size() != 3) {
        why += "the splitter should hold 3 windows, holds " + std::to_string(panes.size()) + "; ";
        return std::nullopt;
    }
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
    return waitUntil(
        [&] {
            if (GetForegroundWindow() == window) return true;
            SetForegroundWindow(window);
            return GetForegroundWindow() == window;
        },
        timeout, 50ms);
}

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

void tapKey(WORD vk, std::initializer_list<WORD> modifiers) {
    for (WORD m : modifiers) keyDown(m);
    keyDown(vk);
    keyUp(vk);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) keyUp(*m);
}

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

bool moveMouseTo(POINT screen) {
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
    POINT now{};
    auto there = [&] {
        GetCursorPos(&now);
        return now.x == screen.x && now.y == screen.y;
    };
    // Under Wine the X server's own report of an earlier move can still arrive and put
    // the pointer back where it was: the pointer counts as there once it stays.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SendInput(1, &in, sizeof in);
        if (!waitUntil(there, std::chrono::milliseconds(500), std::chrono::milliseconds(1))) continue;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (there()) return true;
    }
    return false;
}

void mouseButton(DWORD downOrUpFlag) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = downOrUpFlag;
    SendInput(1, &in, sizeof in);
}

void leftClickAt(POINT screen) {
    moveMouseTo(screen);
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    mouseButton(MOUSEEVENTF_LEFTUP);
}

bool flushInput(const MainWindowTree& tree) {
    DWORD threadId = GetWindowThreadProcessId(tree.main, nullptr);
    if (!moveMouseTo(centreOf(tree.bar))) return false;
    // The bar captures the mouse on a left press; seeing the capture come and go means
    // the GUI thread has taken every input event queued before the press.
    mouseButton(MOUSEEVENTF_LEFTDOWN);
    const bool down = waitUntil([&] { return captureOf(threadId) == tree.bar; }, 5000ms, 1ms);
    mouseButton(MOUSEEVENTF_LEFTUP);
    const bool up = waitUntil([&] { return captureOf(threadId) != tree.bar; }, 5000ms, 1ms);
    // A sent message is answered only once the handler of the release has returned.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(tree.main, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    return down && up;
}

// ---- clipboard ----

HWND driverWindow() {
    static HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    return window;
}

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

ClipboardHold::ClipboardHold(HWND owner) {
    // The program may hold it for an instant while it copies.
    open_ = waitUntil([&] { return OpenClipboard(owner) != FALSE; }, 3000ms);
}

ClipboardHold::~ClipboardHold() {
    if (open_) CloseClipboard();
}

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

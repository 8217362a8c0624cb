// Helpers of the end-to-end driver: start a program of ours as another process,
// find its windows, work them with real mouse and keyboard input, read what they show.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vornelix::e2e {

struct HandleCloser {
    void operator()(HANDLE handle) const {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Repeats check until it holds or the time is up; true when it held.
bool waitUntil(const std::function<bool()>& check, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(10));

// A program started with CreateProcess: standard input and output on the null
// device, standard error on a pipe that a thread of ours drains. A child still
// running when this object goes is ended with TerminateProcess, so a check that
// fails midway leaves nothing behind. The pipe is read only while the child runs and
// until what it wrote is taken: a process it started (Wine's explorer.exe, when the
// child is the first to need the desktop) may hold the pipe's write end for ever.
class Child {
public:
    static std::unique_ptr<Child> start(const std::wstring& exe, const std::wstring& arguments, std::string& error,
                                        const wchar_t* desktop = nullptr);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    DWORD pid() const { return pid_; }
    // The thread that runs main: the GUI thread of our programs.
    DWORD mainThreadId() const { return threadId_; }
    HANDLE process() const { return process_.get(); }

    bool running() const;
    // The exit status once the process has ended within the time.
    std::optional<DWORD> waitForExit(std::chrono::milliseconds timeout);
    void kill();

    // Everything read from standard error so far.
    std::string errorOutput() const;
    // After the process ended: waits until the pipe is drained, then everything written.
    std::string allErrorOutput();
    bool waitForErrorOutput(const std::function<bool(const std::string&)>& check, std::chrono::milliseconds timeout);

private:
    Child() = default;
    void drain(HANDLE pipe);

    UniqueHandle process_;
    DWORD pid_ = 0;
    DWORD threadId_ = 0;
    mutable std::mutex mutex_;
    std::string errorText_;
    std::atomic<bool> stopReading_{false};
    std::thread reader_;
};

// The children not yet ended by their objects, for the watchdog.
std::string describeLiveChildren();
std::vector<DWORD> liveChildPids();

// How long the driver waits for the answer to a message it sends to another process
// when the time the answer takes is not what a test checks. A busy machine is well
// inside it: a WM_SETTEXT of 24,000 characters into a box takes about 1 s here on an
// idle machine, and past 5 s beside two other runs of the suite. A program that stopped
// answering still fails the test that sent the message, before the watchdog's 30 s.
constexpr std::chrono::milliseconds answerTimeout{20000};

// Window facts read across processes.
std::wstring classOf(HWND window);
// WM_GETTEXT within answerTimeout, so a hung program fails the test instead of the driver.
std::wstring textOf(HWND window);
LONG_PTR styleOf(HWND window);
LONG_PTR exStyleOf(HWND window);
// Direct children in z-order (the order of creation unless moved).
std::vector<HWND> childrenOf(HWND parent);
// Top-level windows of a process, optionally only those of a class and visible.
std::vector<HWND> topLevelWindowsOf(DWORD pid, const wchar_t* className = nullptr, bool visibleOnly = false);
HWND waitForTopLevel(DWORD pid, const wchar_t* className, std::chrono::milliseconds timeout);
// The window's rectangle in the client coordinates of `reference`.
RECT rectIn(HWND window, HWND reference);
RECT screenRect(HWND window);
POINT centreOf(HWND window);
SIZE sizeOf(const RECT& rect);
std::string describe(const RECT& rect);

// The GUI thread's keyboard focus, as GetGUIThreadInfo tells it.
HWND focusOf(DWORD threadId);
HWND activeOf(DWORD threadId);
HWND captureOf(DWORD threadId);

// EDIT controls across processes: the messages below carry no pointers, or pointers
// that Windows marshals (WM_GETTEXT, WM_SETTEXT).
std::wstring editText(HWND edit);
bool setEditText(HWND edit, const std::wstring& text);
// The selection as EM_GETSEL answers it: start and end in UTF-16 units; both
// 0xFFFFFFFF when the program did not answer.
std::pair<DWORD, DWORD> selectionOf(HWND edit);
void select(HWND edit, int start, int end);
// SendMessage across processes that gives up after the time: the answer, or nothing
// when the program did not answer (hung, or gone).
std::optional<LRESULT> sendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                       std::chrono::milliseconds timeout = answerTimeout);

// The main window of vornelix and its children, found by the structure the program builds.
struct MainWindowTree {
    HWND main = nullptr;
    HWND toolbar = nullptr;
    HWND statusbar = nullptr;
    HWND client = nullptr;
    HWND splitter = nullptr;
    HWND input = nullptr;
    HWND bar = nullptr;
    HWND output = nullptr;
    HWND decode = nullptr;
    HWND copy = nullptr;
};
// Reads the tree; on a difference from the expected structure returns nothing and says why.
std::optional<MainWindowTree> readTree(HWND main, std::string& why);

// Real input through SendInput; the target must be in the foreground.
bool bringToForeground(HWND window, std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
void keyDown(WORD vk);
void keyUp(WORD vk);
// A key tap with modifiers held around it (VK_CONTROL, VK_SHIFT, VK_MENU).
void tapKey(WORD vk, std::initializer_list<WORD> modifiers = {});
// Typed characters as the keyboard's Unicode packets (KEYEVENTF_UNICODE).
void typeText(std::wstring_view text);
// Moves the pointer to a screen point with an absolute SendInput move; true once it is
// there and stays for `quiet`, with the windows under its old and new places having
// looked at what X reported meanwhile, before and after. With `expected`, that window
// must be the one at the point, before and after the move. Under Wine a late report of
// an earlier position can put the pointer back: the move is then made again, a few
// times at most. The arrival counts only when seen within 90 ms of the move, while
// Wine's GetCursorPos still answers Wine's place and not X's. With a `quiet` of 100 ms
// or more GetCursorPos asks X as well, so the move counts once X has the pointer there
// too. Not for moves while a system sizing loop runs: see moveInSizingLoop.
bool moveMouseTo(POINT screen, HWND expected = nullptr,
                 std::chrono::milliseconds quiet = std::chrono::milliseconds(80));
// A move of the pointer while the system's sizing loop runs, judged by what the loop did
// with it: true once `followed` holds (the window has the size the move asks for). The
// loop grabs the X pointer, so Wine refuses the driver's warp and X keeps the pointer
// where the button went down; Wine's GetCursorPos asks X once the pointer has been still
// for 100 ms and then reports that corner, although the loop took the move. The move is
// sent again when the loop has not followed it for a while.
bool moveInSizingLoop(POINT screen, const std::function<bool()>& followed,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
void mouseButton(DWORD downOrUpFlag);
void leftClickAt(POINT screen);
// The pointer's positions around the last few moves, with their times, for messages.
std::string pointerHistory();
// Records where the pointer is now into that history (from loops waiting after a move).
void notePointer();

// A marker through the input queue at the pointer's place: a left press and release
// over `window`, which captures the mouse on a left press. Seeing the capture come and
// go means the GUI thread has taken every input event sent before the press. False,
// with why, when the capture did not come or did not go.
bool pressAndReleaseHere(HWND window, std::string* why = nullptr);
// The same marker on the splitter bar, after a move of the pointer there. Returns false
// on timeout.
bool flushInput(const MainWindowTree& tree);

// Notes what the driver is doing now, for the watchdog's message on a hang; the note
// goes when the object does.
class Step {
public:
    explicit Step(std::string what);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    std::string previous_;
};
std::string currentStep();

// Clipboard helpers of the driver's own.
class ClipboardHold {
public:
    // Opens the clipboard for the driver (with a window of the driver's own thread).
    explicit ClipboardHold(HWND owner);
    ~ClipboardHold();
    ClipboardHold(const ClipboardHold&) = delete;
    ClipboardHold& operator=(const ClipboardHold&) = delete;
    bool open() const { return open_; }

private:
    bool open_ = false;
};
// CF_UNICODETEXT as stored: every unit of the block up to and including the first zero.
std::optional<std::wstring> clipboardUnicodeText(HWND owner, size_t* blockBytes = nullptr);
// Empties the clipboard and puts one byte string under `format`, and optionally a text.
bool putOnClipboard(HWND owner, UINT format, const std::string& bytes);
std::optional<std::string> clipboardBytes(HWND owner, UINT format);
// Waits until nobody has had the clipboard open for a while: under Wine the desktop
// process reads the clipboard after each change to pass it on to X, and a copy that
// ran meanwhile would find it open.
void settleClipboard();
// What the clipboard holds, for messages: its formats and its owner's process.
std::string describeClipboard(HWND owner);
// A hidden window of the driver's own thread to open the clipboard with.
HWND driverWindow();

// The directory holding the driver exe, with a trailing backslash.
std::wstring driverDirectory();
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// For messages of failed checks: the UTF-16 units in hex.
std::string unitsOf(std::wstring_view text);

}  // namespace vornelix::e2e

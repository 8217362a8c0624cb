/*
 * Test helpers that drive the program's real window from inside the test process. The pump feeds
 * waiting messages to the program's own handleMessage, so the tests run the same dispatch as the
 * real loop. ProgramWindow::build calls close() first, so each build starts with new slots and an
 * empty work queue. The fixtures reach everything through `program`. SetUp points it at the test's
 * own ProgramWindow, and SharedProgramWindowTest points it at one window shared by a whole suite.
 * HeldKeys and MessageSpy each change per-thread or per-window state for their own lifetime and
 * undo it in their destructors.
 */
#include "helpers.h"

#include <commctrl.h>

#include <cstdlib>
#include <cwchar>

#include "app/actions.h"
#include "toolkit/gui_queue.h"

namespace vornelix::toolkit::test {

int environmentDpi() {
    // An unset variable gives 96; a set one is read with atoi, so "144" gives 144.
    const char* value = std::getenv("VORNELIX_DPI");
    return value ? std::atoi(value) : 96;
}

const DpiFigures& figuresFor(int dpi) {
    // Rows follow DpiFigures' field order: dpi, fontHeight, outerWidth, outerHeight, margin,
    // spacing, bar, textBoxIdeal.
    static const DpiFigures table[] = {
        {96, -11, 800, 500, 9, 6, 5, 100},
        {120, -13, 1000, 625, 11, 8, 6, 125},
        {144, -16, 1200, 750, 14, 9, 8, 150},
        {192, -21, 1600, 1000, 18, 12, 10, 200},
    };
    for (const auto& row : table) {
        if (row.dpi == dpi) return row;
    }
    // An unlisted DPI fails the test without stopping it, and the first row is returned so the
    // caller can still go on comparing.
    ADD_FAILURE() << "no figures for " << dpi << " DPI";
    return table[0];
}

std::wstring className(HWND window) {
    // Names longer than 255 characters are cut; the array starts zeroed, so a failed call gives an
    // empty string.
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::wstring windowText(HWND window) {
    // Room for the reported length plus the terminating zero; the resize then keeps only the count
    // GetWindowTextW says it copied, which drops the zero and any slack.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::vector<HWND> childrenOf(HWND parent) {
    std::vector<HWND> children;
    // GW_CHILD gives the top of the child order and GW_HWNDNEXT walks down it; the fixture's
    // index-based accessors rely on this order.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

RECT rectIn(HWND child, HWND parent) {
    RECT r{};
    GetWindowRect(child, &r);
    // The RECT is read as two POINTs, top-left and bottom-right, and both are mapped from screen
    // to the parent's client coordinates.
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

int widthOf(const RECT& r) { return r.right - r.left; }
int heightOf(const RECT& r) { return r.bottom - r.top; }

SIZE clientSize(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // A client rectangle always starts at 0,0, so right and bottom are the size.
    return {r.right, r.bottom};
}

SIZE outerSize(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

LOGFONTW fontOf(HWND window) {
    LOGFONTW font{};
    auto handle = reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
    // EXPECT rather than ASSERT: a missing font fails the check and the zeroed LOGFONTW is still
    // returned.
    EXPECT_NE(handle, nullptr) << "no font on " << window;
    if (handle) GetObjectW(handle, sizeof font, &font);
    return font;
}

layout::DialogBaseUnits measuredBaseUnits(HWND window) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE extent{};
    // The width is averaged over all 52 letters, as dialog base units are defined.
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &extent);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    // ((cx / 26) + 1) / 2 is cx / 52 rounded to nearest: an extent of 312 gives 12, then 13, then
    // 6. The old font is selected back before the DC is released.
    return {((extent.cx / 26) + 1) / 2, metrics.tmHeight};
}

void pump(MainWindow& window) {
    // Nothing of our own is posted: work that waits for the loop must have woken it
    // itself, as it must for the real loop.
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) handleMessage(window, msg);
}

void pumpFor(MainWindow& window, DWORD milliseconds) {
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound; a
    // duration of zero pumps nothing.
    while (GetTickCount() - start < milliseconds) {
        // Sleeps up to 5 ms or until input arrives, so timers that fire in the gap are handled by
        // the following pump.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        pump(window);
    }
}

void resizeOuter(MainWindow& window, int width, int height) {
    // Only the size changes; the layout pass is applied from the message loop, hence the pump.
    SetWindowPos(window.hwnd(), nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump(window);
}

HeldKeys::HeldKeys(const std::vector<int>& keys) {
    // The whole table is saved, so the destructor restores every key and not only the ones set
    // here.
    GetKeyboardState(saved_);
    BYTE state[256] = {};
    // 0x80 is the down bit that GetKeyState reports; every other key reads as up and untoggled.
    // Each key must be below 256.
    for (int key : keys) state[key] = 0x80;
    SetKeyboardState(state);
}

HeldKeys::~HeldKeys() { SetKeyboardState(saved_); }

MessageSpy::MessageSpy(HWND window) : window_(window) {
    // Using this as both the subclass id and the reference data lets several spies sit on one
    // window and lets proc find its object.
    SetWindowSubclass(window_, proc, reinterpret_cast<UINT_PTR>(this), reinterpret_cast<DWORD_PTR>(this));
}

MessageSpy::~MessageSpy() {
    // A destroyed window has already lost its subclasses, so removal is tried only on a live one.
    if (IsWindow(window_)) RemoveWindowSubclass(window_, proc, reinterpret_cast<UINT_PTR>(this));
}

int MessageSpy::count(UINT msg) const {
    int n = 0;
    for (UINT m : seen_) n += m == msg;
    return n;
}

void MessageSpy::fakeText(LRESULT announced, std::wstring delivered) {
    text_ = std::make_pair(announced, std::move(delivered));
}

LRESULT CALLBACK MessageSpy::proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR ref) {
    auto* self = reinterpret_cast<MessageSpy*>(ref);
    // Every message is recorded before any faked answer, so count() sees the faked ones too.
    self->seen_.push_back(msg);
    if (msg == WM_GETTEXT) self->lastGetTextSize_ = wParam;
    if (self->text_) {
        if (msg == WM_GETTEXTLENGTH) return self->text_->first;
        if (msg == WM_GETTEXT) {
            const std::wstring& text = self->text_->second;
            // Copies the text and its zero when the buffer allows it: "abc" with wParam 10 gives n
            // = 4 and returns 3; a buffer size of 0 copies nothing and returns 0.
            std::size_t n = std::min<std::size_t>(text.size() + 1, wParam);
            std::wmemcpy(reinterpret_cast<wchar_t*>(lParam), text.c_str(), n);
            return static_cast<LRESULT>(n ? n - 1 : 0);
        }
    }
    // Fake text is checked before answer(); among several answers for one message, the first one
    // registered wins.
    for (const auto& [m, result] : self->overrides_) {
        if (m == msg) return result;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

MainWindowDesc ProgramWindow::description(layout::Size size) {
    return MainWindowDesc{
        .title = "vornelix",
        .size = size,
        .layout = VBoxDesc{},
        .children = {
            SplitterDesc{.children = {TextEditDesc{.slot = inTE}, TextEditDesc{.slot = outTE, .readOnly = true}}},
            PushButtonDesc{.label = "vor-nelix",
                           .onPress =
                               [this] {
                                   ++decodePresses;
                                   onDecodeClicked(inTE, outTE);
                               }},
            PushButtonDesc{.label = "copy output", .onPress = [this] { ++copyPresses; }},
        },
    };
}

std::optional<Error> ProgramWindow::build(layout::Size size) {
    // Closing first destroys any earlier window and drains its queued work before the slots are
    // replaced.
    close();
    inTE = std::make_shared<TextEditSlot>();
    outTE = std::make_shared<TextEditSlot>();
    BuildResult built = buildWindow(description(size));
    // On failure `window` stays empty, since close() has already reset it.
    if (built.error) return built.error;
    window = std::move(built.window);
    // Bounds are applied once more at the minimum, and the pump lets the resulting layout pass run
    // before any test looks.
    window->applyBoundsAtMinimum();
    pump(*window);
    return std::nullopt;
}

void ProgramWindow::close() {
    window.reset();
    // Whatever is still queued belongs to a window that is gone.
    runQueuedWork();
}

void ProgramWindowTest::SetUp() {
    // Pointing `program` at the test's own window lets the accessors work as they do in
    // SharedProgramWindowTest.
    program = &own_;
    auto error = own_.build();
    // error->message is read only when the assertion fails, that is, when error holds a value.
    ASSERT_FALSE(error) << error->message;
}

void ProgramWindowTest::TearDown() { own_.close(); }

// The input edit sits directly inside the splitter, so its parent is the splitter.
HWND ProgramWindowTest::splitter() const { return GetParent(input()); }

HWND ProgramWindowTest::bar() const {
    auto children = childrenOf(splitter());
    // The splitter's children are expected as input, bar, output; any other count gives nullptr,
    // so the tests fail instead of picking a wrong window.
    return children.size() == 3 ? children[1] : nullptr;
}

HWND ProgramWindowTest::decodeButton() const {
    auto children = childrenOf(client());
    // The client's children are the splitter and then the two buttons, in the order the
    // description lists them.
    return children.size() == 3 ? children[1] : nullptr;
}

HWND ProgramWindowTest::copyButton() const {
    auto children = childrenOf(client());
    return children.size() == 3 ? children[2] : nullptr;
}

}  // namespace vornelix::toolkit::test

/*
 * Starts the vornelix child for a test and drives it as a user would, then waits on effects it can
 * observe rather than on time: mouse capture for button presses, the clipboard sequence number or
 * stderr growth for copies, the focus for focus changes, and a sent WM_NULL to know the GUI thread
 * has caught up. startVornelix fills the Session that the other helpers read, so it has to succeed
 * first. The file also works out expected geometry on its own, apart from the program: figures per
 * DPI, the default dialog font's base units, and a version 6 button's ideal size.
 */
#include "tests/e2e/session.h"

#include <commctrl.h>


namespace vornelix::e2e {

using namespace std::chrono_literals;

namespace {

// Example: "/build/vornelix.exe" becomes "Z:\build\vornelix.exe"; a path that is already a Windows
// path only gets its forward slashes turned around.
std::wstring toWindowsPath(std::wstring path) {
    // Under Wine the drive Z: is the Unix root.
    if (!path.empty() && path.front() == L'/') path = L"Z:" + path;
    for (auto& c : path)
        if (c == L'/') c = L'\\';
    return path;
}

std::wstring& pathSlot() {
    // Worked out once, on first use: from the build-time path when one is defined, else next to
    // the driver. setVornelixPath overwrites this same static, so later calls to vornelixPath see
    // the new value.
    static std::wstring path =
#ifdef VORNELIX_EXE_PATH
        toWindowsPath(widen(VORNELIX_EXE_PATH));
#else
        driverDirectory() + L"vornelix.exe";
#endif
    return path;
}

}  // namespace

const std::wstring& vornelixPath() { return pathSlot(); }
void setVornelixPath(std::wstring path) { pathSlot() = toWindowsPath(std::move(path)); }
std::wstring sourceFilePath(const char* path) { return toWindowsPath(widen(path)); }

::testing::AssertionResult startVornelix(Session& session, const std::wstring& arguments, const wchar_t* desktop) {
    std::string error;
    session.child = Child::start(vornelixPath(), arguments, error, desktop);
    // A failed start returns the child's own error text.
    if (!session.child) return ::testing::AssertionFailure() << error;
    Step step("waiting for the main window of pid " + std::to_string(session.child->pid()));
    HWND main = waitForTopLevel(session.child->pid(), L"vornelix.MainWindow", 20s);
    // With no main window, the exit code tells whether the child ended (anything but STILL_ACTIVE)
    // or is still running, and its stderr is attached in both cases.
    if (!main) {
        DWORD status = 0;
        const bool ended = GetExitCodeProcess(session.child->process(), &status) && status != STILL_ACTIVE;
        return ::testing::AssertionFailure() << "no visible vornelix.MainWindow within 20 s; "
                                             << (ended ? "ended with status " + std::to_string(status) : "running")
                                             << "; stderr: " << session.child->errorOutput();
    }
    std::string why;
    // The first layout runs right after the window is shown; let it land.
    syncWith(MainWindowTree{main});
    // readTree may return a tree and still fill why; both cases fail, so a tree that only partly
    // matched never reaches a test.
    auto tree = readTree(main, why);
    if (!tree) return ::testing::AssertionFailure() << "window tree: " << why;
    if (!why.empty()) return ::testing::AssertionFailure() << "window tree: " << why;
    session.tree = *tree;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult startInForeground(Session& session, const std::wstring& arguments) {
    auto started = startVornelix(session, arguments);
    if (!started) return started;
    if (!bringToForeground(session.tree.main))
        return ::testing::AssertionFailure() << "the main window did not come to the foreground";
    return ::testing::AssertionSuccess();
}

void syncWith(const MainWindowTree& tree) {
    Step step("a sent message to the main window");
    // What follows a sync counts on it: a silent time-out would let a check race the program.
    if (!sendWithTimeout(tree.main, WM_NULL, 0, 0))
        ADD_FAILURE() << "the main window did not answer a sent message within "
                      << std::chrono::duration_cast<std::chrono::seconds>(answerTimeout).count() << " s";
}

static ::testing::AssertionResult followPress(const MainWindowTree& tree, HWND button,
                                              const std::function<void()>& down, const std::function<void()>& up) {
    Step step("a press of " + narrow(textOf(button)));
    // Capture and focus belong to a thread, so they are read on the main window's GUI thread.
    const DWORD thread = GetWindowThreadProcessId(tree.main, nullptr);
    auto capture = [&] {
        notePointer();
        return captureOf(thread);
    };
    down();
    // Capture by the button is taken as proof that the press reached it. On a time-out the button
    // is released first, so no held mouse button carries into later steps, and the report shows
    // where the pointer, foreground and focus were.
    if (!waitUntil([&] { return capture() == button; }, 5s, 1ms)) {
        up();
        POINT at{};
        GetCursorPos(&at);
        const HWND under = WindowFromPoint(at);
        return ::testing::AssertionFailure()
               << "the button did not take the press (no capture); pointer at " << at.x << "," << at.y << " over "
               << narrow(classOf(under)) << (under == button ? " (the button)" : "") << "; foreground "
               << (GetForegroundWindow() == tree.main ? "the main window" : narrow(classOf(GetForegroundWindow())))
               << "; focus on " << narrow(classOf(focusOf(thread))) << "; hung: " << IsHungAppWindow(tree.main)
               << "; the pointer went: " << pointerHistory();
    }
    // Release, wait for the capture to go, then sync: a message sent afterwards is answered only
    // once the press handler has returned.
    up();
    if (!waitUntil([&] { return capture() != button; }, 5s, 1ms))
        return ::testing::AssertionFailure() << "the button did not let the press go";
    syncWith(tree);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pressWithMouse(const MainWindowTree& tree, HWND button) {
    const POINT target = centreOf(button);
    // The pointer must reach the button's centre and stay there before the press, or the press
    // would go elsewhere.
    if (!moveMouseTo(target, button)) {
        POINT now{};
        GetCursorPos(&now);
        return ::testing::AssertionFailure() << "pointer did not reach the button at " << target.x << "," << target.y
                                             << " to stay but is at " << now.x << "," << now.y
                                             << " on a virtual screen of " << GetSystemMetrics(SM_CXVIRTUALSCREEN)
                                             << "x" << GetSystemMetrics(SM_CYVIRTUALSCREEN)
                                             << "; the pointer went: " << pointerHistory();
    }
    return followPress(
        tree, button, [] { mouseButton(MOUSEEVENTF_LEFTDOWN); }, [] { mouseButton(MOUSEEVENTF_LEFTUP); });
}

::testing::AssertionResult pressWithSpace(const MainWindowTree& tree, HWND button) {
    // Space goes to the focused window, so the focus is awaited first, and its failure is returned
    // unchanged.
    auto focused = waitForFocus(tree, button);
    if (!focused) return focused;
    return followPress(
        tree, button, [] { keyDown(VK_SPACE); }, [] { keyUp(VK_SPACE); });
}

CopyStart beforeCopy(const Session& session) {
    // Taken before the press; waitForCopy compares against both values.
    return {GetClipboardSequenceNumber(), session.child->errorOutput().size()};
}

::testing::AssertionResult waitForCopy(const Session& session, const CopyStart& start) {
    // Either sign counts; comparing the stderr size rather than its text means only bytes written
    // after beforeCopy pass.
    if (waitUntil([&] {
            return GetClipboardSequenceNumber() != start.sequence ||
                   session.child->errorOutput().size() > start.errorBytes;
        }, 5s))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the copy neither changed the clipboard nor wrote an error";
}

::testing::AssertionResult waitForFocus(const MainWindowTree& tree, HWND window) {
    const DWORD thread = GetWindowThreadProcessId(tree.main, nullptr);
    if (waitUntil([&] { return focusOf(thread) == window; }, 5s)) {
        // The sync after the focus arrives makes sure anything the focus change set off has been
        // handled.
        syncWith(tree);
        return ::testing::AssertionSuccess();
    }
    HWND now = focusOf(thread);
    return ::testing::AssertionFailure() << "focus expected on " << narrow(classOf(window)) << " "
                                         << narrow(textOf(window)) << ", but is on "
                                         << (now ? narrow(classOf(now)) + " " + narrow(textOf(now)) : "nothing");
}

int systemDpi() { return static_cast<int>(GetDpiForSystem()); }

const DpiFigures& figuresForThisDpi() {
    // Rows are matched on the exact dpi. An unlisted DPI gets a static row with only dpi set, so a
    // margin of 0 is how callers tell, as SizeAndLayoutAtThisDpi checks.
    static const DpiFigures table[] = {
        {96, {800, 500}, 9, 6, 5, -11},
        {120, {1000, 625}, 11, 8, 6, -13},
        {144, {1200, 750}, 14, 9, 8, -16},
        {192, {1600, 1000}, 18, 12, 10, -21},
    };
    const int dpi = systemDpi();
    for (const auto& row : table)
        if (row.dpi == dpi) return row;
    static DpiFigures unknown{};
    unknown.dpi = dpi;
    return unknown;
}

LOGFONTW defaultLogFont(int dpi) {
    LOGFONTW lf{};
    // 8 points in pixels, negative to ask for the character height: at 96 DPI, 8 * 96 / 72 = 10.67
    // rounds to 11, giving -11.
    lf.lfHeight = -MulDiv(8, dpi, 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    wcscpy_s(lf.lfFaceName, L"MS Shell Dlg 2");
    return lf;
}

FontMeasure measureDefaultFont(int dpi) {
    FontMeasure m;
    const LOGFONTW lf = defaultLogFont(dpi);
    HFONT font = CreateFontIndirectW(&lf);
    HDC dc = GetDC(nullptr);
    // The font is selected into a screen DC only for measuring; the old object is put back before
    // the DC is released and the font deleted, since a font still selected into a DC must not be
    // deleted.
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent{};
    const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, letters, 52, &extent);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    m.extent52 = extent.cx;
    m.tmHeight = tm.tmHeight;
    // Average character width rounded to the nearest pixel, e.g. extent52 312 gives 312 / 26 = 12,
    // then (12 + 1) / 2 = 6, and dluX(20) = MulDiv(20, 6, 4) = 30 pixels.
    m.baseWidth = ((m.extent52 / 26) + 1) / 2;
    m.baseHeight = m.tmHeight;
    return m;
}

namespace {

// An activation context of our own that asks for the version 6 common controls.
HANDLE commonControlsV6Context() {
    // Made once per process and kept for its life. The manifest file carries the process id so
    // that parallel driver processes do not share it; it is written and closed when out leaves
    // scope, before CreateActCtxW reads it, and deleted once the context exists. On failure
    // CreateActCtxW returns INVALID_HANDLE_VALUE, which naturalButtonSize checks.
    static HANDLE context = [] {
        wchar_t dir[MAX_PATH];
        GetTempPathW(MAX_PATH, dir);
        const std::wstring file = std::wstring(dir) + L"vornelix-e2e-cc6-" + std::to_wstring(GetCurrentProcessId()) +
                                  L".manifest";
        {
            const char text[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                   "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n"
                   "<dependency><dependentAssembly>\r\n"
                   "<assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\" "
                   "processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\r\n"
                   "</dependentAssembly></dependency>\r\n"
                   "</assembly>\r\n";
            UniqueHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
            DWORD written = 0;
            WriteFile(out.get(), text, sizeof text - 1, &written, nullptr);
        }
        ACTCTXW ctx{};
        ctx.cbSize = sizeof ctx;
        ctx.lpSource = file.c_str();
        HANDLE h = CreateActCtxW(&ctx);
        DeleteFileW(file.c_str());
        return h;
    }();
    return context;
}

}  // namespace

SIZE naturalButtonSize(const std::wstring& label, int dpi) {
    SIZE ideal{0, 0};
    HANDLE context = commonControlsV6Context();
    ULONG_PTR cookie = 0;
    // If the context could not be made or activated, the button is still created, just without it.
    const bool active = context != INVALID_HANDLE_VALUE && ActivateActCtx(context, &cookie);
    // The class registered inside the context is the version 6 button.
    HWND button = CreateWindowExW(0, L"BUTTON", label.c_str(), WS_POPUP | BS_PUSHBUTTON, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    // The context is deactivated right after creation, because the class is looked up when the
    // window is created.
    if (active) DeactivateActCtx(0, cookie);
    const LOGFONTW lf = defaultLogFont(dpi);
    HFONT font = CreateFontIndirectW(&lf);
    // The font is set before asking for the ideal size, since the ideal size depends on the
    // label's font; FALSE skips a redraw of this hidden window.
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageW(button, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal));
    // The button goes before the font it was using is deleted.
    DestroyWindow(button);
    DeleteObject(font);
    const FontMeasure m = measureDefaultFont(dpi);
    // 50 by 14 dialog units is the floor, e.g. with baseWidth 6 a button is never narrower than 75
    // pixels.
    return {std::max(ideal.cx, static_cast<LONG>(m.dluX(50))), std::max(ideal.cy, static_cast<LONG>(m.dluY(14)))};
}

std::string stderrSummary(Child& child) {
    const std::string text = child.errorOutput();
    // An empty stderr reads "(nothing)"; otherwise the text is quoted, so blank output can still
    // be told apart.
    return text.empty() ? "(nothing)" : "\"" + text + "\"";
}

}  // namespace vornelix::e2e

// What a user and another program see of vornelix's window right after start.
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <set>

#include "tests/e2e/session.h"

namespace vornelix::e2e {
namespace {

using namespace std::chrono_literals;

class Window : public ::testing::Test {
protected:
    // Each test gets a freshly started vornelix and leaves the start's window tree in s.tree.
    void SetUp() override { ASSERT_TRUE(startVornelix(s)); }
    Session s;
};

TEST_F(Window, TreeClassesTextsAndOrder) {
    const auto& t = s.tree;
    EXPECT_EQ(textOf(t.main), L"vornelix");
    EXPECT_EQ(textOf(t.decode), L"vor-nelix");
    EXPECT_EQ(textOf(t.copy), L"copy output");
    EXPECT_EQ(editText(t.input), L"");
    EXPECT_EQ(editText(t.output), L"");
    // The toolbar and status bar exist in the tree but must stay hidden, while the client
    // container is shown.
    EXPECT_FALSE(IsWindowVisible(t.toolbar));
    EXPECT_FALSE(IsWindowVisible(t.statusbar));
    EXPECT_TRUE(IsWindowVisible(t.client));
    // Exactly one main window, and no other visible top-level window of ours.
    EXPECT_EQ(topLevelWindowsOf(s.child->pid(), nullptr, true), std::vector<HWND>{t.main});

    // Left to right in the splitter: input box, bar, output box; top to bottom in the
    // client container: splitter, "vor-nelix", "copy output".
    const RECT in = rectIn(t.input, t.splitter), bar = rectIn(t.bar, t.splitter), out = rectIn(t.output, t.splitter);
    // Only the order is checked; touching edges pass.
    EXPECT_LE(in.right, bar.left);
    EXPECT_LE(bar.right, out.left);
    const RECT sp = rectIn(t.splitter, t.client), dec = rectIn(t.decode, t.client), cop = rectIn(t.copy, t.client);
    EXPECT_LE(sp.bottom, dec.top);
    EXPECT_LE(dec.bottom, cop.top);
}

TEST_F(Window, StylesAndControlIds) {
    const auto& t = s.tree;
    // The styles are compared exactly, so any extra bit, such as a border or a scroll bar, fails.
    const LONG_PTR editStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN;
    EXPECT_EQ(styleOf(t.input), editStyle) << std::hex << styleOf(t.input);
    EXPECT_EQ(styleOf(t.output), editStyle | ES_READONLY) << std::hex << styleOf(t.output);
    EXPECT_EQ(exStyleOf(t.input), WS_EX_CLIENTEDGE) << std::hex << exStyleOf(t.input);
    EXPECT_EQ(exStyleOf(t.output), WS_EX_CLIENTEDGE) << std::hex << exStyleOf(t.output);

    const LONG_PTR buttonStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON;
    for (HWND b : {t.decode, t.copy}) {
        EXPECT_EQ(styleOf(b), buttonStyle) << narrow(textOf(b)) << " " << std::hex << styleOf(b);
        // Only the type bits are compared: BS_PUSHBUTTON, not BS_DEFPUSHBUTTON.
        EXPECT_EQ(styleOf(b) & BS_TYPEMASK, BS_PUSHBUTTON) << "a default push button: " << narrow(textOf(b));
        // WM_GETDLGCODE is sent with a time-out, and no answer is fatal; a DLGC_DEFPUSHBUTTON bit
        // in the answer would mean the button acts as the default one.
        const auto code = sendWithTimeout(b, WM_GETDLGCODE, 0, 0);
        ASSERT_TRUE(code) << "no answer from " << narrow(textOf(b));
        EXPECT_EQ(*code & DLGC_DEFPUSHBUTTON, 0) << narrow(textOf(b));
        EXPECT_EQ(exStyleOf(b), 0) << narrow(textOf(b));
    }

    const LONG_PTR mainStyle = styleOf(t.main);
    // Every WS_OVERLAPPEDWINDOW bit must be present; other bits are allowed here.
    EXPECT_EQ(mainStyle & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW) << std::hex << mainStyle;
    EXPECT_TRUE(mainStyle & WS_CLIPSIBLINGS);
    EXPECT_TRUE(exStyleOf(t.main) & WS_EX_CONTROLPARENT);
    EXPECT_FALSE(exStyleOf(t.main) & WS_EX_LAYOUTRTL);
    for (HWND container : {t.client, t.splitter}) {
        EXPECT_EQ(styleOf(container), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS) << narrow(classOf(container));
        // WS_EX_CONTROLPARENT on both containers lets tab navigation step into their children.
        EXPECT_EQ(exStyleOf(container), WS_EX_CONTROLPARENT) << narrow(classOf(container));
    }
    EXPECT_EQ(styleOf(t.bar), WS_CHILD | WS_VISIBLE) << std::hex << styleOf(t.bar);
    EXPECT_EQ(exStyleOf(t.bar), 0);
    // Only these two status bar bits are checked; the rest of its style is free.
    EXPECT_EQ(styleOf(t.statusbar) & (SBARS_SIZEGRIP | SBARS_TOOLTIPS), SBARS_SIZEGRIP | SBARS_TOOLTIPS);

    // IDOK and IDCANCEL would turn Enter and Escape into presses.
    std::set<int> ids;
    for (HWND c : {t.splitter, t.input, t.bar, t.output, t.decode, t.copy}) {
        const int id = GetDlgCtrlID(c);
        EXPECT_NE(id, IDOK) << narrow(classOf(c));
        EXPECT_NE(id, IDCANCEL) << narrow(classOf(c));
        // insert returns false as its second member on a duplicate id.
        EXPECT_TRUE(ids.insert(id).second) << "control id " << id << " used twice";
    }
}

TEST_F(Window, InputBoxHasTheFocusAtStartWithNothingSelected) {
    ASSERT_TRUE(waitForFocus(s.tree, s.tree.input));
    // A selection of {0, 0} means the caret is at the start with nothing selected.
    EXPECT_EQ(selectionOf(s.tree.input), (std::pair<DWORD, DWORD>{0, 0}));
}

TEST_F(Window, RunsPerMonitorAwareAtTheSystemDpi) {
    const DPI_AWARENESS_CONTEXT context = GetWindowDpiAwarenessContext(s.tree.main);
    EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    EXPECT_EQ(static_cast<int>(GetDpiForWindow(s.tree.main)), systemDpi());
}

// Outer size, margins, spacing, bar, button heights and pane widths for this DPI.
TEST_F(Window, SizeAndLayoutAtThisDpi) {
    const auto& f = figuresForThisDpi();
    // A margin of 0 means the table had no row for this DPI, so the exact sizes below would be
    // meaningless.
    ASSERT_NE(f.margin, 0) << "no figures for " << f.dpi << " DPI";
    const auto& t = s.tree;
    const SIZE outer = sizeOf(screenRect(t.main));
    EXPECT_EQ(outer.cx, f.outer.cx);
    EXPECT_EQ(outer.cy, f.outer.cy);

    RECT client{};
    GetClientRect(t.main, &client);
    const int W = client.right, H = client.bottom;
    const RECT container = rectIn(t.client, t.main);
    // The client container must fill the main window's client area exactly.
    EXPECT_EQ(describe(container), describe(RECT{0, 0, W, H}));

    const SIZE decodeNatural = naturalButtonSize(L"vor-nelix", f.dpi);
    const SIZE copyNatural = naturalButtonSize(L"copy output", f.dpi);
    const RECT sp = rectIn(t.splitter, t.client), dec = rectIn(t.decode, t.client), cop = rectIn(t.copy, t.client);
    const int m = f.margin, gap = f.spacing;
    // The splitter's bottom is derived from decode's top, so its height is whatever the buttons
    // leave.
    EXPECT_EQ(describe(sp), describe(RECT{m, m, W - m, dec.top - gap}));
    EXPECT_EQ(describe(dec), describe(RECT{m, sp.bottom + gap, W - m, sp.bottom + gap + decodeNatural.cy}));
    EXPECT_EQ(describe(cop), describe(RECT{m, dec.bottom + gap, W - m, H - m}));
    EXPECT_EQ(sizeOf(cop).cy, copyNatural.cy);

    const RECT in = rectIn(t.input, t.splitter), bar = rectIn(t.bar, t.splitter), out = rectIn(t.output, t.splitter);
    const SIZE inner = sizeOf(sp);
    EXPECT_EQ(sizeOf(bar).cx, f.bar);
    const int shared = inner.cx - f.bar;
    // Example: splitter 761 wide with a bar of 5 gives shared 756, so 378 for each pane; with 757
    // shared, the left pane gets 379 and the right 378.
    const int left = shared - shared / 2;  // the left pane takes the odd pixel
    EXPECT_EQ(describe(in), describe(RECT{0, 0, left, inner.cy}));
    EXPECT_EQ(describe(bar), describe(RECT{left, 0, left + f.bar, inner.cy}));
    EXPECT_EQ(describe(out), describe(RECT{left + f.bar, 0, inner.cx, inner.cy}));
}

// The boxes' text is drawn in "MS Shell Dlg 2" at 8 points for this DPI: letters measured
// by the box itself (EM_POSFROMCHAR answers without pointers) match the driver's own font.
TEST_F(Window, BoxesDrawInTheDefaultFont) {
    const FontMeasure m = measureDefaultFont(systemDpi());
    const std::wstring letters = L"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // The driver's own measure of the 26 capitals, in the same font, for comparison with the
    // boxes.
    HDC dc = GetDC(nullptr);
    const LOGFONTW lf = defaultLogFont(systemDpi());
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE extent26{};
    GetTextExtentPoint32W(dc, letters.c_str(), 26, &extent26);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);

    for (HWND box : {s.tree.input, s.tree.output}) {
        // Capitals, then CR LF, then A: index 26 is just past Z on the first line and 28 is the A
        // starting the second, so the x difference is the letters' width and the y difference is
        // the line height.
        ASSERT_TRUE(setEditText(box, letters + L"\r\nA"));
        const auto at = [&](int index) {
            const LRESULT p = sendWithTimeout(box, EM_POSFROMCHAR, index, 0).value_or(-1);
            // Both words are cast to short so negative coordinates stay negative; with no answer,
            // value_or(-1) yields -1, -1.
            return POINT{static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p))};
        };
        const POINT first = at(0), past = at(26), nextLine = at(28);
        EXPECT_EQ(past.y, first.y) << "the letters wrapped";
        EXPECT_EQ(past.x - first.x, extent26.cx) << narrow(classOf(box));
        EXPECT_EQ(nextLine.y - first.y, m.tmHeight) << "line height";
        // The box is cleared so that the next one, and later checks, start from an empty box.
        ASSERT_TRUE(setEditText(box, L""));
    }
}

}  // namespace
}  // namespace vornelix::e2e

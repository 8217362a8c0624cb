// The windows that the program's description gives: classes, styles, order,
// identifiers, labels, fonts, colours and the size at the prefix's DPI.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "helpers.h"
#include "toolkit/font.h"
#include "toolkit/layout.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit::test {
namespace {

// Nothing here changes the window, so the tests share one.
class WindowTreeTest : public SharedProgramWindowTest<WindowTreeTest> {};

// The fixture's dpi(), the frame and the input box must all report the DPI the prefix is set to,
// since every expected figure below is for that DPI.
TEST_F(WindowTreeTest, WindowsHaveThePrefixesDpi) {
    EXPECT_EQ(dpi(), environmentDpi());
    EXPECT_EQ(windowDpi(main()), environmentDpi());
    EXPECT_EQ(windowDpi(input()), environmentDpi());
}

// Checks three levels of the tree by position: the frame's children, the client's and the
// splitter's, each exactly three windows.
TEST_F(WindowTreeTest, TreeAndOrder) {
    auto frame = childrenOf(main());
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0], client());
    EXPECT_EQ(className(frame[0]), L"vornelix.Client");
    EXPECT_EQ(className(frame[1]), L"ToolbarWindow32");
    EXPECT_EQ(className(frame[2]), L"msctls_statusbar32");

    auto items = childrenOf(client());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(className(items[0]), L"vornelix.Splitter");
    EXPECT_EQ(className(items[1]), L"Button");
    EXPECT_EQ(className(items[2]), L"Button");
    // The two buttons share one class, so only their labels tell them apart here.
    EXPECT_EQ(windowText(items[1]), L"vor-nelix");
    EXPECT_EQ(windowText(items[2]), L"copy output");

    auto panes = childrenOf(items[0]);
    ASSERT_EQ(panes.size(), 3u);
    EXPECT_EQ(panes[0], input());
    EXPECT_EQ(className(panes[1]), L"vornelix.SplitterBar");
    EXPECT_EQ(panes[2], output());
    EXPECT_EQ(className(panes[0]), L"Edit");
    EXPECT_EQ(className(panes[2]), L"Edit");
    // The edit boxes are plain Edit controls with no windows inside them.
    for (HWND box : {input(), output()}) EXPECT_TRUE(childrenOf(box).empty());

    EXPECT_EQ(className(main()), L"vornelix.MainWindow");
    EXPECT_EQ(windowText(main()), L"vornelix");
    // Both boxes start empty; a test that writes to a box must empty it again, as all tests share
    // one window.
    EXPECT_EQ(readBoxText(input()), "");
    EXPECT_EQ(readBoxText(output()), "");
}

struct Styled {
    const char* name;
    HWND window;
    DWORD style;
    DWORD exStyle;
};

TEST_F(WindowTreeTest, StylesAreExactlyThese) {
    const DWORD box = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD container = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    // Whole style words are compared, not masks, so an extra or missing bit fails. The output box
    // differs from the input only by ES_READONLY; only the bar lacks WS_CLIPSIBLINGS and a tab
    // stop.
    const Styled table[] = {
        {"client", client(), container, WS_EX_CONTROLPARENT},
        {"splitter", splitter(), container, WS_EX_CONTROLPARENT},
        {"bar", bar(), WS_CHILD | WS_VISIBLE, 0},
        {"input", input(), box, WS_EX_CLIENTEDGE},
        {"output", output(), box | ES_READONLY, WS_EX_CLIENTEDGE},
        {"decode", decodeButton(), button, 0},
        {"copy", copyButton(), button, 0},
    };
    for (const Styled& row : table) {
        SCOPED_TRACE(row.name);
        // GetWindowLongW gives a LONG; the cast makes both sides unsigned flag words.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(row.window, GWL_STYLE)), row.style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(row.window, GWL_EXSTYLE)), row.exStyle);
    }
}

TEST_F(WindowTreeTest, FrameStyleAndHiddenBars) {
    DWORD style = static_cast<DWORD>(GetWindowLongW(main(), GWL_STYLE));
    EXPECT_EQ(style, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_VISIBLE);
    DWORD exStyle = static_cast<DWORD>(GetWindowLongW(main(), GWL_EXSTYLE));
    // The system adds WS_EX_WINDOWEDGE to every overlapped window.
    EXPECT_EQ(exStyle & ~static_cast<DWORD>(WS_EX_WINDOWEDGE), static_cast<DWORD>(WS_EX_CONTROLPARENT));
    // The frame must not be mirrored for a right-to-left layout.
    EXPECT_FALSE(exStyle & WS_EX_LAYOUTRTL);

    HMENU menu = GetMenu(main());
    // The frame has a menu handle, but the menu holds no items.
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 0);

    auto frame = childrenOf(main());
    ASSERT_EQ(frame.size(), 3u);
    // Toolbar and status bar exist but stay hidden, and the toolbar holds no buttons. The status
    // bar's size grip and tooltip styles are checked by mask, since it may carry other bits.
    EXPECT_FALSE(IsWindowVisible(frame[1]));
    EXPECT_FALSE(IsWindowVisible(frame[2]));
    EXPECT_EQ(SendMessageW(frame[1], TB_BUTTONCOUNT, 0, 0), 0);
    DWORD status = static_cast<DWORD>(GetWindowLongW(frame[2], GWL_STYLE));
    EXPECT_EQ(status & (SBARS_SIZEGRIP | SBARS_TOOLTIPS), static_cast<DWORD>(SBARS_SIZEGRIP | SBARS_TOOLTIPS));
}

// Gathers every window of the three levels and requires each identifier to be at least 100, which
// keeps them clear of IDOK (1) and IDCANCEL (2). The set drops duplicates, so its size equals the
// window count only when no two are alike.
TEST_F(WindowTreeTest, IdentifiersFrom100AndNeitherOkNorCancel) {
    std::vector<HWND> all = childrenOf(main());
    for (HWND w : childrenOf(client())) all.push_back(w);
    for (HWND w : childrenOf(splitter())) all.push_back(w);
    std::set<int> ids;
    for (HWND w : all) {
        int id = GetDlgCtrlID(w);
        EXPECT_GE(id, 100) << className(w).size();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), all.size());
    // Creation order: input box before output box before the buttons.
    EXPECT_LT(GetDlgCtrlID(input()), GetDlgCtrlID(output()));
    EXPECT_LT(GetDlgCtrlID(output()), GetDlgCtrlID(decodeButton()));
    EXPECT_LT(GetDlgCtrlID(decodeButton()), GetDlgCtrlID(copyButton()));
}

// Each of the four classes is looked up in the executable's module. The button-face background is
// given as the colour index plus one, as class backgrounds are.
TEST_F(WindowTreeTest, OurClassesAsRegistered) {
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HICON application = LoadIconW(nullptr, IDI_APPLICATION);
    for (const wchar_t* name :
         {L"vornelix.MainWindow", L"vornelix.Client", L"vornelix.Splitter", L"vornelix.SplitterBar"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), name, &info));
        EXPECT_EQ(info.style, 0u);
        EXPECT_EQ(info.hCursor, arrow);
        EXPECT_EQ(info.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)));
        EXPECT_EQ(info.hIcon, application);
    }
}

TEST_F(WindowTreeTest, EveryControlAndWindowHasTheDefaultFontForItsDpi) {
    // The input box's font is the reference: each window, frame and containers included, must
    // return that same handle.
    HFONT shared = reinterpret_cast<HFONT>(SendMessageW(input(), WM_GETFONT, 0, 0));
    // Our own classes answer WM_GETFONT themselves: DefWindowProc keeps no font.
    for (HWND control : {main(), client(), splitter(), input(), output(), decodeButton(), copyButton()}) {
        SCOPED_TRACE(testing::PrintToString(className(control)));
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), shared);
        LOGFONTW font = fontOf(control);
        EXPECT_EQ(font.lfHeight, figures().fontHeight);
        EXPECT_EQ(font.lfWidth, 0);
        EXPECT_EQ(font.lfEscapement, 0);
        EXPECT_EQ(font.lfOrientation, 0);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfItalic, 0);
        EXPECT_EQ(font.lfUnderline, 0);
        EXPECT_EQ(font.lfStrikeOut, 0);
        EXPECT_EQ(font.lfCharSet, DEFAULT_CHARSET);
        EXPECT_EQ(font.lfOutPrecision, OUT_TT_PRECIS);
        EXPECT_EQ(font.lfClipPrecision, CLIP_DEFAULT_PRECIS);
        EXPECT_EQ(font.lfQuality, CLEARTYPE_QUALITY);
        // 0x22 is VARIABLE_PITCH | FF_SWISS, the value defaultLogFont sets; of all the fields only
        // the height depends on the DPI.
        EXPECT_EQ(font.lfPitchAndFamily, 0x22);
        EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Shell Dlg 2");
    }
}

// The frame's outer size, borders included, must match the figures the helpers give for this DPI.
TEST_F(WindowTreeTest, OuterSizeAtTheDpi) {
    SIZE outer = outerSize(main());
    EXPECT_EQ(outer.cx, figures().outerWidth);
    EXPECT_EQ(outer.cy, figures().outerHeight);
}

TEST_F(WindowTreeTest, TextBoxHints) {
    // Zero base units would make the minimum checks below pass with 0, so they must be measured.
    layout::DialogBaseUnits base = measuredBaseUnits(input());
    ASSERT_GT(base.width, 0);
    ASSERT_GT(base.height, 0);
    layout::SizeHints hints = program->inTE->edit->sizeHints(dpi());
    EXPECT_EQ(hints.ideal.width, figures().textBoxIdeal);
    EXPECT_EQ(hints.ideal.height, figures().textBoxIdeal);
    // The minimum is 20 by 12 dialog units: a horizontal unit is a quarter of the base width and a
    // vertical one an eighth of the base height, so base units of 7 by 16 give 35 by 24 pixels.
    EXPECT_EQ(hints.minimum.width, MulDiv(20, base.width, 4));
    EXPECT_EQ(hints.minimum.height, MulDiv(12, base.height, 8));
    // The text does not change them.
    ASSERT_FALSE(setBoxText(input(), std::string(2000, 'x')));
    EXPECT_EQ(program->inTE->edit->sizeHints(dpi()), hints);
    ASSERT_FALSE(setBoxText(input(), ""));
}

TEST_F(WindowTreeTest, ColoursOfTheBoxes) {
    // A memory DC with no window receives the colours the handler sets.
    HDC dc = CreateCompatibleDC(nullptr);
    struct Row {
        const char* name;
        UINT msg;
        HWND box;
        int background;
    } rows[] = {{"input", WM_CTLCOLOREDIT, input(), COLOR_WINDOW},
                {"output", WM_CTLCOLORSTATIC, output(), COLOR_BTNFACE}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Colours that no handler would choose are set first, so the checks below prove that the
        // handler overwrote both.
        SetTextColor(dc, RGB(1, 2, 3));
        SetBkColor(dc, RGB(4, 5, 6));
        // The splitter is the boxes' parent and answers for them. An editable box sends
        // WM_CTLCOLOREDIT and gets the window colour, while a read-only Edit sends
        // WM_CTLCOLORSTATIC and gets the button-face colour. Both get the window text colour.
        LRESULT brush = SendMessageW(splitter(), row.msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(row.box));
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(row.background));
        EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_WINDOWTEXT));
        EXPECT_EQ(GetBkColor(dc), GetSysColor(row.background));
    }
    DeleteDC(dc);
}

}  // namespace
}  // namespace vornelix::toolkit::test

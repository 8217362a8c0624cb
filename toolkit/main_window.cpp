/*
 * Builds the program's top-level window, lays out its controls and answers its messages. build()
 * runs in a fixed order: prepareFirstWindow, createFrame (frame, inner client window, menu, hidden
 * tool and status bars), then one control per described child, the size, the title and fixed
 * settings, and only then clears held_ and shows the window. Controls are reached from WM_COMMAND
 * and colour messages through byId_, indexed by identifier. The flags held_, shown_, stopped_ and
 * gone_ gate every layout in canLayout(). A layout request either runs at once during sizing or
 * posts one wakeMessage that later runs layoutNow().
 */
#include "toolkit/main_window.h"

#include <commctrl.h>

#include <string>
#include <utility>
#include <variant>

#include "toolkit/first_window.h"
#include "toolkit/font.h"
#include "toolkit/gui_queue.h"
#include "toolkit/push_button.h"
#include "toolkit/splitter.h"
#include "toolkit/text_edit.h"

namespace vornelix::toolkit {

namespace {

// Identifiers are handed out from here in order, so byId_[k] belongs to identifier 100 + k; the
// third allocation, for instance, gets 102.
constexpr int firstControlId = 100;

HMENU menuId(int id) { return reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)); }

// GetLastError is read here, so this must be called before any other API call can overwrite it;
// the text reads, for example, "SetMenu failed: Error 5".
Error failed(const char* what) { return Error{std::string(what) + " failed: Error " + std::to_string(GetLastError())}; }

layout::Size outerSizeOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

layout::Size clientSizeOf(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    // A client rectangle always starts at 0,0, so its right and bottom are the width and height.
    return {r.right, r.bottom};
}

}  // namespace

MainWindow::~MainWindow() {
    // Before the controls go: their windows reach them while being destroyed.
    window_.reset();
}

std::optional<Error> MainWindow::build(MainWindowDesc desc, FirstWindowApi& setUp) {
    if (auto error = prepareFirstWindow(setUp)) return error;
    if (auto error = createFrame()) return error;
    // A margin or spacing of 0 or less keeps the defaults.
    if (desc.layout.margin > 0) margin96_ = desc.layout.margin;
    if (desc.layout.spacing > 0) spacing96_ = desc.layout.spacing;

    for (ElementDesc& child : desc.children) {
        // Ours before its window exists: when the building fails, the windows live
        // on until this object goes, and must not reach a freed one meanwhile.
        Control& item = *items_.emplace_back(makeControl(child));
        if (auto error = buildElement(child, client_, item)) return error;
        item.applyDpi(dpi_);  // put into its container: the font once more
    }

    // The wanted size is given at 96 DPI; at 144 DPI, 800 by 500 becomes 1200 by 750, then is
    // raised to the outer minimum. It is applied only when both sides are positive.
    if (desc.size.width > 0 && desc.size.height > 0) {
        layout::Size wanted{layout::scale(desc.size.width, dpi_), layout::scale(desc.size.height, dpi_)};
        layout::Size outer = layout::raiseToMinimum(wanted, outerMinimumSize());
        RECT r{};
        GetWindowRect(hwnd_, &r);
        if (!MoveWindow(hwnd_, r.left, r.top, outer.width, outer.height, TRUE)) return failed("MoveWindow");
    }

    if (auto error = setBoxText(hwnd_, desc.title)) return error;
    for (auto& item : items_) {
        if (auto error = item->applyFixedSettings()) return error;
    }
    // Until here canLayout() is false, so the layout requests raised while building are dropped;
    // the single pass below replaces them.
    held_ = false;

    DrawMenuBar(hwnd_);
    ShowWindow(hwnd_, SW_SHOWNA);
    shown_ = true;

    // The first pass: the window first grows to what its contents need.
    layout::Size client = clientSizeOf(hwnd_);
    layout::Size least = contentsMinimum();
    if (client.width < least.width || client.height < least.height) {
        layout::Size outer = layout::raiseToMinimum(outerSizeOf(hwnd_), outerMinimumSize());
        SetWindowPos(hwnd_, nullptr, 0, 0, outer.width, outer.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    layoutNow();
    return std::nullopt;
}

std::optional<Error> MainWindow::createFrame() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND created = CreateWindowExW(WS_EX_CONTROLPARENT, mainWindowClass, nullptr, WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS,
                                   CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                   instance, this);
    if (!created) return failed("CreateWindowEx(main window)");
    window_.reset(created);
    // A process default layout of right-to-left would mirror the window.
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    if (exStyle & WS_EX_LAYOUTRTL) SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, exStyle & ~WS_EX_LAYOUTRTL);
    dpi_ = windowDpi(hwnd_);
    applyDefaultFont(hwnd_, dpi_);

    layout::Size client = clientSizeOf(hwnd_);
    if (!CreateWindowExW(WS_EX_CONTROLPARENT, clientClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                         client.width, client.height, hwnd_, menuId(allocateId(nullptr)), instance, this))
        return failed("CreateWindowEx(client)");
    applyDefaultFont(client_, dpi_);

    HMENU menu = CreateMenu();
    if (!menu) return failed("CreateMenu");
    if (!SetMenu(hwnd_, menu)) {
        // The error is built before DestroyMenu so that it still carries SetMenu's error code.
        Error error = failed("SetMenu");
        DestroyMenu(menu);
        return error;
    }

    // Both bars are created without WS_VISIBLE. TB_BUTTONSTRUCTSIZE must reach a toolbar before
    // any buttons are added.
    toolBar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, WS_CHILD, 0, 0, 0, 0, hwnd_,
                               menuId(allocateId(nullptr)), instance, nullptr);
    if (!toolBar_) return failed("CreateWindowEx(ToolbarWindow32)");
    SendMessageW(toolBar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0, 0, 0, 0,
                                 hwnd_, menuId(allocateId(nullptr)), instance, nullptr);
    if (!statusBar_) return failed("CreateWindowEx(msctls_statusbar32)");
    return std::nullopt;
}

// Any element that is neither a text box nor a push button is taken as a splitter; std::get throws
// if it holds something else. A bar width of 0 or less falls back to splitterBar96.
std::unique_ptr<Control> MainWindow::makeControl(ElementDesc& desc) {
    if (auto* box = std::get_if<TextEditDesc>(&desc)) return std::make_unique<TextEdit>(box->readOnly);
    if (auto* button = std::get_if<PushButtonDesc>(&desc))
        return std::make_unique<PushButton>(std::move(button->label), std::move(button->onPress));
    auto& split = std::get<SplitterDesc>(desc);
    return std::make_unique<Splitter>(*this, split.barWidth > 0 ? split.barWidth : layout::splitterBar96);
}

std::optional<Error> MainWindow::buildElement(ElementDesc& desc, HWND parent, Control& control) {
    // The identifier names the object only once its window exists: a command for
    // the identifier of a window that could not be made finds nothing.
    int id = allocateId(nullptr);
    // The slot is reserved with nullptr; it is filled only after create() succeeds, so a failed
    // control leaves a slot that controlById reports as nullptr.
    std::optional<Error> error;
    if (auto* box = std::get_if<TextEditDesc>(&desc)) {
        error = static_cast<TextEdit&>(control).create(parent, id, box->slot);
    } else if (std::holds_alternative<PushButtonDesc>(desc)) {
        error = static_cast<PushButton&>(control).create(parent, id);
    } else {
        error = static_cast<Splitter&>(control).create(parent, id);
    }
    if (error) return error;
    byId_[static_cast<std::size_t>(id - firstControlId)] = &control;
    if (auto* split = std::get_if<SplitterDesc>(&desc)) return buildPanes(*split, static_cast<Splitter&>(control));
    return std::nullopt;
}

// Each pane is adopted before its window is built, and placePane runs after each one; adoptPane
// returns nullptr once two panes are held.
std::optional<Error> MainWindow::buildPanes(SplitterDesc& desc, Splitter& splitter) {
    for (ElementDesc& child : desc.children) {
        Control* pane = splitter.adoptPane(makeControl(child));
        if (!pane) return Error{"a splitter holds two panes"};
        if (auto error = buildElement(child, splitter.hwnd(), *pane)) return error;
        if (auto error = splitter.placePane(dpi_)) return error;
    }
    // This also rejects a splitter described with zero panes or only one.
    if (splitter.panes().size() != 2) return Error{"a splitter holds two panes"};
    return std::nullopt;
}

// Keeps the window's position and raises only its size, side by side, to the current outer
// minimum.
void MainWindow::applyBoundsAtMinimum() {
    if (gone_) return;
    RECT r{};
    GetWindowRect(hwnd_, &r);
    layout::Size outer = layout::raiseToMinimum({r.right - r.left, r.bottom - r.top}, outerMinimumSize());
    SetWindowPos(hwnd_, nullptr, r.left, r.top, outer.width, outer.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::vector<layout::BoxItem> MainWindow::boxItems() {
    std::vector<layout::BoxItem> boxItems;
    boxItems.reserve(items_.size());
    for (auto& item : items_) boxItems.push_back({item->sizeHints(dpi_)});
    return boxItems;
}

layout::Size MainWindow::contentsMinimum() {
    return layout::boxMinimumSize(margin(), spacing(), boxItems());
}

// The frame (outer minus client) is measured lazily on first need and refreshed on each
// WM_WINDOWPOSCHANGED.
layout::Size MainWindow::outerMinimumSize() {
    if (!frameKnown_) rememberFrame();
    return layout::outerMinimum(contentsMinimum(), frameOuter_, frameClient_);
}

void MainWindow::rememberFrame() {
    // While minimised the window is an icon's size without a client area; and while
    // it is being restored the system asks for the minimum before either is back.
    if (IsIconic(hwnd_)) return;
    frameOuter_ = outerSizeOf(hwnd_);
    frameClient_ = clientSizeOf(hwnd_);
    frameKnown_ = true;
}

// Identifiers are never reused. The client window, the tool bar and the status bar also take one
// with nullptr, so commands carrying those identifiers find no control.
int MainWindow::allocateId(Control* control) {
    byId_.push_back(control);
    return firstControlId + static_cast<int>(byId_.size()) - 1;
}

Control* MainWindow::controlById(int id) const {
    if (id < firstControlId || id - firstControlId >= static_cast<int>(byId_.size())) return nullptr;
    return byId_[static_cast<std::size_t>(id - firstControlId)];
}

std::optional<LRESULT> MainWindow::forwardFromChild(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        // IDOK and IDCANCEL, which the dialog keyboard handling sends for Enter and
        // Escape, name no control of ours and so do nothing.
        Control* control = controlById(LOWORD(wParam));
        // Only a command from the control's own window, or one with no window (menus and
        // accelerators), is forwarded. WM_COMMAND always returns 0 here, so it never reaches the
        // default processing.
        if (control && (!lParam || reinterpret_cast<HWND>(lParam) == control->hwnd()))
            control->onCommand(HIWORD(wParam));
        return 0;
    }
    if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
        HWND child = reinterpret_cast<HWND>(lParam);
        Control* control = controlById(GetDlgCtrlID(child));
        // A colour request from a child that is not one of our controls falls through to the
        // default processing.
        if (!control || control->hwnd() != child) return std::nullopt;
        return control->onColor(reinterpret_cast<HDC>(wParam));
    }
    return std::nullopt;
}

bool MainWindow::canLayout() const {
    // A minimised window has no client area; laying it out would squeeze the panes.
    return hwnd_ && shown_ && !held_ && !stopped_ && !gone_ && IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
}

void MainWindow::requestLayout() {
    if (!canLayout()) return;
    if (sizing_) {
        // The system's next sizing step waits until this size is laid out.
        layoutNow();
    } else if (!pending_) {
        // Once per pass: a newer request before the wake-up is answered changes nothing.
        pending_ = true;
        PostMessageW(hwnd_, wakeMessage, 0, 0);
    }
}

void MainWindow::applyPendingLayout() {
    if (pending_) layoutNow();
}

// pending_ is cleared first, so a request made during this pass posts a fresh wake-up.
void MainWindow::layoutNow() {
    pending_ = false;
    if (!canLayout()) return;
    // The first group holds the top-level items; groups that layoutInside adds follow and are
    // applied in order, each as one deferred batch.
    LayoutPass pass = computeLayout();
    for (const auto& group : pass.groups) {
        // When the system cannot move the controls, the rest of the pass is dropped.
        HDWP batch = BeginDeferWindowPos(static_cast<int>(group.size()));
        for (const Placement& p : group) {
            // This checks BeginDeferWindowPos's result and each DeferWindowPos result; a failed
            // DeferWindowPos returns null, so the loop stops there.
            if (!batch) return;
            batch = DeferWindowPos(batch, p.window, nullptr, p.rect.x, p.rect.y, p.rect.width, p.rect.height,
                                   SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!batch || !EndDeferWindowPos(batch)) return;
    }
    giveFirstFocus();
}

LayoutPass MainWindow::computeLayout() {
    LayoutPass pass;
    layout::Size client = clientSizeOf(client_);
    // Returns one rectangle per item, in the same order as items_, which is why the rects and
    // items are indexed together below.
    std::vector<layout::Rect> rects = layout::layoutVerticalBox({client, margin(), spacing()}, boxItems());
    std::vector<Placement>& box = pass.groups.emplace_back();
    for (std::size_t i = 0; i < items_.size(); ++i) box.push_back({items_[i]->hwnd(), rects[i]});
    for (std::size_t i = 0; i < items_.size(); ++i) {
        items_[i]->layoutInside({rects[i].width, rects[i].height}, dpi_, pass);
    }
    return pass;
}

// Focus that already lies inside the window is left alone. Otherwise focus goes to the first
// visible, enabled tab-stop window that EnumChildWindows reports under the client window.
void MainWindow::giveFirstFocus() {
    HWND focus = GetFocus();
    if (focus && focus != hwnd_ && IsChild(hwnd_, focus)) return;
    HWND target = nullptr;
    EnumChildWindows(
        client_,
        [](HWND child, LPARAM found) -> BOOL {
            if (IsWindowVisible(child) && IsWindowEnabled(child) && (GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP)) {
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&target));
    if (!target) return;
    SetFocus(target);
    if (GetFocus() != target) return;
    if (TextEdit::fromHwnd(target)) {
        // Select-all runs from the queue after a 1 ms timer, and only if the box still has the
        // focus then; focus moved elsewhere meanwhile is left as it is.
        queueWorkAfter(1, [target] {
            if (GetFocus() == target) SendMessageW(target, EM_SETSEL, 0, -1);
        });
    }
}

void MainWindow::onActivate(bool active) {
    if (!active) {
        HWND focus = GetFocus();
        // Only a focused window inside ours is remembered; on reactivation it gets the focus back
        // if it is still our child.
        rememberedFocus_ = (focus && IsChild(hwnd_, focus)) ? focus : nullptr;
        return;
    }
    // Unlike the default processing, the main window itself never takes the focus.
    if (rememberedFocus_ && IsChild(hwnd_, rememberedFocus_)) SetFocus(rememberedFocus_);
}

void MainWindow::onDpiChanged(int dpi, const RECT& suggested) {
    // With held_ set, layout requests raised while the fonts and DPI change are dropped; one
    // request follows once all items are updated.
    held_ = true;
    dpi_ = dpi;
    applyDefaultFont(client_, dpi_);
    applyDefaultFont(hwnd_, dpi_);
    for (auto& item : items_) item->applyDpi(dpi_);
    held_ = false;
    requestLayout();
    // The panes keep their pixel widths: the split is not set again.
    layout::Size wanted{suggested.right - suggested.left, suggested.bottom - suggested.top};
    // The system's suggested rectangle keeps its position, but its size is raised to the minimum
    // at the new DPI.
    layout::Size outer = layout::raiseToMinimum(wanted, outerMinimumSize());
    SetWindowPos(hwnd_, nullptr, suggested.left, suggested.top, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::resizeFrameChildren(int width, int height) {
    MoveWindow(client_, 0, 0, width, height, TRUE);
    // Hidden throughout, both bars keep the client area's width.
    SendMessageW(toolBar_, TB_AUTOSIZE, 0, 0);
    SendMessageW(statusBar_, WM_SIZE, 0, 0);
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = windowObject<MainWindow>(hwnd, msg, lParam, &MainWindow::hwnd_);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // WM_NCDESTROY is the window's last message; release() keeps the handle owner from destroying
    // a window that is already gone.
    if (msg == WM_NCDESTROY) {
        self->gone_ = true;
        self->window_.release();  // the system has destroyed it
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->handle(msg, wParam, lParam);
}

LRESULT MainWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Child notifications are answered first, then font queries, and only then this window's own
    // messages.
    if (auto answer = forwardFromChild(msg, wParam, lParam)) return *answer;
    if (auto answer = answerFontMessage(hwnd_, font_, msg, wParam, lParam)) return *answer;
    switch (msg) {
    case wakeMessage:
        // From our loop or from a modal one (a message box, a dialog) alike.
        applyPendingLayout();
        return 0;
    case WM_WINDOWPOSCHANGED:
        rememberFrame();
        break;  // the default processing sends WM_SIZE and WM_MOVE
    case WM_SIZE:
        // WM_SIZE can arrive while the main window is still being created, before the client
        // window exists.
        if (client_) resizeFrameChildren(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        // Before the window is shown, or once it is gone, the system's own minimum applies.
        if (shown_ && !gone_) {
            layout::Size least = outerMinimumSize();
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {least.width, least.height};
            return 0;
        }
        break;
    case WM_ENTERSIZEMOVE:
        sizing_ = true;
        return 0;
    case WM_EXITSIZEMOVE:
        sizing_ = false;
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_CLOSE:
        // Nothing is asked and nothing can cancel it.
        stopped_ = true;
        pending_ = false;
        DestroyWindow(hwnd_);
        return 0;
    case WM_DESTROY:
        // No WM_QUIT: the message loop sees the window gone and ends by itself.
        gone_ = true;
        return 0;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK MainWindow::clientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = windowObject<MainWindow>(hwnd, msg, lParam, &MainWindow::client_);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        self->client_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->handleClient(msg, wParam, lParam);
}

// The top-level controls are children of the client window, so their commands and colour requests
// arrive here; a resize of the client window triggers a new layout.
LRESULT MainWindow::handleClient(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (auto answer = forwardFromChild(msg, wParam, lParam)) return *answer;
    if (auto answer = answerFontMessage(client_, clientFont_, msg, wParam, lParam)) return *answer;
    switch (msg) {
    case WM_SIZE:
        requestLayout();
        return 0;
    }
    return DefWindowProcW(client_, msg, wParam, lParam);
}

}  // namespace vornelix::toolkit

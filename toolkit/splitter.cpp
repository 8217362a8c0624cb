/*
 * Implements the splitter: a container window holding two panes, plus a bar window between them,
 * with both windows pointing back at this one object. Panes are adopted before their windows exist
 * and then placed, and placing the second one creates the bar. Each layout pass calls sizeHints
 * first, which stores the pane hints and the bar width that layoutInside, dragTo and endDrag read
 * later. A drag moves only the bar window while the button is held. On release, the model's pane
 * widths are taken from where the bar stands, and the owner is asked for a new pass.
 */
#include "toolkit/splitter.h"

#include <windowsx.h>

#include <algorithm>

#include "toolkit/first_window.h"
#include "toolkit/main_window.h"

namespace vornelix::toolkit {

std::optional<Error> Splitter::create(HWND parent, int id) {
    // WS_EX_CONTROLPARENT lets dialog keyboard navigation reach the panes. This object is the
    // creation parameter that windowProc hands to windowObject.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, splitterClass, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                            0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), this);
    if (!hwnd_) return Error{"CreateWindowEx(splitter) failed: Error " + std::to_string(GetLastError())};
    return std::nullopt;
}

Splitter::~Splitter() {
    // Windows that outlive this object (a parent never destroyed) must not reach it.
    for (HWND window : {hwnd_, bar_}) {
        if (window) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

Control* Splitter::adoptPane(std::unique_ptr<Control> pane) {
    // A third pane is refused, because the model and layoutInside handle exactly two.
    if (panes_.size() == 2) return nullptr;
    panes_.push_back(std::move(pane));
    // One model entry per pane keeps model_.panes indexed like panes_.
    model_.panes.emplace_back();
    return panes_.back().get();
}

std::optional<Error> Splitter::placePane(int dpi) {
    panes_.back()->applyDpi(dpi);
    if (panes_.size() < 2) return std::nullopt;

    // The bar gets an identifier of its own but no Control, as it is not a control of ours.
    int id = owner_.allocateId(nullptr);
    bar_ = CreateWindowExW(0, splitterBarClass, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, hwnd_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), this);
    if (!bar_) return Error{"CreateWindowEx(splitter bar) failed: Error " + std::to_string(GetLastError())};
    // Between the panes in the child order, right behind the first one.
    SetWindowPos(bar_, panes_[0]->hwnd(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return std::nullopt;
}

layout::SizeHints Splitter::sizeHints(int dpi) {
    // These are refilled on every pass. With fewer than two panes the count is not two, so
    // layoutInside and beginDrag do nothing and the splitter gives empty hints.
    paneHints_.clear();
    for (auto& pane : panes_) paneHints_.push_back(pane->sizeHints(dpi));
    barWidth_ = layout::scale(barWidth96_, dpi);
    if (paneHints_.size() != 2) return {};
    return layout::splitterHints(paneHints_[0], paneHints_[1], barWidth_);
}

void Splitter::layoutInside(layout::Size size, int dpi, LayoutPass& pass) {
    if (panes_.size() != 2 || paneHints_.size() != 2) return;
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        model_.panes[i].minimumWidth = paneHints_[i].minimum.width;
        model_.panes[i].mayGrow = paneHints_[i].horizontal.mayGrow;
    }
    // For example, a width of 400 with a 5-pixel bar leaves 395 for the two panes.
    int available = size.width - barWidth_;
    // The split is set once, from the first pass's width. Later passes keep it and only call share
    // with the new width.
    if (!splitSet_) {
        model_.setSplit(available);
        splitSet_ = true;
    }
    model_.share(available);
    // The three rects are the left pane, the bar and the right pane, in that order, as the indices
    // below rely on.
    std::vector<layout::Rect> rects = model_.place(barWidth_, size.height);
    pass.groups.push_back({{panes_[0]->hwnd(), rects[0]}, {bar_, rects[1]}, {panes_[1]->hwnd(), rects[2]}});
    for (std::size_t i = 0; i < panes_.size(); ++i) {
        const layout::Rect& r = rects[i == 0 ? 0 : 2];
        // Each pane lays out its own children inside its rect, adding them to the same pass.
        panes_[i]->layoutInside({r.width, r.height}, dpi, pass);
    }
}

std::optional<Error> Splitter::applyFixedSettings() {
    for (auto& pane : panes_) {
        if (auto error = pane->applyFixedSettings()) return error;
    }
    return std::nullopt;
}

void Splitter::applyDpi(int dpi) {
    Control::applyDpi(dpi);
    for (auto& pane : panes_) pane->applyDpi(dpi);
}

RECT Splitter::rectInSplitter(HWND child) const {
    RECT r{};
    GetWindowRect(child, &r);
    // This maps two points, the top-left and bottom-right corners, from screen to splitter client
    // coordinates.
    MapWindowPoints(HWND_DESKTOP, hwnd_, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void Splitter::beginDrag(int x) {
    if (panes_.size() != 2 || paneHints_.size() != 2) return;
    // Capture keeps moves coming to the bar after the pointer leaves it. The bar is repainted at
    // once so its drag colour shows.
    SetCapture(bar_);
    pressX_ = x;
    dragging_ = true;
    InvalidateRect(bar_, nullptr, FALSE);
    UpdateWindow(bar_);
}

void Splitter::dragTo(int x) {
    RECT bar = rectInSplitter(bar_);
    RECT left = rectInSplitter(panes_[0]->hwnd());
    RECT right = rectInSplitter(panes_[1]->hwnd());
    // The grabbed point stays under the pointer, within the panes' minimum widths.
    int newLeft = layout::clampBarLeft(bar.left + (x - pressX_), left.left, paneHints_[0].minimum.width, right.right,
                                       paneHints_[1].minimum.width, barWidth_);
    // If the clamped position is unchanged, nothing moves or repaints.
    if (newLeft == bar.left) return;
    SetWindowPos(bar_, nullptr, newLeft, bar.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(bar_, nullptr, FALSE);
    // The strip of the panes that the bar left is painted again.
    int width = bar.right - bar.left;
    RECT uncovered = bar;
    // For a bar at 200..205: moving to 210 uncovers 200..205, and moving to 202 uncovers 200..202.
    // Moving left to 196 uncovers max(200, 201)..205, which is 201..205.
    if (newLeft > bar.left) {
        uncovered.right = std::min<LONG>(bar.right, newLeft);
    } else {
        uncovered.left = std::max<LONG>(bar.left, newLeft + width);
    }
    RedrawWindow(hwnd_, &uncovered, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Splitter::endDrag() {
    // Only the first end counts. ReleaseCapture after WM_LBUTTONUP sends WM_CAPTURECHANGED, which
    // calls endDrag again.
    if (!dragging_) return;
    dragging_ = false;
    RECT bar = rectInSplitter(bar_);
    RECT left = rectInSplitter(panes_[0]->hwnd());
    RECT right = rectInSplitter(panes_[1]->hwnd());
    // The widths come from the bar's final left edge against the outer edges of the two panes.
    layout::DragResult widths = layout::widthsAfterDrag(bar.left, barWidth_, left.left, right.right);
    // The growth counts stay: a drag is not a change of the window's width.
    model_.panes[0].width = widths.leftWidth;
    model_.panes[1].width = widths.rightWidth;
    // The bar stops drawing its colour; the splitter's background shows there again.
    RedrawWindow(hwnd_, &bar, nullptr, RDW_INVALIDATE | RDW_ERASE);
    InvalidateRect(panes_[0]->hwnd(), nullptr, TRUE);
    InvalidateRect(panes_[1]->hwnd(), nullptr, TRUE);
    // Until this pass runs, the panes keep their old sizes beside the moved bar.
    owner_.requestLayout();
}

LRESULT CALLBACK Splitter::windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = windowObject<Splitter>(hwnd, msg, lParam, &Splitter::hwnd_);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // WM_NCDESTROY is the window's last message. Clearing hwnd_ keeps the destructor from touching
    // a destroyed window.
    if (msg == WM_NCDESTROY) {
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->handle(msg, wParam, lParam);
}

LRESULT Splitter::handle(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The splitter is its panes' parent, so their commands and colour requests go to the owner
    // first.
    if (auto answer = owner_.forwardFromChild(msg, wParam, lParam)) return *answer;
    if (auto answer = answerFontMessage(hwnd_, font_, msg, wParam, lParam)) return *answer;
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

LRESULT CALLBACK Splitter::barProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = windowObject<Splitter>(hwnd, msg, lParam, &Splitter::bar_);
    if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        self->bar_ = nullptr;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    return self->handleBar(msg, wParam, lParam);
}

LRESULT Splitter::handleBar(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETCURSOR: {
        // The cursor is loaded once and shared by every bar.
        static const HCURSOR sizeWE = LoadCursorW(nullptr, IDC_SIZEWE);
        SetCursor(sizeWE);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
        beginDrag(GET_X_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (dragging_) dragTo(GET_X_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        endDrag();
        if (GetCapture() == bar_) ReleaseCapture();
        return 0;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_XBUTTONUP:
        endDrag();
        // This falls through to the default processing.
        break;
    case WM_CAPTURECHANGED:
        // Capture taken away mid-drag (another window, a system dialog): the drag
        // ends where the bar stands rather than waiting for a release we will not see.
        endDrag();
        return 0;
    case WM_ERASEBKGND:
        // Nothing is erased here, because WM_PAINT either fills the bar or leaves it as the
        // splitter painted it.
        return 1;
    case WM_PAINT:
        if (dragging_) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(bar_, &paint);
            FillRect(dc, &paint.rcPaint, barDragBrush());
            EndPaint(bar_, &paint);
        } else {
            ValidateRect(bar_, nullptr);
        }
        return 0;
    }
    return DefWindowProcW(bar_, msg, wParam, lParam);
}

}  // namespace vornelix::toolkit

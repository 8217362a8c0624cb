// The part of a native child window that the layout and the window frame talk to.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/font.h"
#include "toolkit/layout.h"

namespace vornelix::toolkit {

// Where one window goes in a layout pass, in its parent's client coordinates.
struct Placement {
    HWND window = nullptr;
    layout::Rect rect;
};

// The result of one layout pass, grouped by parent: one DeferWindowPos batch may
// only hold windows of one parent.
struct LayoutPass {
    std::vector<std::vector<Placement>> groups;
};

class Control {
public:
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    HWND hwnd() const { return hwnd_; }

    // Minimum size, ideal size and stretch flags in pixels at dpi, worked out anew
    // on every call.
    virtual layout::SizeHints sizeHints(int dpi) = 0;

    // Lays out this control's own children for its new size (a container's part of
    // a pass); called right after sizeHints in the same pass.
    virtual void layoutInside(layout::Size /*size*/, int /*dpi*/, LayoutPass& /*pass*/) {}

    // The settings that wait until the whole window is built (labels, read-only).
    virtual std::optional<Error> applyFixedSettings() { return std::nullopt; }

    // The default font for dpi, and whatever else follows the DPI.
    virtual void applyDpi(int dpi) { applyDefaultFont(hwnd_, dpi); }

    // A WM_COMMAND notification from this control, handed on by its parent.
    virtual void onCommand(WORD /*notification*/) {}

    // WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC from this control, handed on by its parent.
    virtual std::optional<LRESULT> onColor(HDC /*dc*/) { return std::nullopt; }

protected:
    HWND hwnd_ = nullptr;
};

// The object behind a window of one of our classes: its creation parameter, kept with
// the window from WM_NCCREATE, where `field` gets the window, until WM_NCDESTROY.
template <class T, class Owner>
T* windowObject(HWND hwnd, UINT msg, LPARAM lParam, HWND Owner::*field) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->*field = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        return self;
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    return self;
}

}  // namespace vornelix::toolkit

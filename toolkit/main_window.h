// The main window: its frame, the client container with the vertical box, and the
// work that follows its size, its DPI, its activation and its closing.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/description.h"
#include "toolkit/error.h"
#include "toolkit/first_window.h"
#include "toolkit/layout.h"

namespace vornelix::toolkit {

class Splitter;

class MainWindow {
public:
    MainWindow() = default;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    // Builds the windows in tree order, applies the outer size and the fixed
    // settings, then shows the window and lays it out. The first failure stops the
    // building; the window is then never shown. The first window of the process
    // does the first-window set-up through setUp.
    std::optional<Error> build(MainWindowDesc desc, FirstWindowApi& setUp = realFirstWindowApi());

    HWND hwnd() const { return hwnd_; }
    HWND client() const { return client_; }
    HWND toolBar() const { return toolBar_; }
    HWND statusBar() const { return statusBar_; }
    bool gone() const { return gone_; }
    int dpi() const { return dpi_; }
    const std::vector<std::unique_ptr<Control>>& items() const { return items_; }

    // The current bounds once more, raised to the minimum size.
    void applyBoundsAtMinimum();

    // A layout pass: at once while the user sizes the frame, else when the wake-up
    // posted to this window is answered or the message loop next gets to it
    // (applyPendingLayout), whichever comes first; a newer request supersedes an older one.
    void requestLayout();
    void applyPendingLayout();

    // The contents' minimum client size, and as an outer size with the frame of the
    // window when it was last not minimised.
    layout::Size contentsMinimum();
    layout::Size outerMinimumSize();

    // Control identifiers from 100 on, in creation order; control may be nullptr
    // for a window that is not a control of ours, or whose window does not exist yet.
    int allocateId(Control* control);
    Control* controlById(int id) const;

    // What a container receives from its children (WM_COMMAND, WM_CTLCOLOREDIT,
    // WM_CTLCOLORSTATIC), handed to the child's object; the answer, or nothing for
    // a message that goes to the default processing.
    std::optional<LRESULT> forwardFromChild(UINT msg, WPARAM wParam, LPARAM lParam);

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK clientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    struct WindowDestroyer {
        void operator()(HWND window) const { DestroyWindow(window); }
    };
    using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroyer>;

    std::optional<Error> createFrame();
    std::unique_ptr<Control> makeControl(ElementDesc& desc);
    std::optional<Error> buildElement(ElementDesc& desc, HWND parent, Control& control);
    std::optional<Error> buildPanes(SplitterDesc& desc, Splitter& splitter);
    void rememberFrame();
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handleClient(UINT msg, WPARAM wParam, LPARAM lParam);
    void resizeFrameChildren(int width, int height);
    bool canLayout() const;
    void layoutNow();
    LayoutPass computeLayout();
    void giveFirstFocus();
    void onActivate(bool active);
    void onDpiChanged(int dpi, const RECT& suggested);
    std::vector<layout::BoxItem> boxItems();
    int margin() const { return layout::scale(margin96_, dpi_); }
    int spacing() const { return layout::scale(spacing96_, dpi_); }

    std::vector<std::unique_ptr<Control>> items_;  // the box's items, top to bottom
    std::vector<Control*> byId_;
    UniqueWindow window_;
    HWND hwnd_ = nullptr;
    HWND client_ = nullptr;
    HWND toolBar_ = nullptr;
    HWND statusBar_ = nullptr;
    HWND rememberedFocus_ = nullptr;
    HFONT font_ = nullptr;
    HFONT clientFont_ = nullptr;
    // Outer and client size as last seen while not minimised: a minimised window
    // has an icon's frame and no client area.
    layout::Size frameOuter_;
    layout::Size frameClient_;
    bool frameKnown_ = false;
    int margin96_ = layout::margin96;
    int spacing96_ = layout::spacing96;
    int dpi_ = USER_DEFAULT_SCREEN_DPI;
    bool held_ = true;      // layout held back: building, or a change of DPI
    bool shown_ = false;
    bool sizing_ = false;   // between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE
    bool stopped_ = false;  // closing: no more layout work
    bool gone_ = false;     // WM_DESTROY seen
    bool pending_ = false;  // a layout pass waits for the message loop
};

}  // namespace vornelix::toolkit

// The horizontal splitter: two panes side by side and the bar between them that
// the mouse drags.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/layout.h"

namespace vornelix::toolkit {

class MainWindow;

class Splitter final : public Control {
public:
    Splitter(MainWindow& owner, int barWidth96) : owner_(owner), barWidth96_(barWidth96) {}
    ~Splitter() override;

    std::optional<Error> create(HWND parent, int id);

    // Takes a pane before its window exists, so that a failure while it is built
    // leaves no window behind whose object is gone; nullptr when two are held.
    Control* adoptPane(std::unique_ptr<Control> pane);

    // Puts the pane adopted last, its window now built, into the splitter (with the
    // font again); the second pane brings the bar, inserted between the two.
    std::optional<Error> placePane(int dpi);

    layout::SizeHints sizeHints(int dpi) override;
    void layoutInside(layout::Size size, int dpi, LayoutPass& pass) override;
    std::optional<Error> applyFixedSettings() override;
    void applyDpi(int dpi) override;

    HWND bar() const { return bar_; }
    const std::vector<std::unique_ptr<Control>>& panes() const { return panes_; }
    const layout::SplitterModel& model() const { return model_; }
    bool dragging() const { return dragging_; }

    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK barProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handleBar(UINT msg, WPARAM wParam, LPARAM lParam);
    void beginDrag(int x);
    void dragTo(int x);
    void endDrag();
    RECT rectInSplitter(HWND child) const;

    MainWindow& owner_;
    int barWidth96_;
    int barWidth_ = 0;  // pixels, as of the last pass
    HWND bar_ = nullptr;
    HFONT font_ = nullptr;
    std::vector<std::unique_ptr<Control>> panes_;
    std::vector<layout::SizeHints> paneHints_;  // as of the last pass
    layout::SplitterModel model_;
    bool splitSet_ = false;
    bool dragging_ = false;
    int pressX_ = 0;
};

}  // namespace vornelix::toolkit

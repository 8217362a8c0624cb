// Layout arithmetic of the toolkit: DPI scaling, dialog units, size hints, the
// vertical box, the splitter's sharing and dragging, minimum sizes. Plain numbers
// only: the Win32 side gathers the inputs and applies the results.
#pragma once

#include <cstdint>
#include <vector>

namespace vornelix::layout {

// Lengths defined at 96 DPI.
inline constexpr int margin96 = 9;
inline constexpr int spacing96 = 6;
inline constexpr int splitterBar96 = 5;
inline constexpr int outerWidth96 = 800;
inline constexpr int outerHeight96 = 500;
inline constexpr int textBoxIdeal96 = 100;
inline constexpr int largestItemHeight = 32768;

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// length * dpi / 96 in double precision, to the nearest pixel, halves away from zero.
int scale(double length96, int dpi);

// The Windows MulDiv: a * b / c to the nearest integer, halves away from zero;
// -1 when c is 0 or the result does not fit in an int.
int mulDiv(int a, int b, int c);

// lfHeight of the default font: minus MulDiv(8, dpi, 72).
int fontHeight(int dpi);

struct DialogBaseUnits {
    int width = 0;
    int height = 0;
    friend bool operator==(const DialogBaseUnits&, const DialogBaseUnits&) = default;
};

// extent52: pixel width of "A..Za..z" in the font; tmHeight: the font's height.
DialogBaseUnits dialogBaseUnits(int extent52, int tmHeight);
Size dialogUnitsToPixels(Size dialogUnits, DialogBaseUnits base);

struct Stretch {
    bool mayShrink = false;
    bool mayGrow = false;
    bool greedy = false;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// Pixels at the control's DPI. An ideal of 0 in a direction stands for "no ideal"
// (the splitter has none). An item is never below its minimum, nor below its ideal
// where it may not shrink, nor above its ideal where it may not grow.
struct SizeHints {
    Size minimum;
    Size ideal;
    Stretch horizontal;
    Stretch vertical;
    friend bool operator==(const SizeHints&, const SizeHints&) = default;
};

// Text box: minimum 20 by 12 dialog units, ideal 100 by 100 scaled; all stretch flags.
SizeHints textBoxHints(DialogBaseUnits base, int dpi);

// Push button: natural size per direction is the larger of the control's own
// ideal size and 50 by 14 dialog units; may grow horizontally only.
Size buttonNaturalSize(Size controlIdeal, DialogBaseUnits base);
SizeHints buttonHints(Size natural);

// The vertical box: items top to bottom in order, each spanning the inner width.
struct BoxItem {
    SizeHints hints;
};

struct BoxLayoutParams {
    Size client;
    int margin = 0;
    int spacing = 0;
};

// One rectangle per item, in the client area's coordinates. Greedy items share
// what is left above the others' heights; items that may grow vertically or have no
// ideal height stop at largestItemHeight; the remainder rule spreads what is left
// (or missing) as r / (2 * items) above each item and below it. Non-greedy items
// take their ideal height; several greedy items share equally, the odd pixels going
// to the first ones. Widths: the inner width, within each item's horizontal bounds,
// at the left margin.
std::vector<Rect> layoutVerticalBox(const BoxLayoutParams& params, const std::vector<BoxItem>& items);

// The splitter's own hints from its panes and bar: width the sum of the panes'
// minimum widths and the bar, height the larger of their minimum heights; stretch
// flags the union of the panes'.
SizeHints splitterHints(const SizeHints& left, const SizeHints& right, int barWidth);

// Minimum client size of a vertical box with these items.
Size boxMinimumSize(int margin, int spacing, const std::vector<BoxItem>& items);

// Outer minimum for WM_GETMINMAXINFO: contents' minimum plus the frame (outer - client).
Size outerMinimum(Size contentsMinimum, Size currentOuter, Size currentClient);

// Raise each side of a requested size to the minimum.
Size raiseToMinimum(Size requested, Size minimum);

// The splitter's panes (left to right) and their sharing of the width.
struct Pane {
    int width = 0;
    std::int64_t growth = 0;
    int stretch = 1;
    int minimumWidth = 0;
    int maximumWidth = 0;  // 0: none
    bool mayGrow = true;
    bool keepSize = false;
};

class SplitterModel {
public:
    std::vector<Pane> panes;

    // Set the split for available width a: a * stretch / sum, growth counts reset,
    // panes below their minimum widened when all minimums fit; then what is left of
    // a is handed out by share(), so the left of two equal panes takes an odd pixel.
    // A negative a shares as 0.
    void setSplit(int available);

    // Hand out (available - sum of widths) one pixel at a time, as the sharing rule
    // says: before each pixel the panes are sorted again, stably, by growth / stretch;
    // growing, the least grown pane that is below its maximum takes it; shrinking,
    // the most grown pane that is above its minimum. The list starts left to right at
    // every call, and within one call a tie goes to the pane that stood first after
    // the previous pixel. When no pane can take a pixel the rest is dropped.
    // A DPI change calls this with the new width: the panes keep their pixel widths.
    void share(int available);

    // Pane and bar rectangles in the splitter's client area, left to right:
    // pane 0, bar, pane 1.
    std::vector<Rect> place(int barWidth, int clientHeight) const;
};

// Where a dragged bar's left edge may go: between the left pane's left edge plus its
// minimum width and the right pane's right edge minus its minimum width and the bar.
int clampBarLeft(int proposedLeft, int leftPaneLeft, int leftPaneMinimum, int rightPaneRight, int rightPaneMinimum,
                 int barWidth);

// Pane widths after a drag ends with the bar's left edge at barLeft.
struct DragResult {
    int leftWidth = 0;
    int rightWidth = 0;
    friend bool operator==(const DragResult&, const DragResult&) = default;
};
DragResult widthsAfterDrag(int barLeft, int barWidth, int leftPaneLeft, int rightPaneRight);

}  // namespace vornelix::layout

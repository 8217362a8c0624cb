// Layout arithmetic of the toolkit; see layout.h. No windows.h here: everything is
// plain numbers so that it builds and is tested natively as well as with MinGW.
#include "toolkit/layout.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <numeric>

namespace vornelix::layout {

namespace {

int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// The range a length of an item may take in one direction. The element sets no
// minimum or maximum of its own, so the effective minimum is the control's minimum;
// an ideal of 0 stands for "no ideal".
struct Bounds {
    long long low = 0;
    long long high = 0;
    long long clamp(long long value) const { return std::max(low, std::min(value, high)); }
};

Bounds boundsOf(int minimum, int ideal, Stretch stretch, long long growLimit) {
    const bool hasIdeal = ideal > 0;
    Bounds b;
    b.low = minimum;
    if (hasIdeal && !stretch.mayShrink) {
        b.low = std::max<long long>(b.low, ideal);
    }
    b.high = (stretch.mayGrow || !hasIdeal) ? growLimit : std::max<long long>(ideal, b.low);
    // A minimum above the limit wins: an item never goes below its minimum.
    b.high = std::max(b.high, b.low);
    return b;
}

Bounds horizontalBounds(const SizeHints& h) { return boundsOf(h.minimum.width, h.ideal.width, h.horizontal, INT_MAX); }

Bounds verticalBounds(const SizeHints& h) {
    return boundsOf(h.minimum.height, h.ideal.height, h.vertical, largestItemHeight);
}

long long stretchOf(const Pane& pane) {
    // A factor below 1 would divide by zero or turn the ratios around; it counts as 1.
    return pane.stretch > 0 ? pane.stretch : 1;
}

// Sign of a/b - c/d for b, d > 0, exactly: whole parts first, then the remainders,
// whose cross products stay below 2^62.
int compareRatios(long long a, long long b, long long c, long long d) {
    auto floorDiv = [](long long n, long long m) {
        long long q = n / m;
        if (n % m != 0 && n < 0) {
            --q;
        }
        return q;
    };
    const long long qa = floorDiv(a, b);
    const long long qc = floorDiv(c, d);
    if (qa != qc) {
        return qa < qc ? -1 : 1;
    }
    const long long ra = a - qa * b;
    const long long rc = c - qc * d;
    const long long left = ra * d;
    const long long right = rc * b;
    return left < right ? -1 : (left > right ? 1 : 0);
}

bool canGrow(const Pane& p) { return p.maximumWidth <= 0 || p.width < p.maximumWidth; }

bool canShrink(const Pane& p) { return p.width > p.minimumWidth; }

}  // namespace

int scale(double length96, int dpi) {
    const double exact = length96 * dpi / 96.0;
    if (!(exact >= static_cast<double>(INT_MIN) && exact <= static_cast<double>(INT_MAX))) {
        // Out of range (or not a number): the nearest representable length.
        return exact > 0 ? INT_MAX : (exact < 0 ? INT_MIN : 0);
    }
    // Halves away from zero, decided on the exact double. Not std::llround: under
    // the MinGW-w64 build it rounds 0.49999999999999994 up to 1. The conversion
    // truncates toward zero, and the fraction it leaves is exact.
    long long whole = static_cast<long long>(exact);
    const double fraction = exact - static_cast<double>(whole);
    if (fraction >= 0.5) {
        ++whole;
    } else if (fraction <= -0.5) {
        --whole;
    }
    return clampToInt(whole);
}

int mulDiv(int a, int b, int c) {
    if (c == 0) {
        return -1;
    }
    long long product = static_cast<long long>(a) * b;
    long long divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    long long quotient = product / divisor;
    const long long remainder = product % divisor;
    // Round the magnitude: away from zero when at least half of the divisor is left.
    if (2 * (remainder < 0 ? -remainder : remainder) >= divisor) {
        quotient += product < 0 ? -1 : 1;
    }
    if (quotient < INT_MIN || quotient > INT_MAX) {
        return -1;
    }
    return static_cast<int>(quotient);
}

int fontHeight(int dpi) { return -mulDiv(8, dpi, 72); }

DialogBaseUnits dialogBaseUnits(int extent52, int tmHeight) { return {((extent52 / 26) + 1) / 2, tmHeight}; }

Size dialogUnitsToPixels(Size dialogUnits, DialogBaseUnits base) {
    return {mulDiv(dialogUnits.width, base.width, 4), mulDiv(dialogUnits.height, base.height, 8)};
}

SizeHints textBoxHints(DialogBaseUnits base, int dpi) {
    const int ideal = scale(textBoxIdeal96, dpi);
    const Stretch all{true, true, true};
    return {dialogUnitsToPixels({20, 12}, base), {ideal, ideal}, all, all};
}

Size buttonNaturalSize(Size controlIdeal, DialogBaseUnits base) {
    const Size least = dialogUnitsToPixels({50, 14}, base);
    return {std::max(controlIdeal.width, least.width), std::max(controlIdeal.height, least.height)};
}

SizeHints buttonHints(Size natural) { return {natural, natural, Stretch{false, true, false}, Stretch{}}; }

std::vector<Rect> layoutVerticalBox(const BoxLayoutParams& params, const std::vector<BoxItem>& items) {
    const long long n = static_cast<long long>(items.size());
    std::vector<Rect> rects;
    if (n == 0) {
        return rects;
    }
    const long long m = params.margin;
    const long long s = params.spacing;
    const long long innerWidth = static_cast<long long>(params.client.width) - 2 * m;
    const long long innerHeight = static_cast<long long>(params.client.height) - 2 * m;

    // Bounds worked out once per item and reused below.
    std::vector<Bounds> vertical;
    vertical.reserve(items.size());
    for (const BoxItem& item : items) {
        vertical.push_back(verticalBounds(item.hints));
    }

    std::vector<long long> heights(items.size(), 0);
    long long fixed = 0;
    long long greedyCount = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SizeHints& h = items[i].hints;
        if (h.vertical.greedy) {
            ++greedyCount;
            continue;
        }
        heights[i] = vertical[i].clamp(h.ideal.height > 0 ? h.ideal.height : vertical[i].low);
        fixed += heights[i];
    }
    if (greedyCount > 0) {
        // Greedy items (stretch factor 1 each) share what the others leave, the odd
        // pixels going to the first of them; what a limit refuses stays blank.
        const long long left = innerHeight - fixed - (n - 1) * s;
        const long long share = left / greedyCount;
        long long extra = left % greedyCount;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].hints.vertical.greedy) {
                continue;
            }
            long long want = share;
            if (extra > 0) {
                ++want;
                --extra;
            }
            heights[i] = vertical[i].clamp(want);
        }
    }

    const long long used = std::accumulate(heights.begin(), heights.end(), 0LL) + (n - 1) * s;
    const long long r = innerHeight - used;
    const long long h = r / (2 * n);  // C++ division drops the fraction toward zero

    rects.reserve(items.size());
    long long top = m + h;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const long long width = horizontalBounds(items[i].hints).clamp(innerWidth);
        rects.push_back({clampToInt(m), clampToInt(top), clampToInt(width), clampToInt(heights[i])});
        top += heights[i] + h + s + h;
    }
    return rects;
}

SizeHints splitterHints(const SizeHints& left, const SizeHints& right, int barWidth) {
    auto unite = [](Stretch a, Stretch b) {
        return Stretch{a.mayShrink || b.mayShrink, a.mayGrow || b.mayGrow, a.greedy || b.greedy};
    };
    SizeHints hints;
    hints.minimum = {clampToInt(static_cast<long long>(left.minimum.width) + barWidth + right.minimum.width),
                     std::max(left.minimum.height, right.minimum.height)};
    hints.ideal = {};  // none
    hints.horizontal = unite(left.horizontal, right.horizontal);
    hints.vertical = unite(left.vertical, right.vertical);
    return hints;
}

Size boxMinimumSize(int margin, int spacing, const std::vector<BoxItem>& items) {
    long long width = 0;
    long long height = 0;
    for (const BoxItem& item : items) {
        width = std::max(width, horizontalBounds(item.hints).low);
        height += verticalBounds(item.hints).low;
    }
    if (!items.empty()) {
        height += static_cast<long long>(items.size() - 1) * spacing;
    }
    return {clampToInt(2LL * margin + width), clampToInt(2LL * margin + height)};
}

Size outerMinimum(Size contentsMinimum, Size currentOuter, Size currentClient) {
    return {clampToInt(static_cast<long long>(contentsMinimum.width) + currentOuter.width - currentClient.width),
            clampToInt(static_cast<long long>(contentsMinimum.height) + currentOuter.height - currentClient.height)};
}

Size raiseToMinimum(Size requested, Size minimum) {
    return {std::max(requested.width, minimum.width), std::max(requested.height, minimum.height)};
}

void SplitterModel::setSplit(int available) {
    if (panes.empty()) {
        return;
    }
    // A splitter narrower than its bar has nothing to share; no pane goes below 0.
    const long long a = std::max(available, 0);
    long long stretchSum = 0;
    long long minimumSum = 0;
    for (const Pane& p : panes) {
        stretchSum += stretchOf(p);
        minimumSum += p.minimumWidth;
    }
    for (Pane& p : panes) {
        p.width = static_cast<int>(a * stretchOf(p) / stretchSum);
        p.growth = 0;
        p.keepSize = !p.mayGrow;
    }
    if (minimumSum <= a) {
        for (Pane& p : panes) {
            p.width = std::max(p.width, p.minimumWidth);
        }
    }
    // What the division left over goes out by the sharing rule, so an odd pixel of
    // two equal panes lands on the left one.
    share(available);
}

void SplitterModel::share(int available) {
    long long d = available;
    for (const Pane& p : panes) {
        d -= p.width;
    }
    // Left to right at the start of every pass; re-sorted stably before each pixel,
    // so a tie goes to the pane that stood first after the previous pixel.
    std::vector<std::size_t> order(panes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});

    while (d != 0) {
        const bool growing = d > 0;
        auto canTake = [&](const Pane& p) { return growing ? canGrow(p) : canShrink(p); };
        // Panes that can take the pixel come first, least grown first when growing and
        // most grown first when shrinking. A pane that cannot take one now cannot later
        // in this pass either (widths move only one way), so where it stands among the
        // rest changes no outcome; putting them last keeps the ordering a strict weak one.
        auto before = [&](std::size_t x, std::size_t y) {
            const Pane& px = panes[x];
            const Pane& py = panes[y];
            const bool tx = canTake(px);
            const bool ty = canTake(py);
            if (tx != ty) {
                return tx;
            }
            if (!tx) {
                return false;
            }
            const int c = compareRatios(px.growth, stretchOf(px), py.growth, stretchOf(py));
            return growing ? c < 0 : c > 0;
        };
        // Insertion sort: stable, allocates nothing, and the list is nearly sorted.
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::size_t moving = order[i];
            std::size_t j = i;
            for (; j > 0 && before(moving, order[j - 1]); --j) {
                order[j] = order[j - 1];
            }
            order[j] = moving;
        }
        Pane& first = panes[order.front()];
        if (!canTake(first)) {
            break;  // no pane can take a pixel: the remainder waits for the next pass
        }
        const int step = growing ? 1 : -1;
        first.width += step;
        first.growth += step;
        d -= step;
    }
}

std::vector<Rect> SplitterModel::place(int barWidth, int clientHeight) const {
    std::vector<Rect> rects;
    int x = 0;
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (i > 0) {
            rects.push_back({x, 0, barWidth, clientHeight});
            x += barWidth;
        }
        rects.push_back({x, 0, panes[i].width, clientHeight});
        x += panes[i].width;
    }
    return rects;
}

int clampBarLeft(int proposedLeft, int leftPaneLeft, int leftPaneMinimum, int rightPaneRight, int rightPaneMinimum,
                 int barWidth) {
    const long long lower = static_cast<long long>(leftPaneLeft) + leftPaneMinimum;
    const long long upper = static_cast<long long>(rightPaneRight) - rightPaneMinimum - barWidth;
    // The lower bound is looked at first, so it wins when the two cross.
    if (proposedLeft < lower) {
        return clampToInt(lower);
    }
    if (proposedLeft > upper) {
        return clampToInt(upper);
    }
    return proposedLeft;
}

DragResult widthsAfterDrag(int barLeft, int barWidth, int leftPaneLeft, int rightPaneRight) {
    return {clampToInt(static_cast<long long>(barLeft) - leftPaneLeft),
            clampToInt(static_cast<long long>(rightPaneRight) - barLeft - barWidth)};
}

}  // namespace vornelix::layout

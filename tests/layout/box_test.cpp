// The vertical box, the splitter's hints and the minimum sizes of the contents and the window.
#include <gtest/gtest.h>

#include <vector>

#include "tests/layout/print.h"
#include "toolkit/layout.h"

namespace vornelix::layout {
namespace {

// The main window's items for base units and bar width at a DPI: splitter with two
// text boxes, then two buttons of the given natural sizes.
std::vector<BoxItem> windowItems(DialogBaseUnits base, int dpi, int bar, Size decode, Size copy) {
    const SizeHints box = textBoxHints(base, dpi);
    return {{splitterHints(box, box, bar)}, {buttonHints(decode)}, {buttonHints(copy)}};
}

std::vector<BoxItem> windowItems96(int decodeHeight = 23, int copyHeight = 23) {
    return windowItems({6, 13}, 96, 5, {75, decodeHeight}, {75, copyHeight});
}

struct BoxCase {
    const char* name;
    BoxLayoutParams params;
    std::vector<BoxItem> items;
    std::vector<Rect> expected;
};

class VerticalBox : public testing::TestWithParam<BoxCase> {};

TEST_P(VerticalBox, PlacesEveryItem) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(layoutVerticalBox(c.params, c.items), c.expected);
}

const SizeHints textBox96 = textBoxHints({6, 13}, 96);

// A greedy item that may shrink but not grow, ideal height 50.
const SizeHints greedyUpToIdeal{{10, 10}, {100, 50}, {true, true, true}, {true, false, true}};
// A greedy item that may not grow and has no ideal height.
const SizeHints greedyNoIdeal{{10, 10}, {0, 0}, {true, true, true}, {true, false, true}};
// Neither greedy nor growing: ideal 100 by 50, may shrink sideways.
const SizeHints fixedIdeal{{10, 10}, {100, 50}, {true, false, false}, {}};

INSTANTIATE_TEST_SUITE_P(
    Layout, VerticalBox,
    testing::Values(
        // Splitter takes what the buttons and spacings leave; the copy button ends one
        // margin above the bottom.
        BoxCase{"WorkedExample",
                {{784, 461}, 9, 6},
                windowItems96(),
                {{9, 9, 766, 385}, {9, 400, 766, 23}, {9, 429, 766, 23}}},
        BoxCase{
            "Taller", {{784, 600}, 9, 6}, windowItems96(), {{9, 9, 766, 524}, {9, 539, 766, 23}, {9, 568, 766, 23}}},
        BoxCase{"ButtonsOfDifferentHeights",
                {{784, 461}, 9, 6},
                windowItems96(23, 30),
                {{9, 9, 766, 378}, {9, 393, 766, 23}, {9, 422, 766, 30}}},
        // 144 DPI: margin 14, spacing 9, bar 8, buttons 113 by 33.
        BoxCase{"At144Dpi",
                {{1184, 703}, 14, 9},
                windowItems({9, 19}, 144, 8, {113, 33}, {113, 33}),
                {{14, 14, 1156, 591}, {14, 614, 1156, 33}, {14, 656, 1156, 33}}},
        // Too short: r = 62 - 78 = -16, h = -2; the splitter keeps its 20 pixels.
        BoxCase{"TooShort", {{784, 80}, 9, 6}, windowItems96(), {{9, 7, 766, 20}, {9, 29, 766, 23}, {9, 54, 766, 23}}},
        // Shorter still: r = -56, h = -9, gaps of -12: the items overlap.
        BoxCase{"TooShortOverlapping",
                {{784, 40}, 9, 6},
                windowItems96(),
                {{9, 0, 766, 20}, {9, 8, 766, 23}, {9, 19, 766, 23}}},
        // The splitter exactly at its largest height: nothing left over.
        BoxCase{"AtTheLargestHeight",
                {{784, 32844}, 9, 6},
                windowItems96(),
                {{9, 9, 766, 32768}, {9, 32783, 766, 23}, {9, 32812, 766, 23}}},
        // Six pixels beyond it: r = 6, h = 1 above and below each item.
        BoxCase{"SixPixelsBeyondTheLargestHeight",
                {{784, 32850}, 9, 6},
                windowItems96(),
                {{9, 10, 766, 32768}, {9, 32786, 766, 23}, {9, 32817, 766, 23}}},
        // r = 39982 - 32826 = 7156, h = 1192 (the fraction dropped).
        BoxCase{"FarBeyondTheLargestHeight",
                {{784, 40000}, 9, 6},
                windowItems96(),
                {{9, 1201, 766, 32768}, {9, 36359, 766, 23}, {9, 38772, 766, 23}}},
        // Narrower than the contents: each item keeps its minimum width.
        BoxCase{"TooNarrow", {{50, 461}, 9, 6}, windowItems96(), {{9, 9, 65, 385}, {9, 400, 75, 23}, {9, 429, 75, 23}}},
        BoxCase{"NoItems", {{784, 461}, 9, 6}, {}, {}},
        // Nothing greedy: r = 443 - 52 = 391, h = 97.
        BoxCase{"NoGreedyItem",
                {{784, 461}, 9, 6},
                {{buttonHints({75, 23})}, {buttonHints({75, 23})}},
                {{9, 106, 766, 23}, {9, 329, 766, 23}}},
        // Two greedy items share 437 pixels, the odd one going to the first.
        BoxCase{
            "TwoGreedyItems", {{784, 461}, 9, 6}, {{textBox96}, {textBox96}}, {{9, 9, 766, 219}, {9, 234, 766, 218}}},
        // A greedy item that may not grow stops at its ideal height: r = 393, h = 196.
        BoxCase{"GreedyButNotGrowing", {{784, 461}, 9, 6}, {{greedyUpToIdeal}}, {{9, 205, 766, 50}}},
        // Without an ideal height it stops at the largest height: r = 7214, h = 3607.
        BoxCase{"GreedyWithoutIdeal", {{784, 40000}, 9, 6}, {{greedyNoIdeal}}, {{9, 3616, 766, 32768}}},
        // A width that may not grow stops at the ideal width, at the left margin;
        // r = 337, h = 84.
        BoxCase{
            "WidthUpToIdeal", {{784, 461}, 9, 6}, {{fixedIdeal}, {fixedIdeal}}, {{9, 93, 100, 50}, {9, 317, 100, 50}}},
        // A width that may shrink goes down to its minimum, not below.
        BoxCase{"WidthDownToMinimum", {{40, 461}, 9, 6}, {{fixedIdeal}}, {{9, 205, 22, 50}}},
        BoxCase{"WidthBelowMinimum", {{20, 461}, 9, 6}, {{fixedIdeal}}, {{9, 205, 10, 50}}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(VerticalBox, WorkedExampleWithTheSplitsPanes) {
    const std::vector<Rect> items = layoutVerticalBox({{784, 461}, 9, 6}, windowItems96());
    ASSERT_EQ(items.size(), 3u);
    const Rect splitter = items[0];

    SplitterModel model;
    model.panes = {Pane{.minimumWidth = 30}, Pane{.minimumWidth = 30}};
    model.setSplit(splitter.width - 5);
    std::vector<Rect> inClient;
    for (Rect r : model.place(5, splitter.height)) {
        r.x += splitter.x;
        r.y += splitter.y;
        inClient.push_back(r);
    }
    const std::vector<Rect> expected = {{9, 9, 381, 385}, {390, 9, 5, 385}, {395, 9, 380, 385}};
    EXPECT_EQ(inClient, expected);
    EXPECT_EQ(inClient[2].right(), splitter.right());
}

TEST(SplitterHints, SumOfMinimumWidthsLargerMinimumHeightNoIdeal) {
    const SizeHints left = textBoxHints({6, 13}, 96);   // 30 by 20
    const SizeHints right = textBoxHints({7, 16}, 96);  // 35 by 24
    const SizeHints hints = splitterHints(left, right, 5);
    EXPECT_EQ(hints.minimum, (Size{70, 24}));
    EXPECT_EQ(hints.ideal, (Size{0, 0}));
    EXPECT_EQ(hints.horizontal, (Stretch{true, true, true}));
    EXPECT_EQ(hints.vertical, (Stretch{true, true, true}));

    EXPECT_EQ(splitterHints(right, left, 8).minimum, (Size{73, 24}));
}

TEST(SplitterHints, FlagsAreTheUnionOfThePanes) {
    const SizeHints growsSideways{{1, 1}, {1, 1}, {false, true, false}, {}};
    const SizeHints greedyDownwards{{1, 1}, {1, 1}, {}, {true, false, true}};
    const SizeHints hints = splitterHints(growsSideways, greedyDownwards, 5);
    EXPECT_EQ(hints.horizontal, (Stretch{false, true, false}));
    EXPECT_EQ(hints.vertical, (Stretch{true, false, true}));
    EXPECT_EQ(splitterHints(growsSideways, growsSideways, 5).vertical, Stretch{});
}

TEST(BoxMinimumSize, WidestItemAndAllMinimumHeights) {
    struct Row {
        const char* name;
        int margin, spacing;
        std::vector<BoxItem> items;
        Size expected;
    };
    const SizeHints box = textBoxHints({6, 13}, 96);
    const SizeHints tallBox = textBoxHints({7, 16}, 96);
    const std::vector<Row> rows = {
        // Buttons wider than the splitter's 30 + 5 + 30.
        {"Window96", 9, 6, windowItems96(), {93, 96}},
        // The splitter widest; the taller text box decides its height.
        {"SplitterWidest",
         9,
         6,
         {{splitterHints(box, tallBox, 5)}, {buttonHints({40, 23})}, {buttonHints({50, 25})}},
         {88, 102}},
        {"Window144", 14, 9, windowItems({9, 19}, 144, 8, {113, 33}, {120, 33}), {148, 141}},
        {"NoItems", 9, 6, {}, {18, 18}},
        {"OneItemNoSpacing", 9, 6, {{buttonHints({75, 23})}}, {93, 41}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(boxMinimumSize(row.margin, row.spacing, row.items), row.expected);
    }
}

TEST(BoxMinimumSize, LayoutAtTheMinimumFitsExactly) {
    const std::vector<BoxItem> items = windowItems96(23, 30);
    const Size minimum = boxMinimumSize(9, 6, items);
    const std::vector<Rect> rects = layoutVerticalBox({minimum, 9, 6}, items);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_EQ(rects[0], (Rect{9, 9, 75, 20}));
    EXPECT_EQ(rects[2].bottom(), minimum.height - 9);
    EXPECT_EQ(rects[2].right(), minimum.width - 9);
}

TEST(OuterMinimum, AddsTheFrame) {
    EXPECT_EQ(outerMinimum({93, 96}, {800, 500}, {784, 461}), (Size{109, 135}));
    EXPECT_EQ(outerMinimum({148, 141}, {1200, 750}, {1184, 703}), (Size{164, 188}));
    EXPECT_EQ(outerMinimum({93, 96}, {93, 96}, {93, 96}), (Size{93, 96}));
}

TEST(RaiseToMinimum, EachSideOnItsOwn) {
    struct Row {
        Size requested, expected;
    };
    const Row rows[] = {
        {{800, 500}, {800, 500}}, {{50, 600}, {109, 600}},  {{200, 100}, {200, 135}},
        {{50, 50}, {109, 135}},   {{109, 135}, {109, 135}}, {{-5, 0}, {109, 135}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.requested.width << "x" << row.requested.height);
        EXPECT_EQ(raiseToMinimum(row.requested, {109, 135}), row.expected);
    }
}

}  // namespace
}  // namespace vornelix::layout

// The splitter's panes: setting the split, sharing a change of width pixel by pixel,
// placing, dragging the bar and a change of DPI.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/layout/print.h"
#include "toolkit/layout.h"

namespace vornelix::layout {
namespace {

struct PaneState {
    int width;
    std::int64_t growth;
    friend bool operator==(const PaneState&, const PaneState&) = default;
    friend void PrintTo(const PaneState& p, std::ostream* os) { *os << p.width << " (growth " << p.growth << ")"; }
};

std::vector<PaneState> stateOf(const SplitterModel& model) {
    std::vector<PaneState> states;
    for (const Pane& p : model.panes) {
        states.push_back({p.width, p.growth});
    }
    return states;
}

SplitterModel twoPanes(int minimumWidth = 30) {
    SplitterModel model;
    model.panes = {Pane{.minimumWidth = minimumWidth}, Pane{.minimumWidth = minimumWidth}};
    return model;
}

TEST(SetSplit, SharesTheWidthByStretchAndWidensToMinimums) {
    struct Row {
        const char* name;
        std::vector<Pane> panes;
        int available;
        std::vector<PaneState> expected;
    };
    const std::vector<Row> rows = {
        {"Odd", {{.minimumWidth = 30}, {.minimumWidth = 30}}, 761, {{381, 1}, {380, 0}}},
        {"Even", {{.minimumWidth = 30}, {.minimumWidth = 30}}, 760, {{380, 0}, {380, 0}}},
        {"Nothing", {{}, {}}, 0, {{0, 0}, {0, 0}}},
        {"NarrowerThanTheBar", {{}, {}}, -3, {{0, 0}, {0, 0}}},
        // 50 + 50; the left widened to 70, the right gives the 20 back.
        {"LeftWidened", {{.minimumWidth = 70}, {.minimumWidth = 10}}, 100, {{70, 0}, {30, -20}}},
        {"RightWidened", {{.minimumWidth = 10}, {.minimumWidth = 70}}, 100, {{30, -20}, {70, 0}}},
        {"WidenedOdd", {{.minimumWidth = 70}, {.minimumWidth = 10}}, 101, {{70, 0}, {31, -19}}},
        {"MinimumsFitExactly", {{.minimumWidth = 40}, {.minimumWidth = 40}}, 80, {{40, 0}, {40, 0}}},
        // 80 does not fit into 50: nobody is widened.
        {"MinimumsDoNotFit", {{.minimumWidth = 40}, {.minimumWidth = 40}}, 50, {{25, 0}, {25, 0}}},
        {"ThreePanes", {{}, {}, {}}, 10, {{4, 1}, {3, 0}, {3, 0}}},
        // 10 * 1/4, 10 * 2/4, 10 * 1/4 = 2, 5, 2; the odd pixel to the first.
        {"StretchFactors", {{.stretch = 1}, {.stretch = 2}, {.stretch = 1}}, 10, {{3, 1}, {5, 0}, {2, 0}}},
        {"OnePane", {{.minimumWidth = 30}}, 761, {{761, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplitterModel model;
        model.panes = row.panes;
        model.setSplit(row.available);
        EXPECT_EQ(stateOf(model), row.expected);
    }
}

TEST(SetSplit, StartsAfreshAndMarksPanesThatMayNotGrow) {
    SplitterModel model;
    model.panes = {Pane{.width = 600, .growth = 220, .minimumWidth = 30},
                   Pane{.width = 161, .growth = -219, .minimumWidth = 30, .mayGrow = false}};
    model.setSplit(761);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{381, 1}, {380, 0}}));
    EXPECT_FALSE(model.panes[0].keepSize);
    EXPECT_TRUE(model.panes[1].keepSize);
}

// Passes one after the other, each with the widths it should leave.
struct Pass {
    int available;
    std::vector<PaneState> expected;
};

void runPasses(SplitterModel& model, const std::vector<Pass>& passes) {
    for (const Pass& pass : passes) {
        SCOPED_TRACE(testing::Message() << "share(" << pass.available << ")");
        model.share(pass.available);
        EXPECT_EQ(stateOf(model), pass.expected);
    }
}

TEST(Share, NarrowingAnOddSplitOnePixelAtATime) {
    SplitterModel model = twoPanes();
    model.setSplit(761);
    // The left pane has grown most, so it gives the first pixel; then a tie, which the
    // left pane takes as the first in the list: the right pane becomes the wider one.
    runPasses(model, {{760, {{380, 0}, {380, 0}}},
                      {759, {{379, -1}, {380, 0}}},
                      {758, {{379, -1}, {379, -1}}},
                      {757, {{378, -2}, {379, -1}}}});
}

TEST(Share, WideningAnOddSplitOnePixelAtATime) {
    SplitterModel model = twoPanes();
    model.setSplit(761);
    // The right pane has grown least; then a tie, which the left pane takes.
    runPasses(model, {{762, {{381, 1}, {381, 1}}}, {763, {{382, 2}, {381, 1}}}, {764, {{382, 2}, {382, 2}}}});
}

TEST(Share, WithinOnePassATieGoesToThePaneThatStoodFirstAfterThePreviousPixel) {
    struct Row {
        const char* name;
        std::vector<PaneState> start;
        int available;
        std::vector<PaneState> expected;
    };
    const std::vector<Row> rows = {
        // Growing by 2 from growth 1, 0: the right pane takes the first pixel and moves
        // to the front; at the tie that follows it still stands first and takes the second.
        {"Growing", {{381, 1}, {380, 0}}, 763, {{381, 1}, {382, 2}}},
        // The same two pixels in two passes of one each: the tie goes to the left.
        // (Shown by the widening test above: 381/381, then 382/381.)
        // Shrinking by 2 from growth 1, 2: the right pane gives the first and then,
        // still in front at the tie, the second.
        {"Shrinking", {{381, 1}, {382, 2}}, 761, {{381, 1}, {380, 0}}},
        // Four pixels: right, right (tie), left, left (tie).
        {"GrowingFour", {{381, 1}, {380, 0}}, 765, {{383, 3}, {382, 2}}},
        {"ShrinkingFour", {{381, 1}, {382, 2}}, 759, {{379, -1}, {380, 0}}},
        // A single pixel at a tie goes to the left pane, in both directions.
        {"SingleGrowingTie", {{380, 0}, {380, 0}}, 761, {{381, 1}, {380, 0}}},
        {"SingleShrinkingTie", {{380, 0}, {380, 0}}, 759, {{379, -1}, {380, 0}}},
        {"NothingToShare", {{381, 1}, {380, 0}}, 761, {{381, 1}, {380, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplitterModel model = twoPanes();
        for (std::size_t i = 0; i < row.start.size(); ++i) {
            model.panes[i].width = row.start[i].width;
            model.panes[i].growth = row.start[i].growth;
        }
        model.share(row.available);
        EXPECT_EQ(stateOf(model), row.expected);
    }
}

TEST(Share, RespectsMinimumAndMaximumWidths) {
    struct Row {
        const char* name;
        std::vector<Pane> panes;
        int available;
        std::vector<PaneState> expected;
    };
    const std::vector<Row> rows = {
        // The left pane is at its minimum: every pixel comes from the right one.
        {"LeftAtMinimum",
         {{.width = 30, .minimumWidth = 30}, {.width = 100, .minimumWidth = 30}},
         120,
         {{30, 0}, {90, -10}}},
        // Both at their minimum: the rest is dropped for this pass.
        {"BothAtMinimum",
         {{.width = 30, .minimumWidth = 30}, {.width = 30, .minimumWidth = 30}},
         50,
         {{30, 0}, {30, 0}}},
        // One pane can shrink by 2 of the 5 missing pixels.
        {"PartlyAtMinimum",
         {{.width = 32, .minimumWidth = 30}, {.width = 30, .minimumWidth = 30}},
         57,
         {{30, -2}, {30, 0}}},
        {"LeftAtMaximum", {{.width = 50, .maximumWidth = 50}, {.width = 40}}, 100, {{50, 0}, {50, 10}}},
        {"BothAtMaximum",
         {{.width = 50, .maximumWidth = 50}, {.width = 50, .maximumWidth = 50}},
         120,
         {{50, 0}, {50, 0}}},
        // The more grown pane still takes pixels once the other is at its maximum.
        {"OtherAtMaximum",
         {{.width = 48, .growth = 0, .maximumWidth = 50}, {.width = 50, .growth = 5}},
         104,
         {{50, 2}, {54, 9}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplitterModel model;
        model.panes = row.panes;
        model.share(row.available);
        EXPECT_EQ(stateOf(model), row.expected);
    }
}

TEST(Share, OrdersByGrowthPerStretchFactor) {
    SplitterModel model;
    model.panes = {Pane{.width = 100, .stretch = 1}, Pane{.width = 100, .stretch = 2}};
    // Ratios before each pixel (left, right): 0,0 tie -> left; 1,0 -> right; 1,1/2 ->
    // right; 1,1 tie, right in front -> right; 1,3/2 -> left; 2,3/2 -> right.
    model.share(206);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{102, 2}, {104, 4}}));
}

TEST(Share, ComparesRatiosExactly) {
    struct Row {
        const char* name;
        std::int64_t leftGrowth, rightGrowth;
        int stretch;
        std::vector<PaneState> expected;
    };
    const std::vector<Row> rows = {
        // 2^53 + 1 and 2^53 are one double: a floating-point ratio would call it a tie.
        {"BeyondDoublePrecision",
         9007199254740993,
         9007199254740992,
         1,
         {{100, 9007199254740993}, {101, 9007199254740993}}},
        // Cross products of these would overflow 64 bits.
        {"LargeCrossProducts",
         INT64_C(4611686018427387904),
         INT64_C(4611686018427387903),
         3,
         {{100, INT64_C(4611686018427387904)}, {101, INT64_C(4611686018427387904)}}},
        {"NegativeRatios", -7, -5, 3, {{101, -6}, {100, -5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SplitterModel model;
        model.panes = {Pane{.width = 100, .growth = row.leftGrowth, .stretch = row.stretch},
                       Pane{.width = 100, .growth = row.rightGrowth, .stretch = row.stretch}};
        model.share(201);
        EXPECT_EQ(stateOf(model), row.expected);
    }
}

TEST(Share, StretchBelowOneCountsAsOne) {
    SplitterModel model;
    model.panes = {Pane{.stretch = 0}, Pane{.stretch = -2}};
    model.setSplit(9);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{5, 1}, {4, 0}}));
}

TEST(Place, PanesAndBarsLeftToRightAtFullHeight) {
    SplitterModel model = twoPanes();
    model.setSplit(761);
    EXPECT_EQ(model.place(5, 385), (std::vector<Rect>{{0, 0, 381, 385}, {381, 0, 5, 385}, {386, 0, 380, 385}}));

    SplitterModel three;
    three.panes = {Pane{.width = 10}, Pane{.width = 20}, Pane{.width = 30}};
    EXPECT_EQ(three.place(4, 7),
              (std::vector<Rect>{{0, 0, 10, 7}, {10, 0, 4, 7}, {14, 0, 20, 7}, {34, 0, 4, 7}, {38, 0, 30, 7}}));

    SplitterModel one;
    one.panes = {Pane{.width = 10}};
    EXPECT_EQ(one.place(4, 7), (std::vector<Rect>{{0, 0, 10, 7}}));
    EXPECT_TRUE(SplitterModel{}.place(4, 7).empty());
}

TEST(ClampBarLeft, LowerBoundFirstThenUpper) {
    struct Row {
        int proposed, leftPaneLeft, leftMinimum, rightPaneRight, rightMinimum, bar, expected;
    };
    const Row rows[] = {
        {100, 0, 30, 766, 30, 5, 100},
        {30, 0, 30, 766, 30, 5, 30},
        {29, 0, 30, 766, 30, 5, 30},
        {-50, 0, 30, 766, 30, 5, 30},
        {731, 0, 30, 766, 30, 5, 731},
        {732, 0, 30, 766, 30, 5, 731},
        {5000, 0, 30, 766, 30, 5, 731},
        {20, 9, 30, 775, 30, 5, 39},  // a left pane that does not start at 0
        {760, 9, 30, 775, 30, 5, 740},
        // Too narrow for both minimums (lower 30, upper 25): below the lower bound
        // gives the lower bound, anything else the upper one.
        {10, 0, 30, 60, 30, 5, 30},
        {28, 0, 30, 60, 30, 5, 30},
        {30, 0, 30, 60, 30, 5, 25},
        {40, 0, 30, 60, 30, 5, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "proposed " << row.proposed << " in " << row.leftPaneLeft << ".."
                                        << row.rightPaneRight);
        EXPECT_EQ(clampBarLeft(row.proposed, row.leftPaneLeft, row.leftMinimum, row.rightPaneRight, row.rightMinimum,
                               row.bar),
                  row.expected);
    }
}

TEST(WidthsAfterDrag, PanesEndAtTheBar) {
    struct Row {
        int barLeft, bar, leftPaneLeft, rightPaneRight;
        DragResult expected;
    };
    const Row rows[] = {
        {30, 5, 0, 766, {30, 731}},   // as far left as it goes: the left pane at its minimum
        {731, 5, 0, 766, {731, 30}},  // as far right: the right pane at its minimum
        {200, 5, 0, 766, {200, 561}}, {390, 5, 9, 775, {381, 380}}, {100, 8, 0, 1156, {100, 1048}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.barLeft);
        EXPECT_EQ(widthsAfterDrag(row.barLeft, row.bar, row.leftPaneLeft, row.rightPaneRight), row.expected);
    }
}

TEST(Drag, LeavesTheGrowthCountsForTheNextPasses) {
    SplitterModel model = twoPanes();
    model.setSplit(761);
    const int barLeft = clampBarLeft(-40, 0, 30, 766, 30, 5);
    const DragResult widths = widthsAfterDrag(barLeft, 5, 0, 766);
    model.panes[0].width = widths.leftWidth;
    model.panes[1].width = widths.rightWidth;

    // The layout pass after the drag has nothing to share.
    model.share(761);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{30, 1}, {731, 0}}));
    // Growing goes on from the counts the drag left alone: the right pane first.
    runPasses(model, {{762, {{30, 1}, {732, 1}}}, {763, {{31, 2}, {732, 1}}}});
}

TEST(DpiChange, PanesKeepTheirPixelsAndShareTheDifference) {
    // 96 DPI: splitter 766 wide, bar 5.
    SplitterModel model = twoPanes(30);
    model.setSplit(766 - 5);
    ASSERT_EQ(stateOf(model), (std::vector<PaneState>{{381, 1}, {380, 0}}));

    // 144 DPI: splitter 1156 wide, bar 8, minimum widths 45. 387 more pixels, handed
    // out without setting the split again: growth 1 + 387 = 388 in all, 194 each.
    for (Pane& p : model.panes) {
        p.minimumWidth = 45;
    }
    model.share(1156 - 8);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{574, 194}, {574, 194}}));
    EXPECT_EQ(model.place(8, 591)[2], (Rect{582, 0, 574, 591}));

    // Back at 96 DPI: the 387 pixels go back in the order left, right, right, left, ...
    // and the last three of them are left, right, right.
    for (Pane& p : model.panes) {
        p.minimumWidth = 30;
    }
    model.share(766 - 5);
    EXPECT_EQ(stateOf(model), (std::vector<PaneState>{{381, 1}, {380, 0}}));
}

}  // namespace
}  // namespace vornelix::layout

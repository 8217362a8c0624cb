// DPI scaling, MulDiv, the default font's height, dialog units and the controls' size hints.
#include <gtest/gtest.h>

#include <climits>

#include "tests/layout/print.h"
#include "toolkit/layout.h"

namespace vornelix::layout {
namespace {

// The lengths a window should have at one DPI; the 96 row gives the unscaled lengths themselves.
struct DpiRow {
    int dpi;
    Size outer;
    int margin;
    int spacing;
    int bar;
};

// Each length is its 96-DPI value times dpi / 96, rounded: at 120 DPI 800 becomes 1000 and margin
// 9 becomes 11.25, so 11; at 144 DPI margin 9 becomes 13.5, so 14; at 168 DPI bar 5 becomes 8.75,
// so 9.
TEST(Scale, WindowLengthsAtEachDpi) {
    const DpiRow rows[] = {
        {96, {800, 500}, 9, 6, 5},     {120, {1000, 625}, 11, 8, 6},    {144, {1200, 750}, 14, 9, 8},
        {168, {1400, 875}, 16, 11, 9}, {192, {1600, 1000}, 18, 12, 10},
    };
    for (const DpiRow& row : rows) {
        SCOPED_TRACE(row.dpi);
        EXPECT_EQ(scale(outerWidth96, row.dpi), row.outer.width);
        EXPECT_EQ(scale(outerHeight96, row.dpi), row.outer.height);
        EXPECT_EQ(scale(margin96, row.dpi), row.margin);
        EXPECT_EQ(scale(spacing96, row.dpi), row.spacing);
        EXPECT_EQ(scale(splitterBar96, row.dpi), row.bar);
    }
}

TEST(Scale, RoundsHalvesAwayFromZero) {
    struct Row {
        double length96;
        int dpi;
        int expected;
    };
    // Positive and negative halves are paired so each sign is checked. The 0.49999999999999994 row
    // catches rounding done as floor(x + 0.5), since that double sum comes out exactly 1.0. A DPI
    // of zero gives zero.
    const Row rows[] = {
        {7.5, 96, 8},
        {-7.5, 96, -8},
        {13.5, 96, 14},
        {-13.5, 96, -14},
        {2.5, 96, 3},  // not to even
        {-2.5, 96, -3},
        {9, 144, 14},  // 13.5
        {-9, 144, -14},
        {1, 48, 1},  // 0.5
        {-1, 48, -1},
        {7.4, 96, 7},
        {-7.4, 96, -7},
        {7.6, 96, 8},
        {-7.6, 96, -8},
        {0.49999999999999994, 96, 0},  // the largest double below a half
        {-0.49999999999999994, 96, 0},
        {100, 120, 125},
        {0, 192, 0},
        {800, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.length96 << " at " << row.dpi);
        EXPECT_EQ(scale(row.length96, row.dpi), row.expected);
    }
}

// Out-of-range results clamp to INT_MAX or INT_MIN instead of wrapping; an INT_MAX or INT_MIN
// input at 96 DPI comes back unchanged.
TEST(Scale, OutOfRangeGivesTheNearestInt) {
    EXPECT_EQ(scale(1e12, 96), INT_MAX);
    EXPECT_EQ(scale(-1e12, 96), INT_MIN);
    EXPECT_EQ(scale(INT_MAX, 96), INT_MAX);
    EXPECT_EQ(scale(INT_MIN, 96), INT_MIN);
}

// The result rounds to nearest, halves away from zero, and takes its sign from all three
// arguments: 8 * 96 / 72 is 10.67, so 11. A zero divisor gives -1, and so does a quotient outside
// int, as with INT_MIN * -1 / 1 = 2^31. Products up to 2^62 must still divide correctly, so
// INT_MAX * 2 / 2 is INT_MAX.
TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZeroAndFailsWithMinusOne) {
    struct Row {
        int a, b, c, expected;
    };
    const Row rows[] = {
        {8, 96, 72, 11},
        {8, 120, 72, 13},
        {8, 144, 72, 16},
        {8, 192, 72, 21},
        {5, 1, 2, 3},  // 2.5
        {-5, 1, 2, -3},
        {5, -1, 2, -3},
        {5, 1, -2, -3},
        {-5, -1, -2, -3},
        {-5, 1, -2, 3},
        {7, 1, 3, 2},  // 2.33
        {8, 1, 3, 3},  // 2.67
        {-7, 1, 3, -2},
        {-8, 1, 3, -3},
        {0, 5, 7, 0},
        {1, 1, 0, -1},  // division by zero
        {0, 0, 0, -1},
        {INT_MAX, 2, 2, INT_MAX},  // the product needs 64 bits
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {INT_MAX, 2, 1, -1},  // does not fit
        {INT_MIN, 1, 1, INT_MIN},
        {INT_MIN, -1, 1, -1},
        {INT_MIN, 1, -1, -1},
        {INT_MIN, INT_MIN, INT_MIN, INT_MIN},
        {INT_MIN, INT_MIN, INT_MAX, -1},
        {3, INT_MIN, INT_MIN, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << " * " << row.b << " / " << row.c);
        EXPECT_EQ(mulDiv(row.a, row.b, row.c), row.expected);
    }
}

// The height is mulDiv(8, dpi, 72) negated: at 96 DPI, 10.67 rounds to 11, giving -11; at 72 DPI
// exactly -8.
TEST(FontHeight, IsMinusMulDivOfEightPoints) {
    const std::pair<int, int> rows[] = {{96, -11}, {120, -13}, {144, -16}, {168, -19}, {192, -21}, {72, -8}};
    for (const auto& [dpi, expected] : rows) {
        SCOPED_TRACE(dpi);
        EXPECT_EQ(fontHeight(dpi), expected);
    }
}

// Width is (extent52 / 26 + 1) / 2 in integer steps: 77 / 26 = 2, then 3 / 2 = 1; 78 gives 3, then
// 2. The height is passed through unchanged.
TEST(DialogBaseUnits, WidthFromTheFiftyTwoLettersHeightFromTheMetrics) {
    struct Row {
        int extent52, tmHeight;
        DialogBaseUnits expected;
    };
    const Row rows[] = {
        {300, 13, {6, 13}},  // 300 / 26 = 11, (11 + 1) / 2 = 6
        {0, 0, {0, 0}},     {25, 16, {0, 16}},  {26, 16, {1, 16}},  {77, 16, {1, 16}},
        {78, 16, {2, 16}},  {338, 16, {7, 16}}, {363, 19, {7, 19}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extent52);
        EXPECT_EQ(dialogBaseUnits(row.extent52, row.tmHeight), row.expected);
    }
}

// Width is units * base.width / 4 and height is units * base.height / 8, rounded like mulDiv: 12 *
// 13 / 8 = 19.5 gives 20, and 1 * 2 / 4 = 0.5 gives 1.
TEST(DialogUnits, BecomePixelsWithTheBaseUnits) {
    struct Row {
        Size dialogUnits;
        DialogBaseUnits base;
        Size expected;
    };
    const Row rows[] = {
        {{20, 12}, {6, 13}, {30, 20}},                                                            // 19.5 rounds up
        {{50, 14}, {6, 13}, {75, 23}},                                                            // 22.75
        {{20, 12}, {7, 16}, {35, 24}},  {{50, 14}, {7, 16}, {88, 28}},                            // 87.5
        {{50, 14}, {9, 19}, {113, 33}}, {{50, 14}, {0, 0}, {0, 0}},    {{1, 1}, {2, 4}, {1, 1}},  // 0.5 and 0.5
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dialogUnits.width << "x" << row.dialogUnits.height << " with "
                                        << row.base.width << "x" << row.base.height);
        EXPECT_EQ(dialogUnitsToPixels(row.dialogUnits, row.base), row.expected);
    }
}

// The minimum is 20 by 12 dialog units: with base 9 by 19, 20 * 9 / 4 = 45 and 12 * 19 / 8 = 28.5,
// so 29. The ideal is 100 scaled by dpi / 96 on both sides.
TEST(TextBoxHints, MinimumInDialogUnitsIdealScaledAllFlags) {
    struct Row {
        DialogBaseUnits base;
        int dpi;
        Size minimum;
        int ideal;
    };
    const Row rows[] = {
        {{6, 13}, 96, {30, 20}, 100},
        {{7, 16}, 120, {35, 24}, 125},
        {{9, 19}, 144, {45, 29}, 150},
        {{12, 26}, 192, {60, 39}, 200},
    };
    const Stretch all{true, true, true};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dpi);
        const SizeHints hints = textBoxHints(row.base, row.dpi);
        EXPECT_EQ(hints.minimum, row.minimum);
        EXPECT_EQ(hints.ideal, (Size{row.ideal, row.ideal}));
        EXPECT_EQ(hints.horizontal, all);
        EXPECT_EQ(hints.vertical, all);
    }
}

// Each side is the larger of the control's reported size and 50 by 14 dialog units, which is 75 by
// 23 at base 6 by 13; one side can come from each source.
TEST(ButtonNaturalSize, LargerOfTheControlsIdealAndFiftyByFourteenDialogUnits) {
    struct Row {
        Size controlIdeal;
        Size expected;
    };
    const Row rows[] = {
        {{0, 0}, {75, 23}},    // the control reported nothing
        {{90, 25}, {90, 25}},  // a long label
        {{60, 30}, {75, 30}},  // each direction on its own
        {{80, 10}, {80, 23}}, {{75, 23}, {75, 23}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.controlIdeal.width << "x" << row.controlIdeal.height);
        EXPECT_EQ(buttonNaturalSize(row.controlIdeal, {6, 13}), row.expected);
    }
}

// Minimum and ideal both equal the natural size. Only the horizontal growing flag is set, so a
// button keeps its height.
TEST(ButtonHints, NaturalSizeEverywhereMayGrowHorizontallyOnly) {
    const SizeHints hints = buttonHints({75, 23});
    EXPECT_EQ(hints.minimum, (Size{75, 23}));
    EXPECT_EQ(hints.ideal, (Size{75, 23}));
    EXPECT_EQ(hints.horizontal, (Stretch{false, true, false}));
    EXPECT_EQ(hints.vertical, Stretch{});
}

}  // namespace
}  // namespace vornelix::layout

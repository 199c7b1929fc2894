/*
 * Checks the strip arithmetic with GoogleTest. The pixel size stays positive and finite, and
 * layouts keep 578 pixels with visible gaps and a 12-pixel main block. Drag steps stop one pixel
 * short of a gap's end, and disk panel widths truncate but keep small gaps visible. WalkDragSteps
 * reaches a window's edge against a fake manager that refuses any landing outside the window.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "StripGeometry.h"

namespace {
TEST(StripGeometryTest, PixelSizeIsNeverZero)
{
    const double sizes[][3] = {{0, 0.5, 0.2}, {0, 0, 0}, {10, 100, 480}};
    for (auto& s : sizes) {
        const double pixel = StripPixelSize(s[0], s[1], s[2]);
        EXPECT_GT(pixel, 0) << s[1];
        // For {0, 0.5, 0.2} the floored total is 0, so the pixel falls back to 0.7/590; all zeros
        // gives 1/590.
        EXPECT_TRUE(std::isfinite(s[1] / pixel));
    }
    EXPECT_DOUBLE_EQ(590.0 / 590, StripPixelSize(10, 100, 480));
}

TEST(StripGeometryTest, WidthsKeepBarsAndUsedRectangleVisible)
{
    struct Case { double before, size, after; };
    // In the third case main starts at 2 pixels and takes 10 from the left gap. The fourth has
    // gaps far under the 3 pixels they are raised to.
    const Case cases[] = {{0, 100, 0}, {10, 100, 50}, {1000, 0.01, 1000}, {0.001, 50, 0.001}};
    for (const Case& c : cases) {
        const StripWidths w = StripWidthsFor(c.before, c.size, c.after, 12);
        EXPECT_EQ(590 - 12, w.leftFree + w.main + w.rightFree) << c.size;
        EXPECT_GE(w.main, 12) << c.size;
        EXPECT_EQ(c.before > 0, w.leftFree >= 3);
        EXPECT_EQ(c.after > 0, w.rightFree >= 3);
    }
}

TEST(StripGeometryTest, DragStepsStayInsideTheFreeSpace)
{
    StripWidths w;
    w.leftFree = 100; w.main = 300; w.rightFree = 178;
    MiddleStep middle;
    // A 40-pixel move right at 1 MB per pixel: the left gap grows 100 → 140, and so does the
    // offered before gap.
    ASSERT_TRUE(MiddleDragStep(w, 40, 1.0, 578, 300, middle));
    EXPECT_EQ(140, middle.widths.leftFree);
    EXPECT_DOUBLE_EQ(140.0, middle.newBefore);
    // Only 177 of the 178 free pixels can be used. One pixel stays, toEnd is set, and the before
    // gap is exact: 578 − 300 = 278.
    ASSERT_TRUE(MiddleDragStep(w, 500, 1.0, 578, 300, middle));
    EXPECT_TRUE(middle.toEnd);
    EXPECT_EQ(1, middle.widths.rightFree);
    EXPECT_DOUBLE_EQ(278.0, middle.newBefore);
    StripWidths full = w;
    full.rightFree = 0;
    EXPECT_FALSE(MiddleDragStep(full, 20, 1.0, 578, 300, middle));  // nothing free on the right
    EXPECT_FALSE(MiddleDragStep(w, 0, 1.0, 578, 300, middle));

    BarStep bar;
    // Shrinking by 50 would land at 250 MB, which is clamped up to 280, while the right gap still
    // widens 178 → 228.
    ASSERT_TRUE(BarDragStep(w, true, -50, 1.0, 300, 280, 12, bar));
    EXPECT_FALSE(bar.grow);
    EXPECT_DOUBLE_EQ(280.0, bar.newSize);  // never below the smallest size
    EXPECT_EQ(228, bar.widths.rightFree);
    // Dragging the left bar left grows the partition: 30 pixels move out of the left gap into
    // main.
    ASSERT_TRUE(BarDragStep(w, false, -30, 1.0, 300, 0, 12, bar));
    EXPECT_TRUE(bar.grow);
    EXPECT_EQ(70, bar.widths.leftFree);
    EXPECT_EQ(330, bar.widths.main);
    // With no right gap, min(20, −1) is not positive, so the growth is refused.
    EXPECT_FALSE(BarDragStep(full, true, 20, 1.0, 300, 0, 12, bar));
}
TEST(StripGeometryTest, DiskViewWidthsFollowTheScale)
{
    struct Case {
        const char* what;
        double before, size, after, pixel;
        int panel;
        int left, main, right;
    };
    // Truncation: 10.9/2 → 5, 30.9/2 → 15, 9.9/2 → 4. A 1 MB before gap at 2 MB per pixel
    // truncates to 0 and is raised to 3, but an after gap must exceed 1 MB to be raised.
    const Case cases[] = {
        {"plain shares", 100, 300, 50, 1.0, 0, 100, 300, 50},
        {"truncated", 10.9, 30.9, 9.9, 2.0, 0, 5, 15, 4},
        {"a gap of 1 MB stays visible before", 1, 300, 0, 2.0, 0, 3, 150, 0},
        {"an after gap above 1 MB stays visible", 0, 300, 1.5, 2.0, 0, 0, 150, 3},
        {"an after gap of exactly 1 MB may vanish", 0, 300, 1, 2.0, 0, 0, 150, 0},
        {"the before rule comes first", 1, 300, 1.5, 2.0, 0, 3, 150, 0},
        {"a free block filling the row leaves room", 1000, 100, 0, 1.0, 600, 480, 100, 0},
        {"no scale draws nothing", 100, 300, 50, 0.0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const StripWidths w = DiskViewWidthsFor(c.before, c.size, c.after, c.pixel, c.panel);
        EXPECT_EQ(c.left, w.leftFree) << c.what;
        EXPECT_EQ(c.main, w.main) << c.what;
        EXPECT_EQ(c.right, w.rightFree) << c.what;
    }
}
}  // namespace

// A manager that takes sizes inside a window, and (as the real one may) refuses a
// step that lands outside it, whatever its length: a jump past the window's edge
// still brings the strip to the edge, and a jump inside it lands where asked.
TEST(StripGeometryTest, AFastDragGoesAsFarAsTheManagerLets)
{
    struct Case {
        const char* what;
        int start, low, high; // the strip's position and the window it may take, in pixels
        int dx;
        int moved;
    } cases[] = {
        {"a jump inside the window", 300, 100, 500, -150, -150},
        {"a jump past the window's low edge", 300, 100, 500, -331, -200},
        {"a jump past its high edge", 300, 100, 500, 260, 200},
        {"a small step", 300, 100, 500, 5, 5},
        {"at the edge already", 100, 100, 500, -50, 0},
        {"no step", 300, 100, 500, 0, 0},
    };
    // For −331 from 300, −331 is refused. Then −165, −20, −10 and −5 are accepted between
    // refusals, reaching exactly 100, and −2 and −1 are refused before the step reaches 0.
    for (const Case& c : cases) {
        int at = c.start;
        int offered = 0;
        // Counts every offer and moves only when the landing point is inside [low, high].
        const int moved = WalkDragSteps(c.dx, [&](int step) {
            ++offered;
            if (at + step < c.low || at + step > c.high)
                return false;
            at += step;
            return true;
        });
        EXPECT_EQ(c.moved, moved) << c.what;
        EXPECT_EQ(c.start + c.moved, at) << c.what;
        // 64 is a ceiling on offers that every case here stays under.
        EXPECT_LE(offered, 64) << c.what;
    }
}

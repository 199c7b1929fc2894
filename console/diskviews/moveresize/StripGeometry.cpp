/*
 * Turns the MB of the free space before a partition, the partition and the free space after it
 * into pixel widths for the move/resize strip and for disk panel rows, and turns pointer drags
 * back into MB. StripPixelSize and StripWidthsFor give the strip layout. MiddleDragStep and
 * BarDragStep turn a drag of dx pixels into new widths plus the before gap or size to offer.
 * WalkDragSteps drives such a step function, halving the step after each refusal. No state is kept
 * between calls.
 */
#include "StripGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Divides the floored total MB by the strip width, so 10 + 100 + 480 = 590 MB gives 1 MB per
// pixel; a zero or negative total falls through both checks to 1/590.
double StripPixelSize(double before, double size, double after)
{
    const double total = before + size + after;
    double pixel = std::floor(total) / kStripWidth;
    if (pixel <= 0)
        pixel = total / kStripWidth;  // under 1 MB: whole MB would give 0
    if (pixel <= 0)
        pixel = 1.0 / kStripWidth;
    return pixel;
}

StripWidths StripWidthsFor(double before, double size, double after, int minimumMain)
{
    StripWidths w;
    const double total = before + size + after;
    // The two bars take 2 × 6 pixels, so the blocks share 578. Each gap gets its truncated share,
    // at least 3 when it has any MB, and main gets the rest: 10/100/50 MB gives 36, 362, 180.
    const int room = kStripWidth - 2 * kStripBarWidth;
    if (total <= 0) {
        w.main = room;
        return w;
    }
    if (before > 0)
        w.leftFree = std::max(kSmallestGapWidth, static_cast<int>(before * room / total));
    if (after > 0)
        w.rightFree = std::max(kSmallestGapWidth, static_cast<int>(after * room / total));
    w.main = room - w.leftFree - w.rightFree;
    if (w.main < minimumMain) {
        // Take the missing width from the wider gap, never below its smallest width.
        int missing = minimumMain - w.main;
        // Only the wider gap gives, the left one on a tie. For 1000/0.01/1000 MB both gaps get 288
        // and main gets 2, so the left gap gives 10. A wider gap already near 3 pixels leaves main
        // below minimumMain.
        int& wider = w.leftFree >= w.rightFree ? w.leftFree : w.rightFree;
        const int give = std::min(missing, std::max(0, wider - kSmallestGapWidth));
        wider -= give;
        w.main += give;
    }
    return w;
}

bool MiddleDragStep(const StripWidths& now, int dx, double pixelSize, double total, double size, MiddleStep& step)
{
    if (dx == 0)
        return false;
    step = MiddleStep();
    step.toRight = dx > 0;
    const int free = step.toRight ? now.rightFree : now.leftFree;
    if (free < 2)
        return false;
    // One pixel of the gap always remains: with 178 free on the right, a 500-pixel drag moves 177
    // and sets toEnd.
    const int shift = std::min(std::abs(dx), free - 1);
    step.widths = now;
    if (step.toRight) {
        step.widths.leftFree += shift;
        step.widths.rightFree -= shift;
    } else {
        step.widths.leftFree -= shift;
        step.widths.rightFree += shift;
    }
    step.toEnd = std::abs(dx) >= free || (step.toRight ? step.widths.rightFree : step.widths.leftFree) <= 1;
    // At an end the before gap is exact (0, or total minus size) instead of a rounded pixel count.
    if (step.toEnd)
        step.newBefore = step.toRight ? total - size : 0.0;
    else
        step.newBefore = step.widths.leftFree * pixelSize;
    return true;
}

bool BarDragStep(const StripWidths& now, bool rightBar, int dx, double pixelSize, double size, double smallest,
                 int minimumMain, BarStep& step)
{
    if (dx == 0)
        return false;
    step = BarStep();
    step.widths = now;
    // Dragging the right bar right, or the left bar left, grows the partition.
    step.grow = rightBar ? dx > 0 : dx < 0;
    int& gap = rightBar ? step.widths.rightFree : step.widths.leftFree;
    const int amount = std::abs(dx);
    if (step.grow) {
        const int shift = std::min(amount, gap - 1);
        if (shift <= 0)
            return false;
        gap -= shift;
        step.widths.main += shift;
        step.newSize = size + shift * pixelSize;
    } else {
        // Shrinking stops when main reaches minimumMain. The widths move by the full shift even
        // when newSize is clamped up to smallest.
        const int shift = std::min(amount, now.main - minimumMain);
        if (shift <= 0)
            return false;
        gap += shift;
        step.widths.main -= shift;
        step.newSize = std::max(size - shift * pixelSize, smallest);
    }
    return true;
}

int WalkDragSteps(int dx, const std::function<bool(int)>& tryStep)
{
    int done = 0;
    int step = dx;
    // Halving truncates toward zero, so repeated refusals end at 0. A step never grows again after
    // a refusal, and an accepted one is clamped to what remains.
    while (step != 0 && done != dx) {
        const int remaining = dx - done;
        if (std::abs(step) > std::abs(remaining))
            step = remaining;
        if (tryStep(step))
            done += step;
        else
            step /= 2;
    }
    return done;
}

StripWidths DiskViewWidthsFor(double before, double size, double after, double pixelSize, int panelLength)
{
    StripWidths w;
    // Catches 0, negative and NaN scales alike, leaving all three widths 0.
    if (!(pixelSize > 0))
        return w;
    const auto pixels = [pixelSize](double mb) { return mb > 0 ? static_cast<int>(mb / pixelSize) : 0; };
    w.main = pixels(size);
    w.leftFree = pixels(before);
    w.rightFree = pixels(after);
    if (panelLength > 0) {
        // A row-filling free block shrinks to what the row has left after main and the margin: 600
        // − 20 − 100 = 480.
        const int room = std::max(0, panelLength - kPanelRowMargin - w.main);
        if (w.leftFree >= panelLength)
            w.leftFree = room;
        if (w.rightFree >= panelLength)
            w.rightFree = room;
    }
    // At most one gap is raised: when the before rule applies, the after gap is left as it is.
    if (before >= 1 && w.leftFree <= kSmallestGapWidth)
        w.leftFree = kSmallestGapWidth;
    else if (after > 1 && w.rightFree < kSmallestGapWidth)
        w.rightFree = kSmallestGapWidth;
    return w;
}

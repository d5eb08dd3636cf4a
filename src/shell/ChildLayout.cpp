/*
 * Splits the frame's area into alert and detector rectangles, giving the detector its percentage
 * share bounded by the two minimums.
 */
#include "shell/ChildLayout.h"

#include <algorithm>

namespace lk {

ChildLayout ChildLayout::Compute(QSize area, bool alertShown, bool detectorShown) {
    const int w = area.width();
    const int h = area.height();
    if (!detectorShown)
        return {QRect(0, 0, w, h), QRect(0, h / 2, w, h - h / 2)};
    if (!alertShown)
        return {QRect(0, 0, w, h / 2), QRect(0, 0, w, h)};
    int detector = std::max(h * kDetectorSharePercent / 100, kDetectorMinimum);
    // For h=400: max(160,340)=340, then capped at max(200,200)=200, leaving the alert 200 pixels.
    detector = std::min(detector, std::max(h - kAlertMinimum, h / 2));
    return {QRect(0, 0, w, h - detector), QRect(0, h - detector, w, detector)};
}

} // namespace lk

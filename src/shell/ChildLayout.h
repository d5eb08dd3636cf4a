#pragma once
#include <QRect>
#include <QSize>

namespace lk {

// Where the two child windows go inside the frame's window area: the alert window on top, the
// detector window below it with room for a chart of a useful height (kDetectorShare of the
// area, at least kDetectorMinimum pixels while the area allows). A hidden window leaves its
// space to the other.
struct ChildLayout {
    static constexpr int kDetectorSharePercent = 40;
    static constexpr int kDetectorMinimum = 340;
    static constexpr int kAlertMinimum = 200;

    QRect alert;
    QRect detector;

    static ChildLayout Compute(QSize area, bool alertShown = true, bool detectorShown = true);
};

} // namespace lk

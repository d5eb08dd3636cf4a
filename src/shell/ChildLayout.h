#pragma once
#include <QRect>
#include <QSize>

namespace lk {

// Where the two child windows go inside the frame. With h a quarter of the client height and
// w the client width less the side bar and 5 pixels: the alert window takes the top three
// quarters, the detector window the last quarter less 50 pixels below it.
struct ChildLayout {
    QRect alert;
    QRect detector;

    static ChildLayout Compute(QSize client, int sideBarWidth);
};

} // namespace lk

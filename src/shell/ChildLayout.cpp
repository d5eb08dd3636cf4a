#include "shell/ChildLayout.h"

namespace lk {

ChildLayout ChildLayout::Compute(QSize client, int sideBarWidth) {
    const int h = client.height() / 4;
    const int w = client.width() - sideBarWidth - 5;
    return {QRect(0, 0, w, 3 * h), QRect(0, 3 * h, w, h - 50)};
}

} // namespace lk

#include "FernholmApp/shell/WindowPlacement.h"

#include <algorithm>

namespace fernholm {

QRect firstWindowGeometry(const QRect& available, const QMargins& frame, const QSize& preferred, const QSize& minimum) {
    const QSize room = available.marginsRemoved(frame).size();
    const QSize size(std::max(minimum.width(), std::min(preferred.width(), room.width())),
                     std::max(minimum.height(), std::min(preferred.height(), room.height())));
    // Centred with its frame; where even the minimum does not fit, the title bar stays on screen.
    const QSize outer = size.grownBy(frame);
    const QPoint corner(available.left() + std::max(0, (available.width() - outer.width()) / 2),
                        available.top() + std::max(0, (available.height() - outer.height()) / 2));
    return QRect(corner + QPoint(frame.left(), frame.top()), size);
}

} // namespace fernholm

#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

namespace fernholm {

// Where the main window first opens: its content at the size it is made for, made smaller where
// the screen's available area (the screen less its panels) cannot hold it with the window's frame
// (title bar and borders), never below the content's minimum; centred in that area, frame and all.
// Returns the content's rectangle in screen coordinates.
//
//     window->setGeometry(firstWindowGeometry(screen->availableGeometry(), frameAllowance, {1100, 760},
//                                             root->minimumSize()));
QRect firstWindowGeometry(const QRect& available, const QMargins& frame, const QSize& preferred, const QSize& minimum);

// The frame a window manager or compositor draws round a window, as far as it is known before the
// window is first shown (X11 tells it only once the window is mapped, a Wayland compositor that
// decorates never): a title bar as tall as the tallest common ones and thin borders.
inline constexpr QMargins frameAllowance{2, 40, 2, 2};

} // namespace fernholm

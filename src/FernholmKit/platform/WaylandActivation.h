#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace fernholm {

// An activation token of the program's own from the Wayland compositor.
//
// A compositor that follows xdg-activation brings a window forward only with a token. Qt 6.4 asks
// for one itself when it activates a window, but only while a window of the program has the
// focus (it names that window's surface and the serial of the last input event); a window
// covered by another program's, raised for a tray's middle click, a notification or a second
// launch that brought no token, never comes forward. There this asks, on a connection of its own
// to WAYLAND_DISPLAY, for a token that names no seat and no surface, whatever input the seat
// has, and the compositor decides: sway and other wlroots compositors honour it, others may only
// mark the window as wanting attention.
//
// Runs on the thread pool; never blocks the caller's thread.
class WaylandActivation {
public:
    // The token, or nothing: no compositor, or none that offers xdg-activation.
    static QCoro::Task<std::optional<QString>> tokenOfOurOwn(QString appId);
};

} // namespace fernholm

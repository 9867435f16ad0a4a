#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace fernholm {

// An activation token from the Wayland compositor, for a session without input devices.
//
// A compositor that follows xdg-activation brings a window forward only with a token. Qt asks for
// one itself when it activates a window, but only once it has seen input (it names the seat and
// the serial of the last input event, which compositors require before they trust a token); in a
// session with no keyboard or pointer at all (a headless or kiosk one) it never asks, and no
// window ever comes forward. There this asks, on a connection of its own to WAYLAND_DISPLAY,
// for a token that names no seat: compositors that trust such tokens (sway, wlroots) honour it.
//
// Runs on the thread pool; never blocks the caller's thread.
class WaylandActivation {
public:
    // The token, or nothing: no compositor, no xdg-activation, or a seat with input devices
    // (then Qt's own request, with the serial, is the better one).
    static QCoro::Task<std::optional<QString>> tokenWithoutInput(QString appId);
};

} // namespace fernholm

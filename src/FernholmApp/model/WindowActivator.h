#pragma once

#include <QString>

class QWidget;

namespace fernholm {

// Brings the application's main window to the front.
class WindowActivator {
public:
    virtual ~WindowActivator() = default;

    // Says whether there was a window to bring forward. `token`: the activation token that came
    // with the request (a notification server's), if any.
    virtual bool activateMainWindow(const QString& token = {}) = 0;
};

// Whether Qt draws through its own Wayland platform (not an X one under XWayland).
bool onWaylandPlatform();

// Whether the desktop session is a Wayland one, whichever platform Qt uses in it (under XWayland
// the X server knows the pointer only while it is over one of its windows).
bool isWaylandSession();

// Hands an activation token (from a launcher, a tray host or a notification server) to the next
// window activation. On Wayland a compositor brings a window forward only with a token; Qt's
// xdg-shell integration takes it from XDG_ACTIVATION_TOKEN when it activates a window, and asks
// the compositor for one of its own (from the focused window) only when there is none. Elsewhere
// nothing is kept.
void offerActivationToken(const QString& token);

// Raises and activates a top-level window. On Wayland Qt asks the compositor for a token only once
// it has seen input; in a session without input devices the token comes from
// WaylandActivation::tokenWithoutInput instead, a moment later.
void activateWindow(QWidget* window);

// The top-level widget named "main", else a normal top-level window (no dialog, tool window,
// popup or tray panel), one on screen before a hidden one: shown, restored when minimised, raised
// and activated.
class WidgetWindowActivator final : public WindowActivator {
public:
    bool activateMainWindow(const QString& token = {}) override;
};

} // namespace fernholm

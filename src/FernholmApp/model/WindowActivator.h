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
// window activation, which takes it; elsewhere than on Qt's Wayland platform nothing is kept. On
// Wayland a compositor brings a window forward only with a token: Qt's xdg-shell integration
// takes one from XDG_ACTIVATION_TOKEN when it activates a window.
void offerActivationToken(const QString& token);
// A token offered for something that activated no window (a tray click that closed the panel) is
// not kept for a later activation, which it would not be meant for.
void dropActivationToken();

// Raises and activates a top-level window, with the token offered for it, if any (taken then,
// and never left in the environment, where later activations and the processes the program
// starts would find it). Without one, Qt asks the compositor for a token only while a window of
// the program has the focus; the program asks for one of its own as well
// (WaylandActivation::tokenOfOurOwn), which arrives a moment later and is used only if the window
// is not active by then.
void activateWindow(QWidget* window);

// The top-level widget named "main", else a normal top-level window (no dialog, tool window,
// popup or tray panel), one on screen before a hidden one: shown, restored when minimised, raised
// and activated.
class WidgetWindowActivator final : public WindowActivator {
public:
    bool activateMainWindow(const QString& token = {}) override;
};

} // namespace fernholm

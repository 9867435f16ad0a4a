#pragma once

#include <QWidget>

#include <functional>

namespace fernholm {

class SettledHide;

// The tray panel's window: frameless, outside the taskbar, gone when it loses activation or on
// Escape, with rounded corners. Where the window system composes translucent windows of itself
// (every Wayland compositor) the corners are transparent and the window draws a soft shadow in a
// margin of its own round the panel; elsewhere (an X server may run without a compositor) its
// shape is cut to the rounded outline and the desktop's compositor, if any, adds the shadow.
//
//     TrayPanelWindow window(TrayPanelWindow::translucentHere(), [this] { panelDeactivated(); });
//     window.layout()->addWidget(panel);   // the panel paints itself within shape(rect)
class TrayPanelWindow final : public QWidget {
public:
    // The corner radius of the panel.
    static constexpr qreal radius = 14;
    // The margin the shadow takes round the panel, where the window is translucent.
    static constexpr int shadowMargin = 16;

    TrayPanelWindow(bool translucent, std::function<void()> deactivated);

    // Whether this platform composes translucent windows whatever the desktop runs.
    static bool translucentHere();

    bool isTranslucent() const { return m_translucent; }

    // Hides the panel once the compositor has answered its last frame (see SettledHide).
    void putAway();
    // Calls off a putAway() still waiting.
    void keepShown();
    // Where the panel lies in the window.
    QRect panelRect() const;

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_translucent;
    std::function<void()> m_deactivated;
    bool m_wasActive = false;
    SettledHide* m_hide; // a child
};

} // namespace fernholm

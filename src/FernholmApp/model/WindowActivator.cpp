#include "FernholmApp/model/WindowActivator.h"

#include "FernholmKit/platform/WaylandActivation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace fernholm {

namespace {

QWidget* mainWindow() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->objectName() == QLatin1String("main")) {
            return window;
        }
    }
    // The application keeps no order among its windows: one on screen is the better guess.
    QWidget* hidden = nullptr;
    for (QWidget* window : windows) {
        if (window->windowType() == Qt::Window) {
            if (window->isVisible()) {
                return window;
            }
            hidden = hidden ? hidden : window;
        }
    }
    return hidden;
}

} // namespace

bool onWaylandPlatform() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool isWaylandSession() {
    return onWaylandPlatform() || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}

namespace {

// The token offered for the next activation.
QString& offeredToken() {
    static QString token;
    return token;
}

QCoro::Task<> activateWithTokenOfOurOwn(QPointer<QWidget> window) {
    const std::optional<QString> token = co_await WaylandActivation::tokenOfOurOwn(QGuiApplication::desktopFileName());
    if (!token || !window || !window->isVisible() || !window->windowHandle() || window->isActiveWindow()) {
        co_return;
    }
    qputenv("XDG_ACTIVATION_TOKEN", token->toUtf8());
    window->windowHandle()->requestActivate();
    qunsetenv("XDG_ACTIVATION_TOKEN");
}

} // namespace

void offerActivationToken(const QString& token) {
    if (!token.isEmpty() && onWaylandPlatform()) {
        offeredToken() = token;
    }
}

void dropActivationToken() {
    offeredToken().clear();
}

void activateWindow(QWidget* window) {
    window->raise();
    // The launcher's token of the first start is in the environment already.
    if (const QString token = std::exchange(offeredToken(), QString()); !token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
    const bool offered = !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN");
    window->activateWindow();
    // Qt takes the token as it activates; one it did not take (no Wayland window yet) goes too.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    if (!offered && onWaylandPlatform()) {
        activateWithTokenOfOurOwn(window);
    }
}

bool WidgetWindowActivator::activateMainWindow(const QString& token) {
    QWidget* window = mainWindow();
    if (!window) {
        return false;
    }
    offerActivationToken(token);
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    activateWindow(window);
    return true;
}

} // namespace fernholm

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

void offerActivationToken(const QString& token) {
    if (!token.isEmpty() && onWaylandPlatform()) {
        qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    }
}

namespace {

QCoro::Task<> activateWithTokenOfOurOwn(QPointer<QWidget> window) {
    const std::optional<QString> token =
        co_await WaylandActivation::tokenWithoutInput(QGuiApplication::desktopFileName());
    if (!token || !window || !window->isVisible() || !window->windowHandle() || window->isActiveWindow()) {
        co_return;
    }
    offerActivationToken(*token);
    window->windowHandle()->requestActivate();
}

} // namespace

void activateWindow(QWidget* window) {
    window->raise();
    const bool offered = !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN");
    window->activateWindow();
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

#include "FernholmApp/shell/AccessibleApplication.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

namespace fernholm {

namespace {

// Qt's application object, whose children are the windows that have a window of the platform:
// a window rendered off screen never gets one.
class AccessibleApplication final : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }

    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

    QAccessibleInterface* child(int index) const override {
        const QObjectList shown = windows();
        if (index < 0 || index >= shown.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(shown.at(index));
    }

private:
    // As Qt lists them (QAccessibleApplication), but for windows without a platform window.
    static QObjectList windows() {
        QObjectList list;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop || !window->handle()) {
                continue;
            }
            if (QAccessibleInterface* root = window->accessibleRoot(); root && root->object()) {
                list.append(root->object());
            }
        }
        return list;
    }
};

QAccessibleInterface* applicationAccessibleFactory(const QString&, QObject* object) {
    if (object && object == QCoreApplication::instance()) {
        return new AccessibleApplication;
    }
    return nullptr;
}

} // namespace

void installAccessibleApplication() {
    static const bool installed = [] {
        QAccessible::installFactory(applicationAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace fernholm

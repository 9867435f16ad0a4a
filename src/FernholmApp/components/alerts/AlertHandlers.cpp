/*
 * Keeps AlertHandlers on a widget in a hidden child object and finds them by walking up the
 * parents. The first widget with a holder wins. set, setBusy and clear compare the busy flag in
 * force before and after. Only when it changed do they call handlersChanged on the root and every
 * AlertView below it. AlertView reads the handlers again when shown or given another parent, and
 * looks them up at click time.
 */
#include "FernholmApp/components/alerts/AlertHandlers.h"

#include <QAbstractButton>
#include <QEvent>

namespace fernholm {

namespace {

// The handlers set on one widget, kept as its child object.
class HandlersHolder final : public QObject {
public:
    // Parented to root, so the holder goes away with it and shows up among its children.
    HandlersHolder(QWidget* root, AlertHandlers handlers) : QObject(root), value(std::move(handlers)) {
        setObjectName(QStringLiteral("alertHandlers"));
    }

    AlertHandlers value;
};

// Scans direct children only and returns the first holder found.
HandlersHolder* holderOf(const QWidget* widget) {
    for (QObject* child : widget->children()) {
        if (auto* holder = dynamic_cast<HandlersHolder*>(child)) {
            return holder;
        }
    }
    return nullptr;
}

// Fills empty closures with no-ops so callers can call run and snooze without a check.
AlertHandlers withClosures(AlertHandlers handlers) {
    if (!handlers.run) {
        handlers.run = [](const AlertAction&) {
        };
    }
    if (!handlers.snooze) {
        handlers.snooze = [](const AppAlert&) {
        };
    }
    return handlers;
}

} // namespace

AlertHandlers AlertHandlers::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const HandlersHolder* holder = holderOf(w)) {
            return withClosures(holder->value);
        }
    }
    return withClosures({});
}

// Tells the views below `root` that the handlers in force may have changed.
void AlertHandlers::notifyBelow(QWidget* root) {
    // findChildren returns only descendants, so root itself is checked first.
    if (auto* view = qobject_cast<AlertView*>(root)) {
        view->handlersChanged();
    }
    const auto views = root->findChildren<AlertView*>();
    for (AlertView* view : views) {
        view->handlersChanged();
    }
}

void AlertHandlers::set(QWidget* root, AlertHandlers handlers) {
    if (!root) {
        return;
    }
    if (HandlersHolder* holder = holderOf(root)) {
        // Only a change of busy notifies; new closures need no notice since views read them at
        // click time.
        const bool busyChanged = holder->value.busy != handlers.busy;
        holder->value = std::move(handlers);
        if (busyChanged) {
            notifyBelow(root);
        }
        return;
    }
    // Before root has a holder, the comparison is with what root inherits: inherited busy true and
    // new false notifies.
    const bool busyChanged = of(root).busy != handlers.busy;
    new HandlersHolder(root, std::move(handlers));
    if (busyChanged) {
        notifyBelow(root);
    }
}

void AlertHandlers::setBusy(QWidget* root, bool busy) {
    if (!root) {
        return;
    }
    // With no holder on root, the new one gets empty closures, which of() turns into no-ops rather
    // than the ancestors' closures.
    AlertHandlers handlers;
    if (const HandlersHolder* holder = holderOf(root)) {
        handlers = holder->value;
    }
    handlers.busy = busy;
    set(root, std::move(handlers));
}

void AlertHandlers::clear(QWidget* root) {
    if (!root) {
        return;
    }
    HandlersHolder* holder = holderOf(root);
    if (!holder) {
        return;
    }
    const bool wasBusy = holder->value.busy;
    delete holder;
    // After the delete, of(root) gives the value inherited from above; views are told only if busy
    // differs.
    if (of(root).busy != wasBusy) {
        notifyBelow(root);
    }
}

bool AlertHandlers::isSetOn(const QWidget* root) {
    return root && holderOf(root);
}

AlertView::AlertView(QWidget* parent) : QWidget(parent) {}

bool AlertView::event(QEvent* event) {
    // The base runs first, so the new parent or shown state is in place before the handlers are
    // read.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        handlersChanged();
    }
    return handled;
}

void AlertView::run(const AlertAction& action) const {
    AlertHandlers::of(this).run(action);
}

void AlertView::runOnClick(QAbstractButton* main, QAbstractButton* secondary) {
    connect(main, &QAbstractButton::clicked, this, [this] {
        if (m_alert.action) {
            run(*m_alert.action);
        }
    });
    if (secondary) {
        connect(secondary, &QAbstractButton::clicked, this, [this] {
            if (m_alert.secondary) {
                run(*m_alert.secondary);
            }
        });
    }
}

void AlertView::setUp(const AppAlert& alert) {
    m_alert.id = alert.id + QLatin1Char('-'); // differs, so that setAlert fills every part
    setAlert(alert);
    handlersChanged();
}

} // namespace fernholm

#include "FernholmApp/components/controls/FocusRing.h"

#include "FernholmApp/theme/Painting.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace fernholm::FocusRing {

namespace {

// Qt marks a window once focus moves in it by Tab or a shortcut and never takes the mark back, so
// a click after any Tab would leave a ring on whatever the click focused, or kept focused (two
// sidebar items would look selected). A mouse press or a touch takes the mark back; the next
// Tab sets it again.
class PointerWatch final : public QObject {
public:
    using QObject::QObject;

    static void ensure() {
        static QPointer<PointerWatch> watch;
        if (!watch && QCoreApplication::instance()) {
            watch = new PointerWatch(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (watched->isWidgetType()) {
                QWidget* window = static_cast<QWidget*>(watched)->window();
                if (window->testAttribute(Qt::WA_KeyboardFocusChange)) {
                    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                    if (QWidget* focused = window->focusWidget()) {
                        focused->update();
                    }
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

bool visible(const QWidget* widget) {
    PointerWatch::ensure();
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paint(QPainter& painter, const QRectF& rect, qreal radius, QColor color, qreal inset) {
    Paint::strokeInside(painter, rect.adjusted(inset, inset, -inset, -inset), std::max(qreal(0), radius - inset), color,
                        2);
}

void paintOnFill(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, const QColor& separator) {
    Paint::strokeInside(painter, rect.adjusted(2, 2, -2, -2), std::max(qreal(0), radius - 2), separator, 2);
    Paint::strokeInside(painter, rect, radius, color, 2);
}

} // namespace fernholm::FocusRing

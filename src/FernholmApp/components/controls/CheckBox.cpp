/*
 * Paints a checkable button as an 18 x 18 widget with a 16 px rounded box centred in it. When
 * checked, the box is filled with the accent and a check mark; when clear, it is outlined. The
 * whole drawing is layered at 0.4 opacity when disabled, 0.75 when pressed and 1 otherwise. Enter
 * presses it just as Space does.
 */
#include "FernholmApp/components/controls/CheckBox.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"

#include <QKeyEvent>
#include <QPainter>

namespace fernholm {

namespace {

constexpr int side = 18;
constexpr qreal radius = 4;
constexpr qreal markSide = 12;
constexpr qreal disabledOpacity = 0.4;
constexpr qreal pressedOpacity = 0.75;

} // namespace

CheckBox::CheckBox(const QString& label, QWidget* parent) : QAbstractButton(parent) {
    // Checkable before anything asks for the accessible interface: its role is fixed then.
    setCheckable(true);
    setAccessibleName(label);
    // The size is fixed and both size hints are 18 x 18, so layouts never stretch the box.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

QRectF CheckBox::boxRect() const {
    // Centres the box. In an 18 x 18 widget, (18 - 16) / 2 = 1, so the box spans (1, 1) to (17,
    // 17).
    return QRectF((width() - boxSide) / 2, (height() - boxSide) / 2, boxSide, boxSide);
}

QSize CheckBox::sizeHint() const {
    return QSize(side, side);
}

QSize CheckBox::minimumSizeHint() const {
    return sizeHint();
}

void CheckBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled takes precedence over pressed: a disabled button is never drawn at 0.75.
    const qreal opacity = !isEnabled() ? disabledOpacity : isDown() ? pressedOpacity : 1.0;
    Paint::layer(painter, QRectF(rect()), opacity, [this](QPainter& p) {
        const QRectF box = boxRect();
        const QPainterPath shape = Paint::roundedRect(box, radius);
        if (isChecked()) {
            Paint::fill(p, shape, Theme::accent.on(this));
            // The 12 px mark is centred on the box. For the box at (1, 1, 16, 16), the centre is
            // (9, 9), so the mark spans (3, 3) to (15, 15).
            const QRectF mark(box.center() - QPointF(markSide / 2, markSide / 2), QSizeF(markSide, markSide));
            Icons::paint(p, QStringLiteral("checkmark"), mark, IconWeight::medium, Theme::onAccent.on(this));
        } else {
            Paint::outlined(p, box, radius, Theme::surface.on(this), Theme::fieldEdge.on(this));
        }
        if (FocusRing::visible(this)) {
            // Just round the box, in the room the widget keeps about it.
            FocusRing::paint(p, QRectF(rect()), radius + 1, Theme::ink.on(this), 0);
        }
    });
}

void CheckBox::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

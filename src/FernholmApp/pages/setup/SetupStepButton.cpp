/*
 * Paints a setup step's capsule button: the title, elided to fit, and a right arrow are centred
 * together in a fixed-height capsule and drawn through Paint::layer at the button's opacity, with
 * a focus ring when FocusRing reports one visible. Both size hints come from the title font's
 * advances plus fixed padding, gap and arrow widths. Enter is handled by pressOnEnter, and any
 * other key goes to QAbstractButton.
 */
#include "FernholmApp/pages/setup/SetupStepButton.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace fernholm {

namespace {

constexpr qreal padding = 20;
constexpr qreal arrowSize = 13;
constexpr qreal arrowGap = 8;

QFont titleFont() {
    return Fonts::sans(14, 500);
}

} // namespace

SetupStepButton::SetupStepButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    // Maximum horizontal policy: the button never grows past its sizeHint width; its height is
    // fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setTitle(title);
}

void SetupStepButton::setTitle(const QString& title) {
    // When the button's text is still empty, the title is applied even if it is unchanged, so the
    // constructor's empty title still goes through.
    if (title == m_title && !text().isEmpty()) {
        return;
    }
    m_title = title;
    QString escaped = title;
    // Ampersands are doubled so QAbstractButton's text shows them literally instead of as mnemonic
    // markers; m_title keeps the raw title for painting and sizing.
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(escaped);
    updateGeometry();
    update();
}

QSize SetupStepButton::sizeHint() const {
    const qreal title = QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    // Width is 2×20 padding plus the title advance, the 8 gap and the 13 arrow, rounded up; the
    // 1e-6 stops a float error from pushing an exact integer up. Example: a 60.0 advance gives
    // 121.
    return QSize(int(std::ceil(2 * padding + title + arrowGap + arrowSize - 1e-6)), capsuleHeight);
}

QSize SetupStepButton::minimumSizeHint() const {
    // The minimum leaves room for an ellipsis between padding and arrow, or for the whole title if
    // that is narrower.
    const qreal ellipsis = QFontMetricsF(titleFont()).horizontalAdvance(QChar(0x2026));
    return QSize(int(std::ceil(2 * padding + std::min<qreal>(ellipsis, sizeHint().width()) + arrowGap + arrowSize)),
                 capsuleHeight);
}

void SetupStepButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The capsule keeps capsuleHeight and is centred vertically when the widget is taller.
    const QRectF capsule(0, (height() - capsuleHeight) / 2.0, width(), capsuleHeight);
    Paint::layer(painter, QRectF(rect()), opacity(), [&](QPainter& p) {
        Paint::fill(p, Paint::capsule(capsule), Theme::heroInk.on(this));
        const QColor ink = Theme::hero.on(this);
        const QFont font = titleFont();
        // Room for the title between padding, gap and arrow, never negative.
        const qreal room = std::max<qreal>(0, capsule.width() - 2 * padding - arrowGap - arrowSize);
        const QString shown = Text::elidedLine(m_title, font, room);
        const qreal titleWidth = std::min(QFontMetricsF(font).horizontalAdvance(shown), room);
        // Centres the title, gap and arrow as one block. When the title fills the room, this
        // reduces to capsule.left() + padding.
        const qreal left = capsule.left() + (capsule.width() - titleWidth - arrowGap - arrowSize) / 2;
        p.setFont(font);
        p.setPen(ink);
        // One extra pixel so the text rectangle does not clip a rounded advance.
        p.drawText(QRectF(left, capsule.top(), titleWidth + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
        const QRectF arrow(left + titleWidth + arrowGap, capsule.center().y() - arrowSize / 2, arrowSize, arrowSize);
        Icons::paint(p, QStringLiteral("arrow.right"), arrow, IconWeight::medium, ink);
        if (FocusRing::visible(this)) {
            FocusRing::paint(p, capsule, capsule.height() / 2, ink);
        }
    });
}

void SetupStepButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

/*
 * Paints a capsule push button whose height, padding, font and colours come from PillButtonStyle
 * for its Style, with the title centred and an optional trailing arrow. Every setter stores its
 * value and goes through changed(), so the layout re-reads the size hint and the button repaints.
 * sizeHint adds the title's advance, the arrow and both paddings. paintEvent does the same sum
 * against the width actually given and elides the title to fit. hitButton limits clicks to the
 * capsule, and keyPressEvent lets Enter press the button before QAbstractButton sees the key.
 */
#include "FernholmApp/components/controls/PrimaryButton.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/PillButtonStyle.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace fernholm {

namespace {

// The arrow's square side and the gap before it; sizeHint, minimumSizeHint and paintEvent all add
// the two together, so the measured and the painted widths stay equal.
constexpr qreal arrowSize = 12;
constexpr qreal arrowGap = 8;

} // namespace

PrimaryButton::PrimaryButton(const QString& title, Style style, QWidget* parent)
    : QAbstractButton(parent), m_style(style) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setTitle(title);
}

void PrimaryButton::setTitle(const QString& title) {
    m_title = title;
    // The title is plain text: an ampersand in it is no mnemonic (and stays in the accessible name).
    QString escaped = title;
    // Doubling each ampersand turns "Save & quit" into "Save && quit" for QAbstractButton's text,
    // while m_title keeps the single one, which is what is measured and drawn.
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(escaped);
    changed();
}

void PrimaryButton::setStyle(Style style) {
    m_style = style;
    changed();
}

void PrimaryButton::setArrow(std::optional<bool> arrow) {
    m_arrow = arrow;
    changed();
}

bool PrimaryButton::showsArrow() const {
    // With no explicit setting, only the primary and large styles show the arrow.
    return m_arrow.value_or(m_style == Style::primary || m_style == Style::large);
}

QSize PrimaryButton::sizeHint() const {
    const auto look = PillButtonStyle::look(m_style);
    const qreal title = QFontMetricsF(PillButtonStyle::font(m_style)).horizontalAdvance(m_title);
    const qreal arrow = showsArrow() ? arrowGap + arrowSize : 0;
    return QSize(ceilToInt(2 * look.padding + title + arrow), ceilToInt(look.height));
}

QSize PrimaryButton::minimumSizeHint() const {
    const auto look = PillButtonStyle::look(m_style);
    // The title may shrink to a lone "…", but never below its own width: the smaller of the
    // ellipsis and the title width taken back out of sizeHint, so an empty title adds nothing.
    const qreal ellipsis = QFontMetricsF(PillButtonStyle::font(m_style)).horizontalAdvance(QChar(0x2026));
    const qreal arrow = showsArrow() ? arrowGap + arrowSize : 0;
    return QSize(
        ceilToInt(2 * look.padding + std::min(ellipsis, sizeHint().width() - 2 * look.padding - arrow) + arrow),
        ceilToInt(look.height));
}

namespace {

// The capsule: the style's height, centred in whatever height the widget was given.
QRectF capsuleRect(const QWidget* widget, qreal height) {
    // A 40-high widget given a 32-high capsule puts the capsule's top at y 4.
    return QRectF(0, (widget->height() - height) / 2, widget->width(), height);
}

} // namespace

bool PrimaryButton::hitButton(const QPoint& pos) const {
    const auto look = PillButtonStyle::look(m_style);
    // The half-pixel shift tests each pixel's centre, so the corner pixels beside the rounded ends
    // miss.
    return Paint::capsule(capsuleRect(this, look.height)).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    const auto look = PillButtonStyle::look(m_style);
    const QRectF capsule = capsuleRect(this, look.height);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The pressed look applies only while enabled; a disabled button never looks pressed.
    const qreal opacity = PillButtonStyle::opacity(isEnabled(), isEnabled() && isDown());
    Paint::layer(painter, QRectF(rect()), opacity, [&](QPainter& p) {
        PillButtonStyle::paintCapsule(p, capsule, m_style, this);

        const QColor ink = look.foreground.on(this);
        const QFont font = PillButtonStyle::font(m_style);
        const QFontMetricsF metrics(font);
        const qreal arrow = showsArrow() ? arrowGap + arrowSize : 0;
        // The title's room is what is left after both paddings and the arrow, never negative when
        // the button is squeezed narrower than those.
        const qreal room = std::max(qreal(0), capsule.width() - 2 * look.padding - arrow);
        const QString shown = Text::elidedLine(m_title, font, room);
        const qreal titleWidth = std::min(metrics.horizontalAdvance(shown), room);
        // Title and arrow are centred as one block: a 200-wide capsule with an 80-px title and a
        // 20-px arrow block starts the title at x 50.
        const qreal left = capsule.left() + (capsule.width() - titleWidth - arrow) / 2;

        p.setFont(font);
        p.setPen(ink);
        p.drawText(QRectF(left, capsule.top(), titleWidth + 1, capsule.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   shown);
        if (showsArrow()) {
            // The arrow sits the gap after the title, centred vertically on the capsule.
            const QRectF box(left + titleWidth + arrowGap, capsule.center().y() - arrowSize / 2, arrowSize, arrowSize);
            Icons::paint(p, QStringLiteral("arrow.right"), box, IconWeight::medium, ink);
        }
        if (FocusRing::visible(this)) {
            // A radius of half the capsule's height makes the ring follow the rounded ends, at the
            // default inset.
            FocusRing::paint(p, capsule, capsule.height() / 2, ink);
        }
    });
}

void PrimaryButton::changed() {
    // Size first, so a new title or style changes the layout before the repaint.
    updateGeometry();
    update();
}

void PrimaryButton::keyPressEvent(QKeyEvent* event) {
    // Enter and Return press the button like Space; every other key goes on to QAbstractButton.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

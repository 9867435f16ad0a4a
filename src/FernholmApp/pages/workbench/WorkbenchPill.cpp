/*
 * Draws a one-line capsule button with a symbol and a title, in one of two looks, and measures it
 * for layouts. The title decides the size hint, and setTitle asks for relayout and repaint. At
 * paint time titleRoom turns the current width into space for the title, and shownTitle cuts the
 * title in the middle if it does not fit. paintEvent draws everything through Paint::layer at
 * drawnOpacity, so disabled and pressed states fade the whole pill.
 */
#include "FernholmApp/pages/workbench/WorkbenchPill.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace fernholm {

namespace {

// Horizontal padding at both ends. The symbol starts at this x, and the size hints count it twice.
constexpr qreal pillPaddingH = 12;
constexpr qreal selectionPaddingV = 6;
constexpr qreal darkHeight = 30;
constexpr qreal pillSymbolSize = 11;
constexpr qreal pillGap = 6;

} // namespace

WorkbenchPill::WorkbenchPill(Look look, const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_symbol(symbol) {
    // A selection pill may shrink horizontally down to minimumSizeHint but never grows past its
    // hint. A dark pill keeps exactly its hint.
    setSizePolicy(look == Look::selection ? QSizePolicy::Maximum : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setTitle(title);
}

void WorkbenchPill::setTitle(const QString& title) {
    // Skipping an unchanged title avoids a needless relayout and repaint.
    if (title == m_title) {
        return;
    }
    m_title = title;
    setAccessibleName(title);
    // sizeHint depends on the title's advance, so the layout must ask again.
    updateGeometry();
    update();
}

QFont WorkbenchPill::titleFont() const {
    return Fonts::sans(12, 500);
}

qreal WorkbenchPill::titleRoom() const {
    // Width left for text after both paddings, the symbol and the gap. A 200 wide pill leaves 200
    // − 24 − 11 − 6 = 159. Narrow widths clamp to 0.
    return std::max(qreal(0), width() - 2 * pillPaddingH - pillSymbolSize - pillGap);
}

QString WorkbenchPill::shownTitle() const {
    const QFontMetricsF metrics(titleFont());
    // Half a pixel of slack keeps a title whole when its advance exceeds the room only by
    // rounding.
    if (metrics.horizontalAdvance(m_title) <= titleRoom() + 0.5) {
        return m_title;
    }
    return metrics.elidedText(m_title, Qt::ElideMiddle, titleRoom());
}

qreal WorkbenchPill::drawnOpacity() const {
    if (!isEnabled()) {
        return 0.5;
    }
    return isDown() ? 0.75 : 1.0;
}

QSize WorkbenchPill::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    // A dark pill is always 30 high. A selection pill is its line height plus 6 above and below; a
    // 15 high line gives 27. The max keeps room for the 11 high symbol if the font is smaller.
    const qreal height =
        m_look == Look::dark ? darkHeight : 2 * selectionPaddingV + std::max(metrics.height(), pillSymbolSize);
    // Width is 41 fixed pixels plus the title's advance, rounded up so the title never measures
    // wider than titleRoom at this width.
    return QSize(ceilToInt(2 * pillPaddingH + pillSymbolSize + pillGap + metrics.horizontalAdvance(m_title)),
                 ceilToInt(height));
}

QSize WorkbenchPill::minimumSizeHint() const {
    if (m_look == Look::dark) {
        return sizeHint();
    }
    // Room for a few letters either side of the ellipsis.
    const qreal least = QFontMetricsF(titleFont()).horizontalAdvance(QStringLiteral("Hide “a…b”"));
    const QSize hint = sizeHint();
    // The minimum is the smaller of the full hint and 41 plus the sample's advance. A short title
    // therefore never gets a minimum wider than its hint.
    return QSize(std::min(hint.width(), ceilToInt(2 * pillPaddingH + pillSymbolSize + pillGap + least)), hint.height());
}

bool WorkbenchPill::hitButton(const QPoint& pos) const {
    // The click must land inside the capsule shape, not just its bounding rect. Adding 0.5 tests
    // the centre of the pressed pixel.
    return Paint::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void WorkbenchPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF capsule(rect());
    const bool dark = m_look == Look::dark;
    const QColor ink = (dark ? Theme::onFeature : Theme::inverseInk).on(this);
    const QColor fill = (dark ? Theme::featureControl : Theme::onFeature).on(this);
    Paint::layer(painter, capsule, drawnOpacity(), [&](QPainter& p) {
        Paint::fill(p, Paint::capsule(capsule), fill);
        const QRectF symbol(pillPaddingH, capsule.center().y() - pillSymbolSize / 2, pillSymbolSize, pillSymbolSize);
        Icons::paint(p, m_symbol, symbol, IconWeight::regular, ink);
        p.setFont(titleFont());
        p.setPen(ink);
        // The text rect is one pixel wider than the room that shownTitle measured against, and as
        // high as the pill so the title centres vertically.
        p.drawText(QRectF(symbol.right() + pillGap, 0, titleRoom() + 1, capsule.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
        if (FocusRing::visible(this)) {
            FocusRing::paint(p, capsule, capsule.height() / 2, ink);
        }
    });
}

void WorkbenchPill::keyPressEvent(QKeyEvent* event) {
    // Keys that pressOnEnter does not take fall through to the default button handling, such as
    // Space.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

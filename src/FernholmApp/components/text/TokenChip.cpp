/*
 * Sizes and paints one token chip, with paddings and radius chosen by metrics() from the font
 * size. sizeHint(), minimumSizeHint() and legibleWidth() are three widths measured on one
 * unwrapped line of the chip's font, widest to narrowest, which a row of chips uses to share out
 * its room.
 */
#include "FernholmApp/components/text/TokenChip.h"

#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/Graphemes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace fernholm {

TokenChip::TokenChip(const QString& token, qreal fontSize, QWidget* parent)
    : QWidget(parent), m_token(token), m_fontSize(fontSize) {
    // The font follows fontSize; m_fontSize also picks the metrics at each measure and paint.
    setFont(Fonts::mono(fontSize, 400));
    // Maximum across: never wider than the whole token, but narrower is allowed; height fixed.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Assistive tools read the token itself.
    setAccessibleName(token);
}

void TokenChip::setToken(const QString& token) {
    if (token == m_token) {
        return;
    }
    m_token = token;
    setAccessibleName(token);
    updateGeometry();
    update();
}

TokenChip::Metrics TokenChip::metrics(qreal fontSize) {
    // 12 px gives padding 8 and 3 with radius 6; 11 px gives 6 and 2 with radius 5.
    return fontSize > 11 ? Metrics{8, 3, 6} : Metrics{6, 2, 5};
}

QSize TokenChip::sizeHint() const {
    const Metrics m = metrics(m_fontSize);
    const QSizeF text(Text::size(m_token, font(), QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width(),
                      Text::lineHeight(font()));
    // The small subtraction keeps a width that is whole but for rounding noise from going up a
    // pixel: a 52-unit token at 12 px asks for 68 by 20.
    return QSize(int(std::ceil(text.width() + 2 * m.paddingH - 1e-6)),
                 int(std::ceil(text.height() + 2 * m.paddingV - 1e-6)));
}

QSize TokenChip::minimumSizeHint() const {
    const Metrics m = metrics(m_fontSize);
    const qreal ellipsis = Text::size(QStringLiteral("…"), font(), QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width();
    // Capped by the hint, so a token narrower than "…" never gets a minimum wider than its whole
    // width.
    return QSize(std::min(sizeHint().width(), int(std::ceil(ellipsis + 2 * m.paddingH - 1e-6))), sizeHint().height());
}

int TokenChip::legibleWidth() const {
    // Counted in graphemes, so an emoji or a combined character counts as one; tokens of six or
    // fewer are legible only whole.
    if (graphemes::count(m_token) <= legibleCharacters) {
        return sizeHint().width();
    }
    const Metrics m = metrics(m_fontSize);
    // "[PERSON_12]" keeps its first six graphemes: "[PERSO…".
    const QString shown = graphemes::first(m_token, legibleCharacters) + QChar(0x2026);
    const qreal text = Text::size(shown, font(), QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width();
    return std::min(sizeHint().width(), int(std::ceil(text + 2 * m.paddingH - 1e-6)));
}

void TokenChip::paintEvent(QPaintEvent*) {
    const Metrics m = metrics(m_fontSize);
    QPainter painter(this);
    // The background fills the whole widget; the text keeps to the paddings.
    Paint::fill(painter, Paint::roundedRect(QRectF(rect()), m.radius), Theme::tokenChipBg.on(this));
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF text = QRectF(rect()).adjusted(m.paddingH, 0, -m.paddingH, 0);
    // The single line is centred in whatever height the chip was given.
    const qreal top = (height() - Text::lineHeight(font())) / 2;
    Text::draw(painter, QRectF(text.left(), top, text.width(), Text::lineHeight(font())), m_token, font(),
               Theme::tokenChip.on(this), {1, 0, Qt::AlignLeft});
}

} // namespace fernholm

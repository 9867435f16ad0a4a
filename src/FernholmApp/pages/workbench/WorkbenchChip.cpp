/*
 * Describes one workbench value as a capsule chip: an eye symbol, then text parts (an optional
 * caption, the value, and either an arrow with the token or the word "Shown"), whose texts and
 * tint depend on whether the item has a token. parts() measures these texts once per chip and
 * keeps them behind a shared pointer, so copies of a measured chip reuse the widths. size(),
 * hits() and paint() all walk that same part list in the same order. paint() also lays out each
 * part's static text on first use and stores it in the shared part.
 */
#include "FernholmApp/pages/workbench/WorkbenchChip.h"

#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/KeptText.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QFontMetricsF>
#include <QPainter>

#include <utility>

namespace fernholm {

namespace {

// Padding left and right of the capsule, and the space after the symbol and between parts unless
// arrowGap applies.
constexpr qreal paddingH = 11;
constexpr qreal paddingV = 5;
constexpr qreal symbolSize = 10;
constexpr qreal gap = 6;
constexpr qreal arrowGap = 4; // between the arrow and its token

} // namespace

WorkbenchChip::WorkbenchChip(const WorkbenchItem& item, bool hiddenByUser)
    : m_item(item), m_hiddenByUser(hiddenByUser) {}

QString WorkbenchChip::symbol() const {
    // A value behind a token shows the crossed-out eye; a shown value shows the plain eye.
    return m_item.token ? QStringLiteral("eye.slash") : QStringLiteral("eye");
}

std::optional<QString> WorkbenchChip::caption() const {
    if (!m_item.token) {
        return std::nullopt;
    }
    // Only a value behind a token has a caption; "Hidden by you" replaces the type name when the
    // user hid it.
    return m_hiddenByUser ? fernholm::tr("Hidden by you") : m_item.typeName;
}

QString WorkbenchChip::shownValue() const {
    return shownValueAndWidth().first;
}

std::pair<QString, qreal> WorkbenchChip::shownValueAndWidth() const {
    const QFont& font = valueFont();
    const QFontMetricsF metrics(font);
    const qreal width = metrics.horizontalAdvance(m_item.value);
    // A value that fits is returned as it is, with its measured width, and is not elided.
    if (width <= maximumValueWidth) {
        return {m_item.value, width};
    }
    const QString cut = metrics.elidedText(m_item.value, Qt::ElideMiddle, maximumValueWidth);
    // The width of the elided text is capped at maximumValueWidth, so the reported width never
    // exceeds 220 even if the elided string measures slightly wider.
    return {cut, std::min(metrics.horizontalAdvance(cut), maximumValueWidth)};
}

QString WorkbenchChip::trailingText() const {
    return m_item.token ? *m_item.token : fernholm::tr("Shown");
}

QString WorkbenchChip::toolTip() const {
    return m_item.token ? fernholm::tr("Show “{value}” to the AI", {{"value", m_item.value}})
                        : fernholm::tr("Hide it again");
}

QString WorkbenchChip::accessibleName() const {
    QStringList name;
    if (const auto shownCaption = caption()) {
        name << *shownCaption;
    }
    // The full value is spoken, not the elided one, so a screen reader hears all of it.
    name << m_item.value << trailingText();
    return name.join(QLatin1String(", "));
}

const QFont& WorkbenchChip::valueFont() {
    static const QFont font = Fonts::sans(12, 500);
    return font;
}

const QList<WorkbenchChip::Part>& WorkbenchChip::parts() const {
    // Measured once per chip and kept with it (shared by its copies, gone with the last): layouts,
    // hit tests and paints ask again and again. The words every chip shares ("→", "Shown", the
    // type names) are measured once for all of them.
    if (m_parts) {
        return *m_parts;
    }
    struct Face {
        QFont font;
        qreal lineHeight;
    };
    const auto face = [](const QFont& font) {
        return Face{font, QFontMetricsF(font).height()};
    };
    static const Face captionFace = face(Fonts::sans(11, 400));
    static const Face arrowFace = face(Fonts::sans(11, 500));
    static const Face valueFace = face(valueFont());
    static const Face tokenFace = face(Fonts::mono(11, 400));
    // The words every chip shares: a result of 400 values measures each once, not 400 times
    // (4.6 us each measured, under 0.01 kept: bench_kept_text). Another language's words or many
    // type names take the place of the least used, as in every shared cache of text
    // (Keeping::sharedBytes); the face is one of the four above.
    static KeptText<std::pair<QString, const Face*>, qreal> sharedWidths{Keeping::sharedBytes};
    const auto shared = [](const QString& text, const Face& face) {
        // The key pairs the text with the address of one of the four static faces, so the same
        // word in two fonts is kept as two widths.
        const std::pair<QString, const Face*> key(text, &face);
        qreal width = 0;
        if (const qreal* known = sharedWidths.find(key)) {
            width = *known;
        } else {
            width = QFontMetricsF(face.font).horizontalAdvance(text);
            sharedWidths.keep(key, width, Keeping::textBytes(text));
        }
        return Part{text, face.font, width, face.lineHeight, std::nullopt};
    };
    QList<Part> out;
    if (const auto shownCaption = caption()) {
        out.append(shared(*shownCaption, captionFace));
    }
    const auto [value, valueWidth] = shownValueAndWidth();
    out.append(Part{value, valueFace.font, valueWidth, valueFace.lineHeight, std::nullopt});
    if (m_item.token) {
        out.append(shared(fernholm::tr("→"), arrowFace));
        // Each token's width is measured for this chip alone and never goes through the shared
        // cache.
        out.append(Part{*m_item.token, tokenFace.font, QFontMetricsF(tokenFace.font).horizontalAdvance(*m_item.token),
                        tokenFace.lineHeight, std::nullopt});
    } else {
        // The order built here is caption (if any), value, then arrow and token or the trailing
        // text; size() and paint() rely on the token being the last part whenever there is one.
        out.append(shared(trailingText(), captionFace));
    }
    m_parts = std::make_shared<const QList<Part>>(std::move(out));
    return *m_parts;
}

QSize WorkbenchChip::size() const {
    qreal width = 2 * paddingH + symbolSize;
    qreal height = symbolSize;
    const QList<Part>& all = parts();
    for (int i = 0; i < all.size(); ++i) {
        // Example for a shown chip with a 100 px value and a 35 px "Shown": width = 22 + 10 + (6 +
        // 100) + (6 + 35) = 179.
        const bool tokenAfterArrow = m_item.token && i == all.size() - 1;
        width += (tokenAfterArrow ? arrowGap : gap) + all.at(i).width;
        height = std::max(height, all.at(i).lineHeight);
    }
    return QSize(ceilToInt(width), ceilToInt(height + 2 * paddingV));
}

bool WorkbenchChip::hits(const QPoint& pos) const {
    // The half-pixel offset tests the centre of the pixel at `pos` rather than its top left corner
    // against the rounded capsule, so clicks in the cut-off corners miss.
    return Paint::capsule(QRectF(QPointF(0, 0), QSizeF(size()))).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void WorkbenchChip::paint(QPainter& painter, ColorScheme scheme, bool pressed, bool ringed) const {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF capsule(QPoint(0, 0), size());
    // Token chips take the token tint, shown chips the green one; the tint colours the symbol and
    // every part other than caption and value.
    const QColor tint = (m_item.token ? Theme::token : Theme::green).resolve(scheme);
    const qreal opacity = pressed ? 0.75 : 1.0;
    Paint::layer(painter, capsule, opacity, [&](QPainter& p) {
        Paint::outlined(p, capsule, capsule.height() / 2, Theme::surface.resolve(scheme),
                        Theme::hairline.resolve(scheme));

        qreal x = paddingH;
        Icons::paint(p, symbol(), QRectF(x, capsule.center().y() - symbolSize / 2, symbolSize, symbolSize),
                     IconWeight::regular, tint);
        // Each part then adds its gap before itself, so no gap is added here after the symbol.
        x += symbolSize;

        const QList<Part>& all = parts();
        for (int i = 0; i < all.size(); ++i) {
            const Part& part = all.at(i);
            if (!part.shaped) { // laid out once, at the first paint: most chips of a long list are never seen
                QStaticText shaped(part.text);
                shaped.setTextFormat(Qt::PlainText);
                shaped.setPerformanceHint(QStaticText::AggressiveCaching);
                shaped.prepare(QTransform(), part.font);
                // Assigning through a const reference works because `shaped` is mutable; the
                // shaped text lands in the shared list, so copies of this chip reuse it.
                part.shaped = shaped;
            }
            const bool isCaption = caption() && i == 0;
            // The value is the first part when there is no caption and the second when there is
            // one.
            const bool isValue = i == (caption() ? 1 : 0);
            const bool tokenAfterArrow = m_item.token && i == all.size() - 1;
            x += tokenAfterArrow ? arrowGap : gap;
            QColor color = tint;
            if (isCaption) {
                color = Theme::dim.resolve(scheme);
            } else if (isValue) {
                color = Theme::ink.resolve(scheme);
            }
            p.setFont(part.font);
            p.setPen(color);
            // The line of the part's font in the middle of the height, as centred text sits.
            p.drawStaticText(QPointF(x, (capsule.height() - part.lineHeight) / 2), *part.shaped);
            x += part.width;
        }
        if (ringed) {
            FocusRing::paint(p, capsule, capsule.height() / 2, Theme::ink.resolve(scheme));
        }
    });
}

} // namespace fernholm

/*
 * Shows a detection source as a small capsule. The strings "model", "rules" and "second_pass" map
 * to translated labels, and any other string shows its words capitalized; "model" draws in ink and
 * the rest in a dim colour. The static labelFor, colorFor, naturalSize and paint work from the
 * source string alone, so a pill can be drawn without a widget. The widget keeps its source and
 * runs sizeHint and paintEvent through those same functions. A new source or a language change
 * resets the accessible name, the geometry and the paint.
 */
#include "FernholmApp/components/text/SourcePill.h"

#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmKit/text/Graphemes.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace fernholm {

namespace {

// Padding in pixels around the label: naturalSize adds each one twice, and paint takes it back off
// the box.
constexpr qreal padH = 7;
constexpr qreal padV = 2;

QFont pillFont() {
    return Fonts::sans(10, 500);
}

// Each run of non-blank characters with its first character upper-case and the rest lower-case.
QString capitalizedWords(const QString& text) {
    QString out;
    qsizetype pos = 0;
    // Alternates runs: a run of non-space characters is lower-cased before its first letter is
    // capitalized, and the white space after it is copied as it stands. For example, "dual  RULES"
    // gives "Dual  Rules", and leading spaces pass through unchanged.
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && !text.at(end).isSpace()) {
            ++end;
        }
        if (end > pos) {
            out += graphemes::capitalizedFirst(text.mid(pos, end - pos).toLower());
        }
        while (end < text.size() && text.at(end).isSpace()) {
            out += text.at(end++);
        }
        pos = end;
    }
    return out;
}

} // namespace

SourcePill::SourcePill(const QString& detectedBy, QWidget* parent) : QWidget(parent), m_source(detectedBy) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(label());
}

void SourcePill::setDetectedBy(const QString& detectedBy) {
    if (detectedBy == m_source) {
        return;
    }
    m_source = detectedBy;
    setAccessibleName(label());
    updateGeometry();
    update();
}

QString SourcePill::labelFor(const QString& detectedBy) {
    if (detectedBy == QLatin1String("model")) {
        return fernholm::tr(QStringLiteral("Model"));
    }
    if (detectedBy == QLatin1String("rules")) {
        return fernholm::tr(QStringLiteral("Rules"));
    }
    if (detectedBy == QLatin1String("second_pass")) {
        return fernholm::tr(QStringLiteral("Sweep"));
    }
    // Any other source falls back to its own words; an empty string gives an empty label, so the
    // pill is padding only.
    return capitalizedWords(detectedBy);
}

ThemeColor SourcePill::colorFor(const QString& detectedBy) {
    return detectedBy == QLatin1String("model") ? Theme::ink : Theme::dim;
}

QString SourcePill::label() const {
    return labelFor(m_source);
}

ThemeColor SourcePill::color() const {
    return colorFor(m_source);
}

QSizeF SourcePill::naturalSize(const QString& detectedBy) {
    const QFontMetricsF metrics(pillFont());
    return QSizeF(metrics.horizontalAdvance(labelFor(detectedBy)) + 2 * padH, metrics.height() + 2 * padV);
}

void SourcePill::paint(QPainter& painter, const QRectF& box, const QString& detectedBy, ColorScheme scheme) {
    const ThemeColor color = colorFor(detectedBy);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Paint::fill(painter, Paint::capsule(box), color.opacity(0.1).resolve(scheme));
    painter.setFont(pillFont());
    painter.setPen(color.resolve(scheme));
    const QRectF text = box.adjusted(padH, padV, -padH, -padV);
    // Half a pixel of slack, so a label that exactly fills its natural width is not elided by
    // rounding.
    const QString shown =
        QFontMetricsF(pillFont()).elidedText(labelFor(detectedBy), Qt::ElideRight, text.width() + 0.5);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

QSize SourcePill::sizeHint() const {
    const QSizeF natural = naturalSize(m_source);
    return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
}

QSize SourcePill::minimumSizeHint() const {
    // Only the padding: the label may shrink to nothing, and paint elides it with an ellipsis.
    return QSize(int(2 * padH), sizeHint().height());
}

void SourcePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Full width but only the hinted height, so a taller widget keeps the capsule at its natural
    // height along the top.
    paint(painter, QRectF(0, 0, width(), sizeHint().height()), m_source, Appearance::schemeOf(this));
}

void SourcePill::changeEvent(QEvent* event) {
    // Translated labels change, and with them their width and the accessible name.
    if (event->type() == QEvent::LanguageChange) {
        setAccessibleName(label());
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace fernholm

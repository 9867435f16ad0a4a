#pragma once

#include "FernholmApp/theme/KeptText.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"

#include <QWidget>

#include <optional>

namespace fernholm {

// A painted text in a theme colour, shown verbatim (callers translate first).
//
// By default it wraps onto as many lines as it needs (height for width). setMaxLines(n) caps it
// and ends the last line in "…"; setMaxLines(1) keeps it on one line, and setMinimumScale(0.7)
// then shrinks it (down to 70 %) before it is cut. With more lines allowed, a minimum scale
// shrinks the text to fit one line first and wraps it at that smallest size only when it still
// does not fit; setBetweenWordsOnly(true) then breaks lines between words only. The font is the
// widget's own (setFont), with its tracking; the colour is resolved at each paint for the
// widget's scheme.
//
//     auto* caption = new TextLabel(tr("No traffic yet"), Fonts::sans(13), Theme::dim, this);
//     caption->setMaxLines(2);
//
// Accessible as static text with the text as its name, or as a heading (setHeading).
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent = nullptr);
    TextLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent = nullptr);
    // A page title in the theme's title style (Theme::titleFont) and `ink`.
    static TextLabel* title(const QString& text, QWidget* parent = nullptr);
    // A section title in the theme's section style (Theme::sectionTitleFont) and `ink`.
    static TextLabel* sectionTitle(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    ThemeColor color() const { return m_color; }
    void setColor(const ThemeColor& color);

    int maxLines() const { return m_options.maxLines; }
    void setMaxLines(int lines);
    qreal lineSpacing() const { return m_options.lineSpacing; }
    void setLineSpacing(qreal spacing);
    Qt::Alignment alignment() const { return m_options.alignment; }
    void setAlignment(Qt::Alignment alignment);
    // How small the text may shrink to fit one line, as a fraction of its size (1: not).
    qreal minimumScale() const { return m_minimumScale; }
    void setMinimumScale(qreal scale);
    bool breaksBetweenWordsOnly() const { return m_options.betweenWordsOnly; }
    void setBetweenWordsOnly(bool betweenWordsOnly);

    bool isHeading() const { return m_heading; }
    void setHeading(bool heading);

    // The font the text is drawn in at the current width (smaller than font() when shrunk).
    QFont shownFont() const;
    // Whether the text is cut at the current width.
    bool isTruncated() const;
    // The lines as shown at the current width.
    QStringList shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void changed();
    QFont fontAt(qreal width) const;

    QString m_text;
    ThemeColor m_color = Theme::ink;
    Text::Options m_options;
    qreal m_minimumScale = 1.0;
    bool m_heading = false;
    // What was measured for the text, font and options as they are.
    mutable std::optional<QSize> m_natural;
    // Width -> height. Layouts ask for the same few widths again and again, and each answer takes
    // a layout (kept by Text::layout) and, with a minimum scale, the shrinking of the font to fit,
    // kept nowhere else: 57 us an answer for a label that shrinks, against under 0.01 kept
    // (bench_kept_text). Bounded as every view's measures are (Keeping::viewBytes).
    mutable KeptText<int, int> m_heights{Keeping::viewBytes};
};

} // namespace fernholm

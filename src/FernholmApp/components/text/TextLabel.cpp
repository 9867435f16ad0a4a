/*
 * Implements the themed text label: each measure and paint goes through Text::layout, Text::size
 * and Text::draw with the widget's font (shrunk by fontAt when a minimum scale allows) and the
 * shared options. The natural size and the heights per width are kept in m_natural and m_heights;
 * changed() drops both and asks for a new layout and a repaint, so every setter that alters what
 * is measured calls it, while colour and alignment only repaint. An accessibility factory,
 * installed once by the first label made, gives assistive tools the label's name and its heading
 * or static-text role.
 */
#include "FernholmApp/components/text/TextLabel.h"

#include "FernholmApp/theme/Metrics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QPainter>

#include <cmath>

namespace fernholm {

namespace {

// Takes its role from isHeading() at each query, so setHeading() after the interface exists still
// shows.
class AccessibleTextLabel final : public QAccessibleWidget {
public:
    explicit AccessibleTextLabel(TextLabel* label)
        : QAccessibleWidget(label, label->isHeading() ? QAccessible::Heading : QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const auto* label = static_cast<const TextLabel*>(widget());
            // An explicit accessible name wins; an empty one falls back to the shown text.
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::Role role() const override {
        return static_cast<const TextLabel*>(widget())->isHeading() ? QAccessible::Heading : QAccessible::StaticText;
    }
};

QAccessibleInterface* textLabelAccessibleFactory(const QString& className, QObject* object) {
    // Qt passes the class name with its namespace; any other class or object gets nullptr, so
    // other factories or the default interface apply.
    if (className == QLatin1String("fernholm::TextLabel") && object && object->isWidgetType()) {
        return new AccessibleTextLabel(static_cast<TextLabel*>(object));
    }
    return nullptr;
}

void installAccessibleFactory() {
    // A function-local static is initialised only once, so however many labels are made, one
    // factory is installed.
    static const bool installed = [] {
        QAccessible::installFactory(textLabelAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

TextLabel::TextLabel(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    // Height for width is on from the start; setMaxLines(1) is what turns it off.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TextLabel::TextLabel(const QString& text, const QFont& font, const ThemeColor& color, QWidget* parent)
    : TextLabel(parent) {
    setFont(font);
    m_text = text;
    m_color = color;
}

TextLabel* TextLabel::title(const QString& text, QWidget* parent) {
    return new TextLabel(text, Theme::titleFont(), Theme::ink, parent);
}

TextLabel* TextLabel::sectionTitle(const QString& text, QWidget* parent) {
    return new TextLabel(text, Theme::sectionTitleFont(), Theme::ink, parent);
}

void TextLabel::setText(const QString& text) {
    // The same text returns early: no caches are dropped and no NameChanged event goes out.
    if (text == m_text) {
        return;
    }
    m_text = text;
    changed();
    // The event is only built when an accessibility client is listening.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void TextLabel::setColor(const ThemeColor& color) {
    // Colour takes no room, so only a repaint.
    m_color = color;
    update();
}

void TextLabel::setMaxLines(int lines) {
    // A negative count is clamped to 0.
    m_options.maxLines = std::max(0, lines);
    QSizePolicy policy = sizePolicy();
    // One line has a fixed height, so layouts need not ask heightForWidth.
    policy.setHeightForWidth(m_options.maxLines != 1);
    setSizePolicy(policy);
    changed();
}

void TextLabel::setLineSpacing(qreal spacing) {
    m_options.lineSpacing = spacing;
    changed();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    m_options.alignment = alignment;
    // Alignment only moves the text within its area; the sizes stay.
    update();
}

void TextLabel::setMinimumScale(qreal scale) {
    // The scale stays in [0.01, 1]: 0 becomes 0.01, 1.5 becomes 1.
    m_minimumScale = std::clamp(scale, 0.01, 1.0);
    changed();
}

void TextLabel::setHeading(bool heading) {
    // Nothing to refresh: the accessible role is read again at each query.
    m_heading = heading;
}

void TextLabel::setBetweenWordsOnly(bool betweenWordsOnly) {
    m_options.betweenWordsOnly = betweenWordsOnly;
    changed();
}

QFont TextLabel::fontAt(qreal width) const {
    // Only with a scale below 1 does the font depend on the width.
    if (m_minimumScale < 1.0) {
        return Text::shrunkToFit(m_text, font(), width, m_minimumScale);
    }
    return font();
}

QFont TextLabel::shownFont() const {
    return fontAt(width());
}

bool TextLabel::isTruncated() const {
    // Laid out afresh at each call, at the current width and shown font.
    return Text::layout(m_text, shownFont(), width(), m_options).truncated;
}

QStringList TextLabel::shownLines() const {
    return Text::layout(m_text, shownFont(), width(), m_options).lines;
}

QSize TextLabel::sizeHint() const {
    if (!m_natural) {
        // Measured at QWIDGETSIZE_MAX and with the unshrunk font, so only the text's own line
        // breaks wrap it.
        const QSizeF natural = Text::size(m_text, font(), QWIDGETSIZE_MAX, m_options);
        // An empty label still asks for one line's height, so it keeps its place in a layout.
        const qreal height = m_text.isEmpty() ? Text::lineHeight(font()) : natural.height();
        m_natural = QSize(ceilToInt(natural.width()), ceilToInt(height));
    }
    return *m_natural;
}

QSize TextLabel::minimumSizeHint() const {
    // A one-line label may get any width, down to 0, since it shrinks or cuts with "…".
    if (m_options.maxLines == 1) {
        return QSize(0, ceilToInt(Text::lineHeight(font())));
    }
    // The height at the natural width (its own line breaks only): layouts ask heightForWidth for
    // the rest. A height taken at the current width would keep a label that was once narrow
    // (every new widget is 100 px wide) tall after it is given room.
    return QSize(0, sizeHint().height());
}

bool TextLabel::hasHeightForWidth() const {
    return m_options.maxLines != 1;
}

int TextLabel::heightForWidth(int width) const {
    // Empty text is one line high at any width, without entering the cache.
    if (m_text.isEmpty()) {
        return ceilToInt(Text::lineHeight(font()));
    }
    if (const int* known = m_heights.find(width)) {
        return *known;
    }
    // The font is the one for this width, so a label that shrinks may need fewer lines, and so
    // less height, than at full size.
    const int height = ceilToInt(Text::size(m_text, fontAt(width), width, m_options).height());
    m_heights.keep(width, height);
    return height;
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont shown = shownFont();
    QRectF area = rect();
    if (m_options.maxLines == 1) {
        // One line sits in the middle of the height it is given.
        const qreal line = Text::lineHeight(shown);
        // The area keeps its bottom and only its top moves: a 30 px high widget with an 18 px line
        // starts the text at 6.
        area.setTop((height() - line) / 2);
    }
    Text::draw(painter, area, m_text, shown, m_color.on(this), m_options);
}

void TextLabel::changeEvent(QEvent* event) {
    // A new font changes every measure, so the caches go as for a setter.
    if (event->type() == QEvent::FontChange) {
        changed();
    }
    QWidget::changeEvent(event);
}

void TextLabel::changed() {
    // Both caches go before updateGeometry(), so the layout's next sizeHint and heightForWidth
    // queries measure the text as it is now.
    m_natural.reset();
    m_heights.clear();
    updateGeometry();
    update();
}

} // namespace fernholm

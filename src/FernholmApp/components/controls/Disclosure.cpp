/*
 * Implements a collapsible section: a Disclosure widget stacks a DisclosureHeader and an optional
 * content widget in a vertical layout. A header click flips Disclosure::setOpen, which passes the
 * state to the header, shows or hides the content and emits openChanged. The header animates a
 * turn value from 0 to 1 and paints its chevron rotated by that value, followed by the label.
 * Assistive technology gets an expandable button, through a factory installed the first time a
 * header is built.
 */
#include "FernholmApp/components/controls/Disclosure.h"

#include "FernholmApp/components/controls/AccessibleExpandable.h"
#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/TextPainting.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace fernholm {

// What a screen reader is told of whether it can open and is open (AccessibleExpandable).
void fillExpandState(const DisclosureHeader& header, QAccessible::State& s) {
    // Read by AccessibleExpandable::state on every query, so the values follow the header's open
    // flag rather than the animation.
    s.expandable = true;
    s.expanded = header.isOpen();
    s.collapsed = !header.isOpen();
}

namespace {

constexpr int turnMilliseconds = 150;
constexpr qreal chevronGap = 5; // between the chevron and the label
constexpr int contentGap = 4;   // between the label row and the content

class AccessibleDisclosure final : public AccessibleExpandable<DisclosureHeader> {
public:
    using AccessibleExpandable::AccessibleExpandable;

    QString text(QAccessible::Text t) const override {
        // An explicit accessible name takes precedence; otherwise the visible label names the
        // button.
        if (t == QAccessible::Name && control()->accessibleName().isEmpty()) {
            return control()->label();
        }
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* disclosureAccessibleFactory(const QString& className, QObject* object) {
    // The string must match the meta-object class name, namespace included; for any other class
    // this returns null.
    if (className == QLatin1String("fernholm::DisclosureHeader") && object && object->isWidgetType()) {
        return new AccessibleDisclosure(static_cast<DisclosureHeader*>(object));
    }
    return nullptr;
}

// The chevron's square for a label font: a little smaller than the text's cap height allows.
qreal chevronSide(const QFont& font) {
    // For example, a 16 px font gives a 12 px chevron, and a 13 px font gives 9.75, rounded to 10.
    return std::round(QFontInfo(font).pixelSize() * 0.75);
}

} // namespace

// --- DisclosureHeader ---

DisclosureHeader::DisclosureHeader(const QString& label, const QFont& font, const ThemeColor& color, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_color(color) {
    // A function-local static runs once per process, so the factory is installed a single time
    // however many headers are created, before any interface is requested for them.
    static const bool installed = [] {
        QAccessible::installFactory(disclosureAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void DisclosureHeader::setLabel(const QString& label) {
    // An unchanged label causes no relayout and no NameChanged announcement.
    if (label == m_label) {
        return;
    }
    m_label = label;
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void DisclosureHeader::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

void DisclosureHeader::setOpen(bool open) {
    if (open == m_open) {
        return;
    }
    m_open = open;
    // Stops any turn in progress. m_animation is a QPointer, so after a finished animation deletes
    // itself it reads null and this delete does nothing.
    delete m_animation;
    const qreal target = open ? 1.0 : 0.0;
    const int duration = Motion::duration(this, turnMilliseconds);
    // When Motion reports no duration, the chevron jumps straight to its end angle.
    if (duration <= 0) {
        m_turn = target;
        update();
    } else {
        m_animation = new QVariantAnimation(this);
        // Starts from the current turn, so reversing mid-way continues from there. For example, a
        // turn at 0.4 goes back to 0 without snapping to 1 first.
        m_animation->setStartValue(m_turn);
        m_animation->setEndValue(target);
        m_animation->setDuration(duration);
        m_animation->setEasingCurve(Motion::easeOut());
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_turn = value.toReal();
            update();
        });
        m_animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    if (QAccessible::isActive()) {
        // Both flags are marked as changed because opening clears collapsed and sets expanded, and
        // closing does the reverse.
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QSize DisclosureHeader::sizeHint() const {
    // A 1e6 width measures the label as a single unwrapped line. For example, a 12 px chevron, the
    // 5 px gap and 80 px of text give a width hint of 97.
    const QSizeF text = Text::size(m_label, font(), 1e6, {1, 0, Qt::AlignLeft});
    const qreal width = chevronSide(font()) + chevronGap + text.width();
    const qreal height = std::max(Text::lineHeight(font()), chevronSide(font()));
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize DisclosureHeader::minimumSizeHint() const {
    // At the minimum, only the chevron keeps its width; the label's width may be squeezed away.
    return QSize(int(std::ceil(chevronSide(font()))), sizeHint().height());
}

void DisclosureHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_color.on(this);
    const qreal side = chevronSide(font());
    const qreal lineHeight = Text::lineHeight(font());
    const QRectF row(rect());
    const bool rtl = layoutDirection() == Qt::RightToLeft;

    // The chevron is drawn pointing down and turned a quarter back while closed (towards the
    // trailing side), about its centre, level with the middle of the text line.
    const QPointF centre(rtl ? row.right() - side / 2 : row.left() + side / 2, row.top() + lineHeight / 2);
    painter.save();
    painter.translate(centre);
    // With turn 0, the down chevron is rotated -90° in left-to-right (pointing right) or +90° in
    // right-to-left (pointing left). Turn 0.5 gives half of that, and turn 1 leaves it pointing
    // down.
    painter.rotate((rtl ? 90.0 : -90.0) * (1.0 - m_turn));
    Icons::paint(painter, QStringLiteral("chevron.down"), QRectF(-side / 2, -side / 2, side, side), IconWeight::medium,
                 color);
    painter.restore();

    // The text starts past the chevron and its 5 px gap. In right-to-left, the same width is taken
    // from the left edge and the text is right-aligned.
    const qreal textStart = side + chevronGap;
    const QRectF textRect = rtl ? QRectF(row.left(), row.top(), row.width() - textStart, lineHeight)
                                : QRectF(row.left() + textStart, row.top(), row.width() - textStart, lineHeight);
    Text::draw(painter, textRect, m_label, font(), color,
               {1, 0, rtl ? Qt::Alignment(Qt::AlignRight) : Qt::Alignment(Qt::AlignLeft)});

    if (FocusRing::visible(this)) {
        // The ring wraps the chevron and the drawn text, capped by the available width, so it ends
        // with the label. For example, 17 + 80 gives 97 px, anchored at the right edge in
        // right-to-left.
        const qreal textWidth =
            std::min(textRect.width(), Text::size(m_label, font(), 1e6, {1, 0, Qt::AlignLeft}).width());
        const qreal used = textStart + textWidth;
        const QRectF ring = rtl ? QRectF(width() - used, 0, used, height()) : QRectF(0, 0, used, height());
        FocusRing::paint(painter, ring, 4, color, 0);
    }
}

void DisclosureHeader::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Both the chevron side and the line height depend on the font, so a font change alters the
    // size hint.
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
}

// --- Disclosure ---

Disclosure::Disclosure(const QString& label, const QFont& font, const ThemeColor& color, QWidget* parent)
    : QWidget(parent), m_header(new DisclosureHeader(label, font, color, this)) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(contentGap);
    // The leading alignment keeps the header at its hinted width, so only the label row, not the
    // whole width, takes clicks.
    m_layout->addWidget(m_header, 0, Qt::AlignLeading);
    // Routing the click through Disclosure::setOpen keeps the header, the content and openChanged
    // in step.
    connect(m_header, &QAbstractButton::clicked, this, [this] { setOpen(!m_open); });
}

QString Disclosure::label() const {
    return m_header->label();
}

void Disclosure::setLabel(const QString& label) {
    m_header->setLabel(label);
}

ThemeColor Disclosure::color() const {
    return m_header->color();
}

void Disclosure::setColor(const ThemeColor& color) {
    m_header->setColor(color);
}

QAbstractButton* Disclosure::header() const {
    return m_header;
}

void Disclosure::setContent(QWidget* content) {
    // Passing the current content again returns early, so the widget is not deleted. A null
    // argument removes and deletes the present content.
    if (content == m_content) {
        return;
    }
    delete m_content;
    m_content = content;
    if (content) {
        // The new content matches the current state before it joins the layout under the header, 4
        // px below it.
        content->setVisible(m_open);
        m_layout->addWidget(content);
    }
}

void Disclosure::setOpen(bool open) {
    if (open == m_open) {
        return;
    }
    m_open = open;
    // The header holds its own open flag for painting and accessibility; it is kept equal to this
    // one here.
    m_header->setOpen(open);
    if (m_content) {
        m_content->setVisible(open);
    }
    // Emitted only on a real change, after the content's visibility already matches.
    Q_EMIT openChanged(open);
}

void DisclosureHeader::keyPressEvent(QKeyEvent* event) {
    // Enter is handled as a press. Every other key, including Space, goes to QAbstractButton.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

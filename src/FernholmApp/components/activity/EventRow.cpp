/*
 * Lays out one activity event as a clickable button row: time, provider logo and destination, a
 * middle cell with either token chips or a sentence, the status pill, and a chevron. Every setter
 * except setAction stores its value and, only when it differs, calls refresh(), which recomputes
 * each child's text, visibility and colour from the stored event and flags, then rebuilds the
 * accessible name, so the widget is updated in place. A click runs the stored action only while
 * the row is expandable. An accessibility factory, installed once per process, tells screen
 * readers whether the row is open.
 */
#include "FernholmApp/components/activity/EventRow.h"

#include "FernholmApp/components/controls/AccessibleExpandable.h"

#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/StatusPill.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <numbers>

namespace fernholm {

// What a screen reader is told of whether it can open and is open (AccessibleExpandable).
void fillExpandState(const EventRow& row, QAccessible::State& s) {
    // Rows that cannot open leave all three flags unset, so no expand state is announced for them.
    if (row.isExpandable()) {
        s.expandable = true;
        s.expanded = row.isExpanded();
        s.collapsed = !row.isExpanded();
    }
}

namespace {

// The most chips shown; tokens past this count only appear in the "+N" label.
constexpr int maxChips = 4;
// The design's time column, kept when the time is narrower.
constexpr int timeWidth = 44;

// A symbol in a square, optionally turned over; decoration only.
class Symbol : public QWidget {
public:
    Symbol(const QString& name, int size, const ThemeColor& color, QWidget* parent)
        : QWidget(parent), m_name(name), m_size(size), m_color(color) {
        setFixedSize(size, size);
        // Clicks and hover go to the row underneath, not to the icon.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    bool isTurned() const { return m_turned; }
    void setTurned(bool turned) {
        if (turned != m_turned) {
            m_turned = turned;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Rotating 180 degrees about the centre rather than the origin keeps the icon inside its
        // square; without both translations it would be painted outside the widget. The chevron
        // uses this to point up while open.
        if (m_turned) {
            painter.translate(width() / 2.0, height() / 2.0);
            painter.rotate(180);
            painter.translate(-width() / 2.0, -height() / 2.0);
        }
        Icons::paint(painter, m_name, QRectF(0, 0, m_size, m_size), IconWeight::light, m_color.on(this));
    }

private:
    QString m_name;
    int m_size;
    ThemeColor m_color;
    bool m_turned = false;
};

// Child widgets must not take the mouse, or hover and clicks over them would never reach the row's
// own button handling.
void passMouseThrough(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A button that tells a screen reader whether the row can open and whether it is open, so that
// opening one is announced.
QAccessibleInterface* eventRowAccessibleFactory(const QString& className, QObject* object) {
    // Matches the class name Qt reports for EventRow; any other object gets null, so the default
    // interface or other factories apply.
    if (className == QLatin1String("fernholm::EventRow") && object && object->isWidgetType()) {
        return new AccessibleExpandable<EventRow>(static_cast<EventRow*>(object));
    }
    return nullptr;
}

} // namespace

EventRow::EventRow(const Event& event, bool isExpanded, bool expandable, bool showTokens, qreal verticalPadding,
                   std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_event(event), m_expanded(isExpanded), m_expandable(expandable),
      m_showTokens(showTokens), m_padding(verticalPadding),
      m_action(std::move(action)), m_calendar{QTimeZone::systemTimeZone(), QLocale()} {
    // A function-local static, so the factory is installed when the first row is built and never
    // again, however many rows exist.
    static const bool installed = [] {
        QAccessible::installFactory(eventRowAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);

    m_row = new QHBoxLayout(this);
    m_row->setSpacing(16);

    m_time = new TextLabel(QString(), Fonts::sans(13), Theme::dim, this);
    m_time->setMaxLines(1);
    passMouseThrough(m_time);
    m_row->addWidget(m_time, 0, Qt::AlignVCenter);

    auto* destination = new QWidget(this);
    // A fixed width keeps the destination column aligned across rows.
    destination->setFixedWidth(104);
    passMouseThrough(destination);
    auto* destinationRow = new QHBoxLayout(destination);
    destinationRow->setContentsMargins(0, 0, 0, 0);
    destinationRow->setSpacing(8);
    m_logo = new ProviderLogo(m_event.surface, 16, destination);
    destinationRow->addWidget(m_logo, 0, Qt::AlignVCenter);
    m_destination = new TextLabel(QString(), Fonts::sans(14, 500), Theme::ink, destination);
    m_destination->setMaxLines(1);
    destinationRow->addWidget(m_destination, 1, Qt::AlignVCenter);
    m_row->addWidget(destination, 0, Qt::AlignVCenter);

    auto* what = new QWidget(this);
    // The cell never widens the row: its chips shrink to their legible width, then give their
    // place to the count of tokens not shown.
    what->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    passMouseThrough(what);
    auto* whatRow = new QHBoxLayout(what);
    // Without a size constraint the layout does not force its children's minimum size on the cell,
    // which together with the Ignored policy lets the cell shrink below its content.
    whatRow->setSizeConstraint(QLayout::SetNoConstraint);
    whatRow->setContentsMargins(0, 0, 0, 0);
    whatRow->setSpacing(6);
    m_docIcon = new Symbol(QStringLiteral("doc"), 12, Theme::dim, what);
    whatRow->addWidget(m_docIcon, 0, Qt::AlignVCenter);
    m_tokens = new TokenChipRow(12, Fonts::sans(12), Theme::dim, 6, what);
    passMouseThrough(m_tokens);
    whatRow->addWidget(m_tokens, 1, Qt::AlignVCenter);
    m_sentence = new TextLabel(QString(), Fonts::sans(14), Theme::ink, what);
    m_sentence->setMaxLines(1);
    m_sentence->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    passMouseThrough(m_sentence);
    whatRow->addWidget(m_sentence, 1, Qt::AlignVCenter);
    whatRow->addStretch(0);
    m_row->addWidget(what, 1, Qt::AlignVCenter);

    m_pill = new StatusPill(pillKind(m_event.status), this);
    passMouseThrough(m_pill);
    m_row->addWidget(m_pill, 0, Qt::AlignVCenter);

    // Symbol already passes the mouse through, so no passMouseThrough call is needed here.
    m_chevron = new Symbol(QStringLiteral("chevron.down"), 11, Theme::faint, this);
    m_row->addWidget(m_chevron, 0, Qt::AlignVCenter);

    // Guards both a row that cannot open and an empty action; calling an empty std::function would
    // throw std::bad_function_call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_expandable && m_action) {
            m_action();
        }
    });
    // The children were created empty; this fills them from the event for the first time.
    refresh();
}

EventRow::~EventRow() = default;

void EventRow::setEvent(const Event& event) {
    // Equal events skip refresh, so feeding the same data again causes no relayout.
    if (event == m_event) {
        return;
    }
    m_event = event;
    refresh();
}

void EventRow::setExpanded(bool expanded) {
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    refresh();
    // Both flags are marked as changed because one turns on while the other turns off; the event
    // is only built while an assistive client is active.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void EventRow::setExpandable(bool expandable) {
    if (expandable == m_expandable) {
        return;
    }
    m_expandable = expandable;
    refresh();
}

void EventRow::setShowTokens(bool showTokens) {
    if (showTokens == m_showTokens) {
        return;
    }
    m_showTokens = showTokens;
    refresh();
}

void EventRow::setVerticalPadding(qreal padding) {
    if (padding == m_padding) {
        return;
    }
    m_padding = padding;
    refresh();
}

void EventRow::setAction(std::function<void()> action) {
    m_action = std::move(action);
}

void EventRow::setCalendar(const Calendar& calendar) {
    if (calendar == m_calendar) {
        return;
    }
    m_calendar = calendar;
    refresh();
}

bool EventRow::showsTokens(const Event& event, bool showTokens) {
    // For example, a redacted status with tokens ["A", "B"] and showTokens true gives true; a
    // passed status or an empty token list gives false, and the sentence is shown instead.
    return showTokens && pillKind(event.status) == PillKind::redacted && !event.tokens.isEmpty();
}

QString EventRow::overflowLabel(qsizetype count) {
    // For example, 6 tokens give "+2"; 4 or fewer give an empty string.
    return count > maxChips ? QStringLiteral("+") + QString::number(count - maxChips) : QString();
}

bool EventRow::showsDocumentIcon() const {
    return !m_docIcon->isHidden();
}

QList<TokenChip*> EventRow::shownChips() const {
    return m_tokens->isHidden() ? QList<TokenChip*>() : m_tokens->shownChips();
}

QString EventRow::overflowText() const {
    return m_tokens->isHidden() ? QString() : m_tokens->countText();
}

TextLabel* EventRow::sentence() const {
    return m_sentence->isHidden() ? nullptr : m_sentence;
}

bool EventRow::chevronTurned() const {
    // The cast holds because m_chevron is always created as a Symbol in the constructor.
    return static_cast<Symbol*>(m_chevron)->isTurned();
}

void EventRow::refresh() {
    // Layout margins are integers, so 12.4 becomes 12 and 12.5 becomes 13.
    const int padding = qRound(m_padding);
    m_row->setContentsMargins(20, padding, 20, padding);
    // A disabled row takes neither clicks nor keyboard focus.
    setEnabled(m_expandable);

    m_time->setText(activityTime(m_event.ts, m_calendar));
    // Wide enough for any clock time, and for the whole of a time stamp that could not be read.
    m_time->setFixedWidth(std::max(timeWidth, m_time->sizeHint().width()));
    m_logo->setName(m_event.surface);
    m_destination->setText(fernholm::destinationLabel(m_event.surface));

    const PillKind kind = pillKind(m_event.status);
    // Any status starting with "document_" shows the icon, whether chips or the sentence follow
    // it.
    m_docIcon->setVisible(m_event.status.startsWith(QStringLiteral("document_")));
    const bool tokens = showsTokens(m_event, m_showTokens);
    // Only the first four tokens become chips, but the full count is passed so the chip row can
    // show "+N" for the rest; when the sentence is shown, an empty list and 0 clear the chips.
    m_tokens->setTokens(tokens ? m_event.tokens.mid(0, maxChips) : QStringList(), tokens ? m_event.tokens.size() : 0);
    m_tokens->setVisible(tokens);
    m_sentence->setText(activitySentence(m_event));
    // Passed requests get the dimmer colour so the other outcomes stand out.
    m_sentence->setColor(kind == PillKind::passed ? Theme::dim : Theme::ink);
    m_sentence->setVisible(!tokens);

    m_pill->setKind(kind);
    m_chevron->setVisible(m_expandable);
    static_cast<Symbol*>(m_chevron)->setTurned(m_expanded);
    updateAccessibleName();
    update();
}

void EventRow::updateAccessibleName() {
    QStringList parts{m_time->text(), m_destination->text()};
    // The name carries every token, not just the chips that fit, so a screen reader hears what the
    // row cuts off.
    parts << (showsTokens(m_event, m_showTokens) ? m_event.tokens.join(QLatin1Char(' ')) : activitySentence(m_event));
    parts << m_pill->text();
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

void EventRow::paintEvent(QPaintEvent*) {
    // Nothing is painted unless the row can open and is hovered or shows keyboard focus; otherwise
    // the background stays transparent.
    if (!m_expandable || !(m_hovering || FocusRing::visible(this))) {
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Theme::inset.on(this));
    if (FocusRing::visible(this)) {
        // The inset fill alone is too faint to tell where the keyboard is.
        painter.setRenderHint(QPainter::Antialiasing);
        FocusRing::paint(painter, QRectF(rect()), 10, Theme::ink.on(this), 3);
    }
}

void EventRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void EventRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void EventRow::changeEvent(QEvent* event) {
    // Refreshing reruns every translated text (time, destination, sentence, pill) and the
    // accessible name built from them.
    if (event->type() == QEvent::LanguageChange) {
        refresh();
    }
    QAbstractButton::changeEvent(event);
}

// The whole rectangle counts as a hit, including the parts under the mouse-transparent children.
bool EventRow::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

void EventRow::keyPressEvent(QKeyEvent* event) {
    // Keys that pressOnEnter does not take get the button's own handling, such as Space.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

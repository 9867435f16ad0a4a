/*
 * Draws the navigation column: a wordmark, rows grouped under captions, a settings row and a
 * status card that shows the protection summary and version. Each row is a custom-painted button
 * that reports its tab through `selectionWritten` when clicked. The sidebar never changes its
 * selection on its own; the owner calls `setSelection`, and each row decides through `selects`
 * whether it is highlighted. An alert badge sits only on the home row, sized from the alert
 * layout's count. A factory installed once gives rows, badges and the card their screen-reader
 * interfaces, matched by class name.
 */
#include "FernholmApp/shell/Sidebar.h"

#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppVersion.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Metrics.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmKit/text/L10n.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

// Row geometry: the title starts at 12 + 18 + 12 = 42 from the row's left edge.
constexpr qreal rowHeight = 40;
constexpr qreal rowInset = 12;
constexpr qreal iconBox = 18;
constexpr qreal labelGap = 12;
constexpr qreal rowRadius = 12;
constexpr qreal badgeSide = 18;
constexpr qreal badgeInset = 5;
constexpr qreal titleSize = 14;
// A title may shrink to 80% of its size before it is elided.
constexpr qreal minimumTitleScale = 0.8;

// The count is put into a singular or plural form through `L10n`.
QString badgeName(int count) {
    return L10n::plural(count, QStringLiteral("{n} alert"), QStringLiteral("{n} alerts"));
}

// A row is a button named by its title, selected when it shows the current page.
class AccessibleItem final : public QAccessibleWidget {
public:
    explicit AccessibleItem(SidebarItem* item) : QAccessibleWidget(item, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return item()->title();
        }
        return QAccessibleWidget::text(t);
    }

    // Every row is reported as selectable, and it is selected exactly when it is highlighted.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = item()->isSelected();
        return s;
    }

    // The press action is listed first and is carried out as a real click, so it goes through the
    // same `clicked` path as the mouse.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            item()->click();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }

private:
    SidebarItem* item() const { return static_cast<SidebarItem*>(widget()); }
};

class AccessibleBadge final : public QAccessibleWidget {
public:
    explicit AccessibleBadge(SidebarBadge* badge) : QAccessibleWidget(badge, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return badgeName(static_cast<const SidebarBadge*>(widget())->count());
        }
        return QAccessibleWidget::text(t);
    }
};

// The status card reads as one text; its parts are not visited on their own.
class AccessibleStatusCard final : public QAccessibleWidget {
public:
    explicit AccessibleStatusCard(SidebarStatusCard* card) : QAccessibleWidget(card, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            return static_cast<const SidebarStatusCard*>(widget())->spokenText();
        }
        return QAccessibleWidget::text(t);
    }
    // With no children reported, a screen reader reads the card's combined name only, not the
    // label and version on their own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Matching uses fully qualified class-name strings; any other object gets null, which leaves it to
// Qt's other factories.
QAccessibleInterface* sidebarAccessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    if (className == QLatin1String("fernholm::SidebarItem")) {
        return new AccessibleItem(static_cast<SidebarItem*>(object));
    }
    if (className == QLatin1String("fernholm::SidebarBadge")) {
        return new AccessibleBadge(static_cast<SidebarBadge*>(object));
    }
    if (className == QLatin1String("fernholm::SidebarStatusCard")) {
        return new AccessibleStatusCard(static_cast<SidebarStatusCard*>(object));
    }
    return nullptr;
}

void installAccessibleFactory() {
    // The static initializer runs once, so the factory is installed a single time however many
    // widgets are built.
    static const bool installed = [] {
        QAccessible::installFactory(sidebarAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

// --- Badge ---

SidebarBadge::SidebarBadge(QWidget* parent) : QWidget(parent) {
    // Each of these constructors installs the factory, so it is in place before any of these
    // widgets is first asked for an interface.
    installAccessibleFactory();
    setFont(Fonts::sans(11, 600));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // White on the dark scheme's light red reads at under 3:1; the light scheme's red holds it.
    Appearance::force(this, ColorScheme::light);
}

void SidebarBadge::setCount(int count, bool critical) {
    if (count == m_count && critical == m_critical) {
        return;
    }
    // Any change in the count, up or down, resizes the badge and updates its spoken name; a change
    // in severity alone only repaints it.
    const bool grew = count != m_count;
    m_count = count;
    m_critical = critical;
    if (grew) {
        updateGeometry();
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
    update();
}

QSize SidebarBadge::sizeHint() const {
    // The text is measured with a very large limit so it stays on one line. For example, text 14
    // wide gives max(18, 24) = 24.
    const qreal text = Text::size(QString::number(m_count), font(), 1e6).width();
    return QSize(ceilToInt(std::max(badgeSide, text + 2 * badgeInset)), int(badgeSide));
}

void SidebarBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    Paint::fill(p, Paint::capsule(box), (m_critical ? Theme::red : Theme::badgeAmber).on(this));
    p.setFont(font());
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString::number(m_count));
}

// --- Item ---

SidebarItem::SidebarItem(AppTab tab, const QString& title, const QString& icon, QList<AppTab> also, QWidget* parent)
    : QAbstractButton(parent), m_tab(tab), m_title(title), m_icon(icon), m_also(std::move(also)),
      m_badge(new SidebarBadge(this)) {
    // The badge stays hidden until `setBadge` is given a count above zero.
    installAccessibleFactory();
    m_badge->hide();
    setCursor(Qt::PointingHandCursor);
    // A click takes the focus too, so that what has the focus is the page that is shown.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(rowHeight));
}

bool SidebarItem::selects(AppTab selection) const {
    // The settings row lists `setup` here, so it stays highlighted while the setup page is shown.
    return selection == m_tab || m_also.contains(selection);
}

void SidebarItem::setSelected(bool selected) {
    if (selected == m_selected) {
        return;
    }
    m_selected = selected;
    update();
    // A state-change event lets screen readers announce the new selection.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void SidebarItem::setBadge(int count, bool critical) {
    // A negative count is shown as 0, and the badge is visible only for counts above zero. It is
    // placed again because its width follows the count.
    m_badge->setCount(std::max(0, count), critical);
    m_badge->setVisible(count > 0);
    placeBadge();
    update();
}

QFont SidebarItem::titleFont() const {
    return Fonts::sans(titleSize, m_selected ? 600 : 500);
}

// For a row 200 wide with no badge, the title gets 42 to 188, a width of 146. A badge 24 wide cuts
// this to 110. Very narrow rows clamp the width to 0.
QRectF SidebarItem::titleRect() const {
    const qreal left = rowInset + iconBox + labelGap;
    qreal right = width() - rowInset;
    if (!m_badge->isHidden()) {
        right -= m_badge->sizeHint().width() + labelGap;
    }
    return QRectF(left, 0, std::max<qreal>(0, right - left), height());
}

// The font shrinks first and the text is elided only after that; `shownTitle` reports the same
// text that `paintEvent` draws.
QFont SidebarItem::shownTitleFont() const {
    return Text::shrunkToFit(m_title, titleFont(), titleRect().width(), minimumTitleScale);
}

QString SidebarItem::shownTitle() const {
    return Text::elidedLine(m_title, shownTitleFont(), titleRect().width());
}

QSize SidebarItem::sizeHint() const {
    // This matches the sidebar width minus the column's 16 + 16 side margins.
    return QSize(int(Theme::sidebarWidth - 32), int(rowHeight));
}

QSize SidebarItem::minimumSizeHint() const {
    return QSize(int(rowInset * 2 + iconBox), int(rowHeight));
}

void SidebarItem::placeBadge() {
    const QSize size = m_badge->sizeHint();
    // The badge sits at the right inset and is centred vertically.
    m_badge->setGeometry(int(width() - rowInset - size.width()), (height() - size.height()) / 2, size.width(),
                         size.height());
}

void SidebarItem::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeBadge();
}

bool SidebarItem::hitButton(const QPoint& pos) const {
    // Clicks count only inside the rounded shape, not in its corners; the half-pixel offset tests
    // each pixel's centre.
    return Paint::roundedRect(QRectF(rect()), rowRadius).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void SidebarItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_selected) {
        // The selected card is one unit shorter, which leaves room for the shadow drawn one unit
        // below it.
        const QPainterPath shape = Paint::roundedRect(box.adjusted(0, 0, 0, -1), rowRadius);
        Paint::softShadow(p, shape, QColor(0, 0, 0, qRound(255 * 0.06)), 1, QPointF(0, 1));
        Paint::fill(p, shape, Theme::surface.on(this));
        Paint::strokeInside(p, box.adjusted(0, 0, 0, -1), rowRadius, Theme::cardEdge.on(this));
    }
    const QColor ink = (m_selected ? Theme::ink : Theme::dim).on(this);
    const QRectF iconRect(rowInset, (height() - iconBox) / 2, iconBox, iconBox);
    // A 15-pt symbol in an 18-pt frame.
    Icons::paint(p, m_icon, iconRect.adjusted(1.5, 1.5, -1.5, -1.5), IconWeight::light, ink);
    const QFont font = shownTitleFont();
    const QRectF title = titleRect();
    p.setFont(font);
    p.setPen(ink);
    // The text is elided with the already-shrunk font, so it matches `shownTitle`.
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, Text::elidedLine(m_title, font, title.width()));
    if (FocusRing::visible(this)) {
        FocusRing::paint(p, box, rowRadius, ink);
    }
}

// --- Status card ---

SidebarStatusCard::SidebarStatusCard(ProtectionSummary summary, const QString& versionLine, QWidget* parent)
    : QWidget(parent), m_summary(summary) {
    installAccessibleFactory();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    // The dot is named so that `setSummary` can find it again.
    auto* dot = new StateDot(8, 0, dotColor(summary), this);
    dot->setObjectName(QStringLiteral("dot"));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_label = new TextLabel(label(summary), Fonts::sans(12, 600), Theme::ink, this);
    m_label->setMaxLines(1);
    m_version = new SelectableText(versionLine, Fonts::sans(12, 400), Theme::dim, this);
    lines->addWidget(m_label);
    lines->addWidget(m_version);
    row->addLayout(lines, 1);
}

// The `paused` and `checking` states, and any other value, fall back to the faint colour.
const ThemeColor& SidebarStatusCard::dotColor(ProtectionSummary summary) {
    switch (summary) {
    case ProtectionSummary::notProtected:
        return Theme::red;
    case ProtectionSummary::needsAttention:
        return Theme::sidebarAmber;
    case ProtectionSummary::protected_:
        return Theme::switchOn;
    case ProtectionSummary::paused:
    case ProtectionSummary::checking:
        break;
    }
    return Theme::faint;
}

// No early return here: each call rewrites the text and the colour. `RootView` calls this only
// when the summary differs.
void SidebarStatusCard::setSummary(ProtectionSummary summary) {
    m_summary = summary;
    m_label->setText(label(summary));
    if (auto* dot = findChild<StateDot*>(QStringLiteral("dot"))) {
        dot->setColor(dotColor(summary));
    }
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString SidebarStatusCard::versionLine() const {
    return m_version->text();
}

void SidebarStatusCard::setVersionLine(const QString& line) {
    if (line != m_version->text()) {
        m_version->setText(line);
    }
}

// For example, the label and version read as "label, version".
QString SidebarStatusCard::spokenText() const {
    return m_label->text() + QLatin1String(", ") + m_version->text();
}

void SidebarStatusCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Paint::fill(p, Paint::roundedRect(QRectF(rect()), 14), Theme::sidebarCard.on(this));
}

// --- Sidebar ---

Sidebar::Sidebar(AppTab selection, ProtectionSummary summary, const AlertLayout& layout, QWidget* parent)
    : QWidget(parent), m_selection(selection) {
    setFixedWidth(int(Theme::sidebarWidth));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 28, 16, 20);
    column->setSpacing(28);

    auto* wordmark =
        new TextLabel(QStringLiteral("Tarvine"), Fonts::tracked(Fonts::display(27), -1.08), Theme::ink, this);
    wordmark->setHeading(true);
    wordmark->setMaxLines(1);
    wordmark->setContentsMargins(0, 0, 0, 0);
    auto* wordmarkBox = new QVBoxLayout;
    wordmarkBox->setContentsMargins(10, 18, 10, 0);
    wordmarkBox->addWidget(wordmark);
    column->addLayout(wordmarkBox);

    auto* navigation = new QVBoxLayout;
    navigation->setSpacing(22);
    auto* top = new QVBoxLayout;
    top->setSpacing(2);
    top->addWidget(makeItem(AppTab::home, fernholm::tr("Home"), QStringLiteral("house")));
    top->addWidget(makeItem(AppTab::activity, fernholm::tr("Activity"), QStringLiteral("waveform.path.ecg")));
    navigation->addLayout(top);
    struct Entry {
        AppTab tab;
        QString title;
        QString icon;
    };
    // The caption is made before its items: a screen reader reads the children in the order they
    // were made, and the caption belongs above them.
    const auto group = [&](const QString& caption, const QList<Entry>& entries) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        auto* heading = new SectionLabel(caption, Theme::faint, this);
        auto* headingBox = new QVBoxLayout;
        headingBox->setContentsMargins(12, 0, 12, 6);
        headingBox->addWidget(heading);
        box->addLayout(headingBox);
        for (const Entry& entry : entries) {
            box->addWidget(makeItem(entry.tab, entry.title, entry.icon));
        }
        navigation->addLayout(box);
    };
    group(fernholm::tr("Protection"), {{AppTab::providers, fernholm::tr("Providers"), QStringLiteral("globe")},
                                       {AppTab::redaction, fernholm::tr("Redaction rules"), QStringLiteral("shield")}});
    group(fernholm::tr("Studio"), {{AppTab::test, fernholm::tr("Prompts"), QStringLiteral("text.alignleft")},
                                   {AppTab::testDocument, fernholm::tr("Documents"), QStringLiteral("doc")}});
    column->addLayout(navigation);
    column->addStretch(1);

    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(2);
    bottom->addWidget(
        makeItem(AppTab::settings, fernholm::tr("Settings"), QStringLiteral("slider.horizontal.3"), {AppTab::setup}));
    bottom->addSpacing(14);
    m_card = new SidebarStatusCard(summary, versionLine(appVersion()), this);
    bottom->addWidget(m_card);
    column->addLayout(bottom);

    // The badge is set before any selection is applied; each row's highlight then follows the
    // starting tab.
    setAlertLayout(layout);
    for (SidebarItem* item : m_items) {
        item->setSelected(item->selects(m_selection));
    }
}

// Rows are recorded in the order they are made, and `item` and `setSelection` walk them in that
// order.
SidebarItem* Sidebar::makeItem(AppTab tab, const QString& title, const QString& icon, QList<AppTab> also) {
    auto* item = new SidebarItem(tab, title, icon, std::move(also), this);
    connect(item, &QAbstractButton::clicked, this, [this, tab] { Q_EMIT selectionWritten(tab); });
    m_items << item;
    return item;
}

// This returns the first row made for the tab, or null when there is none.
SidebarItem* Sidebar::item(AppTab tab) const {
    for (SidebarItem* item : m_items) {
        if (item->tab() == tab) {
            return item;
        }
    }
    return nullptr;
}

void Sidebar::setSelection(AppTab selection) {
    m_selection = selection;
    for (SidebarItem* item : m_items) {
        item->setSelected(item->selects(selection));
    }
}

ProtectionSummary Sidebar::summary() const {
    return m_card->summary();
}

void Sidebar::setSummary(ProtectionSummary summary) {
    m_card->setSummary(summary);
}

void Sidebar::setAlertLayout(const AlertLayout& layout) {
    m_layout = layout;
    if (SidebarItem* home = item(AppTab::home)) {
        // Only the home row carries a badge; it is marked critical when the layout holds at least
        // one critical alert.
        home->setBadge(layout.badgeCount(), !layout.critical.isEmpty());
    }
}

void Sidebar::setVersion(const std::optional<QString>& version) {
    m_card->setVersionLine(versionLine(version));
}

QString Sidebar::versionLine(const std::optional<QString>& version) {
    // For example, "  1.2 " gives the name followed by "1.2". A missing or blank version gives the
    // development-build text instead.
    if (version && !version->trimmed().isEmpty()) {
        return QStringLiteral("Tarvine ") + version->trimmed();
    }
    return fernholm::tr("Tarvine (development build)");
}

void Sidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::sidebar.on(this));
}

void SidebarItem::keyPressEvent(QKeyEvent* event) {
    // Enter is handled by `pressOnEnter` first; any key it does not take gets the default button
    // handling.
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

} // namespace fernholm

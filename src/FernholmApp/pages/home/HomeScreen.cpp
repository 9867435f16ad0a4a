/*
 * Builds the home page from top to bottom: a header with a problem-report link, a block of
 * critical alerts that takes the hero's place, and the protection hero with its state dot, texts,
 * switch or turn-off button and provider chips. Below these come the warnings and private-window
 * notes, a counters card, and the latest activity rows. Everything is built once in the
 * constructor and then updated in place from ProtectionStatus, Supervision and ActivityFeed
 * signals. Each show method matches widgets by id or name, reuses those that stay, deletes those
 * that left, and reorders only when the order changed. When one control replaces another, or the
 * switch is disabled, focus is handed on explicitly rather than left to drift to the next link.
 */
#include "FernholmApp/pages/home/HomeScreen.h"

#include "FernholmApp/pages/home/HomeCounters.h"

#include "FernholmApp/components/activity/EventRowList.h"
#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/alerts/CriticalAlertViews.h"
#include "FernholmApp/components/alerts/MoreAlertsLine.h"
#include "FernholmApp/components/alerts/WarningAlertViews.h"
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/TextLink.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/FlowLayout.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/BrowserNotices.h"
#include "FernholmKit/text/L10n.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// The number of newest rows the Recent card asks recentRows for.
constexpr int recentCount = 4;
constexpr qreal dotDiameter = 10;
// The halo reaches this far beyond each edge of the 10 px dot, so eventFilter places the dot
// widget this far up and to the left of its placeholder.
constexpr qreal dotHalo = 5;

// A private-window note: the crossed-out eye in amber beside the selectable text.
QWidget* noteRow(const BrowserNote& note) {
    auto* row = new QWidget;
    growsForWidth(row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    // The 1 px top margin and the stretch under it keep the symbol at the top, beside the first
    // line of text that may wrap.
    auto* symbolBox = new QWidget;
    auto* symbolColumn = column(symbolBox, 0);
    symbolColumn->setContentsMargins(0, 1, 0, 0);
    symbolColumn->addWidget(new SymbolView(QStringLiteral("eye.slash"), 12, Theme::amber));
    symbolColumn->addStretch();
    line->addWidget(symbolBox, 0, Qt::AlignTop);
    auto* text = new SelectableText(note.text, Fonts::sans(12, 400), Theme::dim);
    // showAlerts looks the text up by this name to update a row it keeps.
    text->setObjectName(QStringLiteral("noteText"));
    line->addWidget(text, 1, Qt::AlignTop);
    return row;
}

// The rows read the feed's fetched details and open the model's problem report.
EventRowHooks rowHooks(AppModel& model) {
    // The first hook returns a row's detail fetch state, read from the feed's cache by the event
    // timestamp. The second opens the model's problem report for that event and category. Both
    // capture the feed or the model by reference.
    return EventRowHooks{
        [&feed = model.activity()](const QString& ts) { return DetailFetchState::of(feed.detailCache(), ts); },
        [&model](const QString& ts, const QString& category) {
            model.reportProblem(ts, category);
        }};
}

} // namespace

HomeScreen::HomeScreen(AppModel& model, const AlertLayout& layout, std::function<void()> goToActivity,
                       std::function<void()> goToProviders, QWidget* parent)
    : QWidget(parent), m_model(model), m_protection(model.protection()), m_supervision(model.supervision()),
      m_layout(layout), m_goToActivity(std::move(goToActivity)), m_goToProviders(std::move(goToProviders)) {
    // The order of the additions below is the order of the sections on the page.
    m_page = new Page(28);
    column(this, 0)->addWidget(m_page);

    m_page->addWidget(buildHeader());
    m_critical = new QWidget;
    growsForWidth(m_critical);
    m_criticalColumn = column(m_critical, 10);
    m_page->addWidget(m_critical);
    m_page->addWidget(buildHero());
    m_page->addWidget(buildAlerts());
    m_page->addWidget(buildStats());
    m_page->addWidget(buildRecent());

    // statusChanged is connected to showProtection before showAlerts, so the hero state is updated
    // first when both run.
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &HomeScreen::showProtection);
    // These supervision states change only the hero, not the alerts.
    for (const auto signal : {&Supervision::linkChanged, &Supervision::proxyStuckChanged, &Supervision::busyChanged}) {
        connect(&m_supervision, signal, this, &HomeScreen::showProtection);
    }
    connect(&m_protection, &ProtectionStatus::statusChanged, this, &HomeScreen::showAlerts);
    connect(&m_protection, &ProtectionStatus::providersChanged, this, &HomeScreen::showProviders);
    connect(&m_model.activity(), &ActivityFeed::recentEventsChanged, this, &HomeScreen::showRecent);
    // The login item is refreshed each time the app becomes active again, but only while this page
    // is visible.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible()) {
            m_model.refreshLoginItem();
        }
    });

    // The signals report only later changes, so the page is filled once here; the providers were
    // already shown while the hero was built.
    showProtection();
    showAlerts();
    showRecent();
}

HomeScreen::~HomeScreen() = default;

// --- Building ---

QWidget* HomeScreen::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    TextLabel* title = TextLabel::title(fernholm::tr("Home"));
    title->setHeading(true);
    row->addWidget(title, 0, Qt::AlignBottom);
    row->addStretch(1);
    m_reportLink = new TextLink(fernholm::tr("Report a problem"), Theme::dim, 13, true);
    connect(m_reportLink, &TextLink::clicked, this,
            [this] { m_model.reportProblem(std::nullopt, QStringLiteral("other")); });
    row->addWidget(m_reportLink, 0, Qt::AlignBottom);
    return header;
}

Surface* HomeScreen::buildHero() {
    m_hero = new Surface(Surface::Look{Theme::cardRadius, Theme::hero, std::nullopt, false});
    growsForWidth(m_hero);
    QVBoxLayout* body = m_hero->body();
    body->setContentsMargins(28, 28, 28, 24);
    body->setSpacing(22);

    auto* top = new QWidget;
    growsForWidth(top);
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(24);

    auto* texts = new QWidget;
    m_heroTexts = texts;
    growsForWidth(texts);
    QVBoxLayout* textColumn = column(texts, 10);
    auto* eyebrowRow = new QWidget;
    auto* eyebrowLine = new QHBoxLayout(eyebrowRow);
    eyebrowLine->setContentsMargins(0, 0, 0, 0);
    eyebrowLine->setSpacing(10);
    // The dot takes its own 10 px in the row, in line with the headline's edge; its halo reaches
    // beyond that place, so it is a child of the hero kept centred on its place.
    m_dotPlace = new QWidget;
    // The placeholder only reserves the dot's 10 px in the eyebrow row; the visible dot is a child
    // of the hero so that its halo is not clipped by the row.
    m_dotPlace->setFixedSize(int(dotDiameter), int(dotDiameter));
    eyebrowLine->addWidget(m_dotPlace, 0, Qt::AlignVCenter);
    m_dot = new StateDot(dotDiameter, dotHalo, Theme::faint, m_hero);
    // Moving or resizing the placeholder or any of its containers changes where it sits inside the
    // hero, so each of them is watched to keep the dot on it.
    for (QWidget* w : {m_dotPlace, eyebrowRow, texts, top}) {
        w->installEventFilter(this);
    }
    m_eyebrow = new TextLabel(QString(), Fonts::tracked(Fonts::sans(13, 600), 0.78), Theme::heroDim);
    m_eyebrow->setMaxLines(1);
    eyebrowLine->addWidget(m_eyebrow, 0, Qt::AlignVCenter);
    eyebrowLine->addStretch(1);
    textColumn->addWidget(eyebrowRow);
    m_headline = new TextLabel(QString(), Fonts::tracked(Fonts::display(34), -1.19), Theme::heroInk);
    m_headline->setHeading(true);
    textColumn->addWidget(m_headline);
    m_explanation = new TextLabel(QString(), Fonts::sans(15, 400), Theme::heroDim);
    m_explanation->setLineSpacing(3);
    m_explanation->setMaximumWidth(520);
    // In a row of its own, so that its height is asked for at the width it really gets.
    auto* explanationRow = new QWidget;
    growsForWidth(explanationRow);
    auto* explanationLine = new QHBoxLayout(explanationRow);
    explanationLine->setContentsMargins(0, 0, 0, 0);
    explanationLine->setSpacing(0);
    explanationLine->addWidget(m_explanation, 1);
    explanationLine->addStretch(0);
    textColumn->addWidget(explanationRow);
    topRow->addWidget(texts, 1, Qt::AlignTop);

    // The switch and the turn-off button share one slot; showProtection keeps exactly one of them
    // visible.
    m_switch = new VSwitch(VSwitch::Size::hero, Theme::live, Theme::heroOffTrack, QString());
    connect(m_switch, &VSwitch::toggleRequested, this, [this] { m_model.toggleProtection(); });
    topRow->addWidget(m_switch, 0, Qt::AlignTop);
    m_turnOff = new PrimaryButton(fernholm::tr("Turn off"), PrimaryButton::Style::destructive);
    m_turnOff->setArrow(false);
    // The hero is drawn as the window's opposite: the button's red and its focus ring come from
    // the hero's own scheme, or the red would sit on a fill of the same lightness.
    Appearance::forceOpposite(m_turnOff);
    connect(m_turnOff, &QAbstractButton::clicked, this, [this] { m_model.forceStop(); });
    topRow->addWidget(m_turnOff, 0, Qt::AlignTop);
    body->addWidget(top);

    auto* chips = new QWidget;
    growsForWidth(chips);
    // The chips wrap with 8 px gaps, and showProviders keeps the manage box after the last chip.
    m_chips = new FlowLayout(8, chips);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_manageBox = new QWidget;
    m_manageBox->setFixedHeight(32);
    auto* manageRow = new QHBoxLayout(m_manageBox);
    manageRow->setContentsMargins(0, 0, 0, 0);
    // The whole 32 px high button takes clicks, its padding included.
    m_manageProviders = new TextLink(fernholm::tr("Manage providers →"), Theme::heroDim, 13, false);
    m_manageProviders->setContentsMargins(6, 0, 6, 0);
    m_manageProviders->setFixedHeight(32);
    connect(m_manageProviders, &TextLink::clicked, this, [this] {
        if (m_goToProviders) {
            m_goToProviders();
        }
    });
    manageRow->addWidget(m_manageProviders);
    m_chips->addWidget(m_manageBox);
    body->addWidget(chips);
    // At this point m_state is still its default, so the chips get that state's colour until
    // showProtection recolours them.
    showProviders();
    return m_hero;
}

QWidget* HomeScreen::buildAlerts() {
    m_alerts = new QWidget;
    growsForWidth(m_alerts);
    m_alertsColumn = column(m_alerts, 10);
    // Both are children of the alerts box but enter its column only when showAlerts arranges them.
    m_alsoLabel = new SectionLabel(fernholm::tr("Also needs attention"), Theme::faint, m_alerts);
    m_more = new MoreAlertsLine(0, m_alerts);
    return m_alerts;
}

Surface* HomeScreen::buildStats() {
    m_stats = cardSurface(Theme::cardRadius, Theme::surface);
    growsForWidth(m_stats);
    m_counters = new HomeCounters;
    m_stats->body()->addWidget(m_counters);
    // The stats card is dimmed to 0.6 opacity only while a critical alert is shown; showAlerts
    // switches the effect on and off.
    m_statsOpacity = new QGraphicsOpacityEffect(m_stats);
    m_statsOpacity->setOpacity(0.6);
    m_statsOpacity->setEnabled(false);
    m_stats->setGraphicsEffect(m_statsOpacity);
    return m_stats;
}

QWidget* HomeScreen::buildRecent() {
    auto* section = new QWidget;
    growsForWidth(section);
    QVBoxLayout* sectionColumn = column(section, 12);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* title = new TextLabel(fernholm::tr("Recent"), Fonts::tracked(Fonts::display(22), -0.44), Theme::ink);
    title->setMaxLines(1);
    title->setHeading(true);
    headerRow->addWidget(title, 0, Qt::AlignBottom);
    headerRow->addStretch(1);
    m_allActivity = new TextLink(fernholm::tr("All activity →"), Theme::dim, 13, false);
    connect(m_allActivity, &TextLink::clicked, this, [this] {
        if (m_goToActivity) {
            m_goToActivity();
        }
    });
    // Title and link share a baseline: the link's box is lifted by the difference between the
    // space each leaves under its baseline.
    const QFontMetricsF titleMetrics(title->font());
    const QFontMetricsF linkMetrics(m_allActivity->linkFont());
    // For example, if the title leaves 8 px under its baseline and the link 5 px, the link gets a
    // 3 px bottom margin, so both baselines land on the same line when bottom-aligned. A negative
    // difference is clamped to 0.
    const qreal titleBelow = titleMetrics.lineSpacing() - titleMetrics.ascent();
    const qreal linkBelow = linkMetrics.height() - linkMetrics.ascent();
    m_allActivity->setContentsMargins(0, 0, 0, std::max(0, qRound(titleBelow - linkBelow)));
    headerRow->addWidget(m_allActivity, 0, Qt::AlignBottom);
    sectionColumn->addWidget(header);

    Surface* card = cardSurface(Theme::cardRadius, Theme::surface);
    growsForWidth(card);
    // Rows open and close through toggle, and open rows redraw their detail when the feed's detail
    // cache changes.
    m_recent = new EventRowList(rowHooks(m_model), true, 14, [this](const ActivityRow& row) { toggle(row); });
    connect(&m_model.activity(), &ActivityFeed::detailCacheChanged, m_recent, &EventRowList::refreshDetails);
    card->body()->addWidget(m_recent);
    // The empty box takes the list's place whenever there are no rows.
    m_recentEmptyBox = new QWidget;
    growsForWidth(m_recentEmptyBox);
    QVBoxLayout* emptyColumn = column(m_recentEmptyBox, 0);
    emptyColumn->setContentsMargins(20, 20, 20, 20);
    m_recentEmpty = new TextLabel(QString(), Fonts::sans(13, 400), Theme::dim);
    emptyColumn->addWidget(m_recentEmpty);
    card->body()->addWidget(m_recentEmptyBox);
    sectionColumn->addWidget(card);
    return section;
}

QList<TextLabel*> HomeScreen::statValues() const {
    return m_counters->values();
}

QList<TextLabel*> HomeScreen::statLabels() const {
    return m_counters->labels();
}

// --- Updating ---

void HomeScreen::setAlertLayout(const AlertLayout& layout) {
    // An equal layout changes nothing, so the alerts are not rebuilt.
    if (layout == m_layout) {
        return;
    }
    m_layout = layout;
    showAlerts();
}

QList<QWidget*> HomeScreen::criticalCards() const {
    QList<QWidget*> cards;
    // Index 0 is shown by the critical hero, so counting starts at 1. Ids with no card, such as
    // duplicates or an id equal to the first one, are skipped.
    for (qsizetype i = 1; i < m_layout.critical.size(); ++i) {
        if (QWidget* card = m_criticalCards.value(m_layout.critical.at(i).id)) {
            cards.append(card);
        }
    }
    return cards;
}

void HomeScreen::showProtection() {
    // The hero's whole look is derived from the protection status together with the link, the
    // stuck-proxy flag and the busy flag.
    const HomeState state =
        homeState(m_protection.status(), m_supervision.link(), m_supervision.proxyStuck(), m_supervision.busy());
    // onChanged also covers a change of uiState. It triggers showRecent, whose empty-list text
    // depends on whether protection is on.
    const bool onChanged = state.on != m_state.on || state.uiState != m_state.uiState;
    const bool stateChanged = state.uiState != m_state.uiState;
    m_state = state;
    // The fade runs only when the UI state changes, not on every status update that leaves it the
    // same.
    if (stateChanged) {
        fadeInHeroTexts();
    }
    const ThemeColor colour = homeStateColor(state.uiState);
    m_dot->setColor(colour);
    m_eyebrow->setText(state.eyebrow.toUpper());
    m_headline->setText(state.headline);
    m_explanation->setText(state.explanation);
    m_hero->setAccessibleName(state.headline);

    // The control that takes the other's place takes its focus as well: hidden first, the one
    // that goes would pass it on to the link after it, which the user never chose.
    QWidget* going = state.turnOff ? static_cast<QWidget*>(m_switch) : static_cast<QWidget*>(m_turnOff);
    QWidget* coming = state.turnOff ? static_cast<QWidget*>(m_turnOff) : static_cast<QWidget*>(m_switch);
    // Focus is handed over only on a real swap: the control that goes holds focus and the one that
    // comes was hidden. When the state keeps the same control, nothing moves.
    const bool passFocus = going->hasFocus() && coming->isHidden();
    coming->setVisible(true);
    if (passFocus && coming->isEnabled()) {
        coming->setFocus(Qt::OtherFocusReason);
    } else if (passFocus) {
        // A switch that cannot be used yet takes it once it can (setSwitchEnabled).
        m_hero->setFocus(Qt::OtherFocusReason);
        m_switchHadFocus = true;
        m_focusAfterSwitch = m_hero;
    }
    // The control that goes is hidden only after the other is shown and focused, so focus never
    // passes through the next control.
    going->setVisible(false);
    m_switch->setOn(state.on);
    m_switch->setLabel(state.on ? fernholm::tr("Pause protection") : fernholm::tr("Turn protection on"));
    // This runs after the swap, so the focus bookkeeping in setSwitchEnabled sees which control is
    // now visible.
    setSwitchEnabled(state.switchEnabled);

    for (ProviderChip* chip : std::as_const(m_chipOrder)) {
        chip->setDotColor(colour);
    }
    m_counters->setCounters(state.counters, state.counterLabels);
    if (onChanged) {
        showRecent();
    }
}

// Repeated calls with the same value return here, so they do not reset the remembered focus.
void HomeScreen::setSwitchEnabled(bool enabled) {
    if (enabled == m_switch->isEnabled()) {
        return;
    }
    if (!enabled) {
        // Disabled, the switch would pass the focus on to the link after it: the hero holds it
        // meanwhile, and the switch takes it back once it is usable again, unless the user has
        // moved it elsewhere.
        const bool hadFocus = m_switch->hasFocus();
        if (hadFocus) {
            m_hero->setFocus(Qt::OtherFocusReason);
        }
        m_switch->setEnabled(false);
        // This records the widget that holds focus right after the handover, normally the hero. On
        // re-enabling, the switch takes focus back only if that widget still has it, that is, only
        // if the user has not moved focus since.
        m_focusAfterSwitch = hadFocus ? QApplication::focusWidget() : nullptr;
        m_switchHadFocus = hadFocus;
        return;
    }
    m_switch->setEnabled(true);
    // The switch must also be visible, so it does not take focus while the turn-off button is
    // showing in its place.
    if (m_switchHadFocus && QApplication::focusWidget() == m_focusAfterSwitch && m_switch->isVisible()) {
        m_switch->setFocus(Qt::OtherFocusReason);
    }
    // The memory is cleared either way, so a later enable does not act on an old handover.
    m_switchHadFocus = false;
    m_focusAfterSwitch = nullptr;
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show) {
        if (m_dotPlace && m_dot) {
            // The placeholder's corner is mapped into hero coordinates and the dot is moved up and
            // left by the halo. A placeholder at (28, 30) puts the dot widget at (23, 25), so the
            // 10 px dot sits exactly on the placeholder. raise keeps it above the hero's other
            // children.
            const QPoint place = m_dotPlace->mapTo(m_hero, QPoint(0, 0));
            const int halo = int(dotHalo);
            m_dot->move(place - QPoint(halo, halo));
            m_dot->raise();
        }
    }
    // The event is passed on and not consumed, so the watched widgets still handle it normally.
    return QWidget::eventFilter(watched, event);
}

void HomeScreen::fadeInHeroTexts() {
    const int duration = Motion::duration(m_heroTexts, 150);
    // A zero duration from Motion means no fade: the new texts simply appear.
    if (duration == 0) {
        return;
    }
    auto* effect = new QGraphicsOpacityEffect(m_heroTexts);
    // Installing a new effect replaces any effect the widget had, so a fade that starts during
    // another one begins again from 0. The animation is parented to the effect and goes with it.
    m_heroTexts->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(duration);
    fade->setEasingCurve(Motion::easeOut());
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes once the texts are fully there: it would only cost painting time.
    connect(fade, &QPropertyAnimation::finished, m_heroTexts,
            [texts = m_heroTexts] { texts->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomeScreen::showProviders() {
    // Chips are matched by provider name; a name that appears twice keeps only its first chip.
    const QList<Provider> providers = heroProviders(m_protection.providers());
    const ThemeColor colour = homeStateColor(m_state.uiState);
    QHash<QString, ProviderChip*> kept;
    QList<ProviderChip*> order;
    for (const Provider& provider : providers) {
        if (kept.contains(provider.name)) {
            continue;
        }
        ProviderChip* chip = m_chipsByName.value(provider.name);
        if (chip) {
            chip->setDisplayName(provider.displayName);
        } else {
            // A new chip starts in the colour of the current state, the same colour kept chips are
            // given on the next line.
            chip = new ProviderChip(provider.name, provider.displayName, colour);
        }
        chip->setDotColor(colour);
        kept.insert(provider.name, chip);
        order.append(chip);
    }
    // A chip is deleted when its name left the list or when the name now maps to a different chip.
    for (auto it = m_chipsByName.cbegin(); it != m_chipsByName.cend(); ++it) {
        if (kept.value(it.key()) != it.value()) {
            m_chips->removeWidget(it.value());
            delete it.value();
        }
    }
    m_chipsByName = kept;
    // The layout is rebuilt only when the order changed: every chip is taken out and added back in
    // the new order, followed by the manage box.
    if (order != m_chipOrder) {
        for (ProviderChip* chip : std::as_const(order)) {
            m_chips->removeWidget(chip);
        }
        m_chips->removeWidget(m_manageBox);
        for (ProviderChip* chip : std::as_const(order)) {
            m_chips->addWidget(chip);
        }
        m_chips->addWidget(m_manageBox);
        m_chipOrder = order;
    }
    // Chips that were just created or added back are shown here, since showProtection recolours
    // only the chips listed in m_chipOrder.
    for (ProviderChip* chip : std::as_const(order)) {
        chip->show();
    }
}

void HomeScreen::showAlerts() {
    // The critical block stands in for the hero.
    const bool critical = !m_layout.critical.isEmpty();
    // Focus inside the block that goes would move on to the next control of the page, which the
    // user never chose, and the page would scroll to it: the block that takes its place keeps it.
    QWidget* focused = QApplication::focusWidget();
    // focusInHero means a critical layout is arriving while focus is inside the visible hero.
    // focusInCritical means the critical block is leaving while focus is inside it.
    const bool focusInHero = critical && focused && m_hero->isVisible() && m_hero->isAncestorOf(focused);
    const bool focusInCritical =
        !critical && focused && m_criticalHero && m_critical->isVisible() && m_critical->isAncestorOf(focused);
    if (focusInCritical) {
        // The hero is shown and focused before the critical widgets are deleted, so focus never
        // falls to the next control on the page.
        m_hero->setVisible(true);
        m_hero->setFocus(Qt::OtherFocusReason);
    }
    if (critical) {
        const AppAlert& first = m_layout.critical.constFirst();
        // The first critical alert goes to a single CriticalHero, which is reused and updated
        // across calls.
        if (m_criticalHero) {
            m_criticalHero->setAlert(first);
        } else {
            m_criticalHero = new CriticalHero(first);
        }
    }
    QHash<QString, QWidget*> keptCards;
    QList<QWidget*> criticalOrder;
    if (m_criticalHero && critical) {
        criticalOrder.append(m_criticalHero);
    }
    for (qsizetype i = 1; i < m_layout.critical.size(); ++i) {
        const AppAlert& alert = m_layout.critical.at(i);
        // Duplicate ids are skipped, and so is any later alert that shares the first alert's id,
        // since the hero already shows that one.
        if (keptCards.contains(alert.id) || alert.id == m_layout.critical.constFirst().id) {
            continue;
        }
        auto* card = qobject_cast<CriticalCard*>(m_criticalCards.value(alert.id));
        if (card) {
            card->setAlert(alert);
        } else {
            card = new CriticalCard(alert, false);
        }
        keptCards.insert(alert.id, card);
        criticalOrder.append(card);
    }
    for (auto it = m_criticalCards.cbegin(); it != m_criticalCards.cend(); ++it) {
        if (keptCards.value(it.key()) != it.value()) {
            m_criticalColumn->removeWidget(it.value());
            delete it.value();
        }
    }
    m_criticalCards = keptCards;
    // Once no critical alert is left, the critical hero is deleted rather than kept hidden.
    if (m_criticalHero && !critical) {
        m_criticalColumn->removeWidget(m_criticalHero);
        delete m_criticalHero;
        m_criticalHero = nullptr;
    }
    arrangeWidgets(m_criticalColumn, criticalOrder);
    for (QWidget* widget : std::as_const(criticalOrder)) {
        widget->show();
    }
    m_critical->setVisible(critical);
    // The critical hero takes focus after its block is visible and before the hero is hidden.
    if (focusInHero && m_criticalHero) {
        m_criticalHero->setFocus(Qt::OtherFocusReason);
    }
    m_hero->setVisible(!critical);
    m_statsOpacity->setEnabled(critical);

    // The alerts section: warnings, the count of the rest, the notice whatever its page, and the
    // private-window notes.
    QHash<QString, AlertCard*> keptAlerts;
    QList<QWidget*> order;
    // The "Also needs attention" label heads the warnings only when a critical block is shown
    // above them.
    const bool also = critical && !m_layout.warnings.isEmpty();
    if (also) {
        order.append(m_alsoLabel);
    }
    // Cards are matched by alert id across the warnings and the notice together, so a notice
    // sharing a warning's id is placed only once.
    const auto place = [&](const AppAlert& alert) {
        if (keptAlerts.contains(alert.id)) {
            return;
        }
        AlertCard* card = m_alertCards.value(alert.id);
        if (card) {
            card->setAlert(alert);
        } else {
            card = new AlertCard(alert);
        }
        keptAlerts.insert(alert.id, card);
        order.append(card);
    };
    for (const AppAlert& alert : std::as_const(m_layout.warnings)) {
        place(alert);
    }
    // The "more" line follows the warnings and shows how many were left out.
    if (m_layout.moreWarnings >= 1) {
        m_more->setCount(m_layout.moreWarnings);
        order.append(m_more);
    }
    if (m_layout.notice) {
        place(*m_layout.notice);
    }
    for (auto it = m_alertCards.cbegin(); it != m_alertCards.cend(); ++it) {
        if (keptAlerts.value(it.key()) != it.value()) {
            m_alertsColumn->removeWidget(it.value());
            delete it.value();
        }
    }
    m_alertCards = keptAlerts;

    const QList<BrowserNote> notes = privateWindowNotes(m_protection.status());
    QHash<QString, QWidget*> keptNotes;
    QList<QWidget*> noteOrder;
    // Notes are reconciled by note id in the same way as the cards; a repeated id keeps its first
    // row.
    for (const BrowserNote& note : notes) {
        if (keptNotes.contains(note.id)) {
            continue;
        }
        QWidget* row = m_notes.value(note.id);
        if (row) {
            // A kept row updates its text in place, found by the object name that noteRow gave it.
            row->findChild<SelectableText*>(QStringLiteral("noteText"))->setText(note.text);
        } else {
            row = noteRow(note);
        }
        keptNotes.insert(note.id, row);
        noteOrder.append(row);
    }
    for (auto it = m_notes.cbegin(); it != m_notes.cend(); ++it) {
        if (keptNotes.value(it.key()) != it.value()) {
            m_alertsColumn->removeWidget(it.value());
            delete it.value();
        }
    }
    m_notes = keptNotes;
    m_noteOrder = noteOrder;
    order.append(noteOrder);

    m_alsoLabel->setVisible(also);
    m_more->setVisible(m_layout.moreWarnings >= 1);
    arrangeWidgets(m_alertsColumn, order);
    for (QWidget* widget : std::as_const(order)) {
        widget->show();
    }
    // The alerts section is shown when there are warnings, a notice or notes.
    m_alerts->setVisible(!m_layout.warnings.isEmpty() || m_layout.notice || !notes.isEmpty());
}

void HomeScreen::showRecent() {
    const ActivityFeed& feed = m_model.activity();
    // The feed's offset goes into recentRows along with its events, and the rows come back capped
    // at recentCount.
    const QList<ActivityRow> rows = recentRows(feed.recentEvents(), feed.recentEventsOffset(), recentCount);
    // The open ids are passed with the rows, so rows that were open stay open after each update.
    m_recent->setRows(rows, m_expanded);
    m_recent->setVisible(!rows.isEmpty());
    m_recentEmpty->setText(
        m_state.on
            ? fernholm::tr("No traffic yet.")
            : fernholm::tr("Turn it on and personal information will be removed from what you send to AI chatbots."));
    m_recentEmptyBox->setVisible(rows.isEmpty());
}

void HomeScreen::toggle(const ActivityRow& row) {
    // remove returns true when the row was open, and then the row is closed.
    if (m_expanded.remove(row.id)) {
        m_recent->setExpanded(m_expanded);
        return;
    }
    m_expanded.insert(row.id);
    // The list shows the row as open before the detail is requested; the detail is loaded by the
    // event's timestamp.
    m_recent->setExpanded(m_expanded);
    m_model.activity().loadDetail(row.event.ts);
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Providers are requested only on the first show; after that, updates arrive through
    // providersChanged. The login item is refreshed on every show.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The providers arrive in the model; the page follows providersChanged.
        m_model.loadProviders();
    }
    m_model.refreshLoginItem();
}

} // namespace fernholm

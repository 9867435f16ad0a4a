/*
 * Draws the tray's panel: a header with the name and version, a dark card that shows either the
 * critical alert or the protection status with its switch or button, an attention line, the last
 * messages, and action rows with Ctrl+O, Ctrl+P and Ctrl+Q shortcuts. Data goes from TrayParts
 * through popoverState() into m_state, and render() writes m_state into the widgets. Every model
 * signal goes to scheduleRefresh, which merges bursts into one refresh while the panel is visible
 * and marks it stale while hidden, so showEvent reads everything again. User actions leave through
 * TrayParts and the constructor's callbacks and never change m_state directly. LightButton is the
 * white capsule button on the dark cards.
 */
#include "FernholmApp/shell/tray/MenuBarPopover.h"

#include "FernholmApp/components/activity/StatusWidgets.h"
#include "FernholmApp/components/controls/EnterKey.h"
#include "FernholmApp/components/controls/FocusRing.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/model/ActivityFeed.h"
#include "FernholmApp/model/AlertDispatch.h"
#include "FernholmApp/model/AlertsModel.h"
#include "FernholmApp/model/AppVersion.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/shell/tray/PopoverRow.h"
#include "FernholmApp/shell/tray/TrayPanelWindow.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmKit/text/L10n.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

// The panel's two dark cards look the same in both schemes.
constexpr ThemeColor cardFill = Theme::fixed(0x1E1E1E);
// The switch's colours are fixed, because the card under it stays near-black in both schemes.
constexpr ThemeColor switchOnColor = Theme::fixed(0x3A8A5E);
constexpr ThemeColor switchOffColor = Theme::fixed(0x787877); // 3:1 on the card, as the hero's
constexpr ThemeColor lightButtonInk = Theme::fixed(0x1E1E1E);
// The panel's own edge against whatever desktop lies behind it, and the cards' edges against the
// panel: in the dark scheme the cards' fills are within a few steps of the panel's.
constexpr ThemeColor panelEdge = Theme::fieldEdge;
constexpr ThemeColor cardOutline = Theme::line;

// A rounded card in the fixed near-black, optionally outlined.
class DarkCard final : public QWidget {
public:
    DarkCard(qreal radius, std::optional<ThemeColor> outline, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_outline(outline) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A card without an outline gets a transparent pen, so both cards are drawn by the same
        // call.
        Paint::outlined(p, QRectF(rect()), m_radius, cardFill.on(this),
                        m_outline ? m_outline->on(this) : QColor(Qt::transparent));
    }

private:
    qreal m_radius;
    std::optional<ThemeColor> m_outline;
};

// A provider's logo on a 24-pt white disc, drawn in the light scheme.
class LogoDisc final : public QWidget {
public:
    // The name picks the logo to paint, and the display name becomes the tooltip; the light scheme
    // is forced so the logo is drawn as it looks on white.
    LogoDisc(const Provider& provider, QWidget* parent) : QWidget(parent), m_name(provider.name) {
        setFixedSize(24, 24);
        setToolTip(provider.displayName);
        Appearance::force(this, ColorScheme::light);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(rect()));
        // The logo is 14 pt, set 5 pt in from each edge, so it sits centred in the 24-pt disc.
        ProviderLogo::paint(p, QRectF(5, 5, 14, 14), m_name, this);
    }

private:
    QString m_name;
};

QString shortcutText(QKeyCombination key) {
    // NativeText gives the platform's own form of the keys, as shown in the menus of that
    // platform.
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

// The caller adds the returned layout to its own layout, and that layout then owns it.
QHBoxLayout* padded(QWidget* widget, int left, int top, int right, int bottom) {
    auto* box = new QHBoxLayout;
    box->setContentsMargins(left, top, right, bottom);
    box->addWidget(widget);
    return box;
}

} // namespace

// --- Light button ---

LightButton::LightButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setFont(Fonts::sans(12, 500));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LightButton::setTitle(const QString& title) {
    // render() sets the title on every refresh, so an unchanged title returns early to avoid a new
    // layout pass and a repaint.
    if (title != text()) {
        setText(title);
        updateGeometry();
        update();
    }
}

QSize LightButton::sizeHint() const {
    // The text gets 12 px on each side and a fixed height of 30; paintEvent takes the same 24 px
    // off when it elides.
    const qreal width = Text::size(text(), font(), 1e6).width() + 24;
    return QSize(int(std::ceil(width)), 30);
}

bool LightButton::hitButton(const QPoint& pos) const {
    // Only points inside the capsule count, not its corners; the half-pixel shift tests the centre
    // of the pixel.
    return Paint::capsule(QRectF(rect())).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

void LightButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled draws at 50 % and pressed at 75 %, applied to the whole layer, so the fill and the
    // text fade together.
    const qreal opacity = !isEnabled() ? 0.5 : (isDown() ? 0.75 : 1.0);
    const QRectF box(rect());
    Paint::layer(p, box, opacity, [&](QPainter& layer) {
        Paint::fill(layer, Paint::capsule(box), Theme::onFeature.on(this));
        layer.setFont(font());
        layer.setPen(lightButtonInk.on(this));
        // When the button is narrower than its hint, the title is cut to fit inside the padding.
        layer.drawText(box, Qt::AlignCenter, Text::elidedLine(text(), font(), box.width() - 24));
        if (FocusRing::visible(this)) {
            FocusRing::paint(layer, box, box.height() / 2, lightButtonInk.on(this));
        }
    });
}

void LightButton::keyPressEvent(QKeyEvent* event) {
    if (!pressOnEnter(this, event)) {
        QAbstractButton::keyPressEvent(event);
    }
}

// --- Panel ---

MenuBarPopover::MenuBarPopover(TrayParts parts, std::function<void()> checkForUpdates, std::function<void()> showWindow,
                               std::function<void()> quit, QWidget* parent)
    : QWidget(parent), m_parts(std::move(parts)), m_protection(m_parts.protection), m_supervision(m_parts.supervision),
      m_checkForUpdates(std::move(checkForUpdates)), m_showWindow(std::move(showWindow)), m_quit(std::move(quit)) {
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    // Header
    auto* header = new QHBoxLayout;
    header->setContentsMargins(6, 4, 6, 0);
    // The name and version each stay on one line, with a stretch pushing the version to the
    // trailing edge.
    auto* name = new TextLabel(QStringLiteral("Tarvine"), Fonts::tracked(Fonts::display(20), -0.8), Theme::ink, this);
    name->setMaxLines(1);
    name->setHeading(true);
    // When appVersion() has no value, the version label is empty.
    m_version = new TextLabel(appVersion().value_or(QString()), Fonts::sans(12), Theme::dim, this);
    m_version->setMaxLines(1);
    header->addWidget(name, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_version, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // Critical card
    m_criticalCard = new DarkCard(12, Theme::criticalEdge, this);
    // Forcing the dark scheme makes theme tokens such as onFeature resolve to their dark values on
    // the fixed near-black fill, whatever the desktop's scheme.
    Appearance::force(m_criticalCard, ColorScheme::dark);
    {
        auto* box = new QVBoxLayout(m_criticalCard);
        box->setContentsMargins(14, 14, 14, 14);
        box->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* dot = new StateDot(8, 0, Theme::critical, m_criticalCard);
        top->addWidget(dot, 0, Qt::AlignVCenter);
        auto* heading = new TextLabel(fernholm::tr(QStringLiteral("Not protected")), Fonts::sans(14, 600),
                                      Theme::onFeature, m_criticalCard);
        heading->setMaxLines(1);
        top->addWidget(heading, 1);
        box->addLayout(top);
        m_alertTitle = new TextLabel(QString(), Fonts::sans(12, 500), Theme::onFeature, m_criticalCard);
        box->addWidget(m_alertTitle);
        m_alertBody = new TextLabel(QString(), Fonts::sans(12, 400), Theme::onFeatureDim, m_criticalCard);
        m_alertBody->setMaxLines(3);
        box->addWidget(m_alertBody);
        m_alertButton = new LightButton(QString(), m_criticalCard);
        box->addWidget(m_alertButton, 0, Qt::AlignLeft);
        // The alert is read from m_state when clicked, so the action run is the one last rendered;
        // without a critical alert, the click does nothing.
        connect(m_alertButton, &QAbstractButton::clicked, this, [this] {
            if (const auto alert = m_state.criticalAlert()) {
                runAlert(alert->action);
            }
        });
    }
    column->addWidget(m_criticalCard);

    // Status card
    m_statusCard = new DarkCard(14, cardOutline, this);
    Appearance::force(m_statusCard, ColorScheme::dark);
    {
        auto* box = new QVBoxLayout(m_statusCard);
        box->setContentsMargins(16, 16, 16, 16);
        box->setSpacing(12);
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        // The dot starts faint; render() gives it the summary's colour.
        m_dot = new StateDot(8, 0, Theme::faint, m_statusCard);
        top->addWidget(m_dot, 0, Qt::AlignVCenter);
        m_summaryLabel = new TextLabel(QString(), Fonts::sans(15, 600), Theme::onFeature, m_statusCard);
        m_summaryLabel->setMaxLines(1);
        top->addWidget(m_summaryLabel, 1);
        texts->addLayout(top);
        m_statusLine = new TextLabel(QString(), Fonts::sans(12, 400), Theme::onFeatureDim, m_statusCard);
        texts->addWidget(m_statusLine);
        row->addLayout(texts, 1);
        m_controlButton = new LightButton(QString(), m_statusCard);
        row->addWidget(m_controlButton, 0, Qt::AlignVCenter);
        // The button and the switch share the row; render() shows exactly one of them.
        m_switch = new VSwitch(VSwitch::Size::regular, switchOnColor, switchOffColor, QString(), m_statusCard);
        row->addWidget(m_switch, 0, Qt::AlignVCenter);
        box->addLayout(row);
        m_logos = new QWidget(m_statusCard);
        auto* logos = new QHBoxLayout(m_logos);
        logos->setContentsMargins(0, 0, 0, 0);
        logos->setSpacing(6);
        // The trailing stretch stays as the last item: render() inserts the discs before it and
        // removes everything but it.
        logos->addStretch(1);
        box->addWidget(m_logos);
        // The button and the switch both run the current menu item, whose kind decides in run()
        // what happens.
        connect(m_controlButton, &QAbstractButton::clicked, this, [this] { run(m_state.item); });
        connect(m_switch, &VSwitch::toggleRequested, this, [this] { run(m_state.item); });
    }
    column->addWidget(m_statusCard);

    m_attention = new TextLabel(QString(), Fonts::sans(12, 400), Theme::warningInk, this);
    m_attention->setContentsMargins(0, 0, 0, 0);
    column->addLayout(padded(m_attention, 6, 0, 6, 0));

    // Last messages
    auto* recent = new Surface(Surface::Look{14, Theme::surface, cardOutline, false}, this);
    recent->body()->setContentsMargins(0, 0, 0, 6);
    recent->body()->setSpacing(0);
    recent->body()->addLayout(
        padded(new SectionLabel(fernholm::tr(QStringLiteral("Last messages")), Theme::faint, recent), 14, 10, 14, 6));
    // In a box of its own, so that its margins go with it when it is hidden.
    auto* emptyBox = new QWidget(recent);
    m_empty = new TextLabel(fernholm::tr(QStringLiteral("No traffic yet.")), Fonts::sans(12), Theme::dim, emptyBox);
    auto* emptyLayout = padded(m_empty, 14, 8, 14, 8);
    emptyBox->setLayout(emptyLayout);
    recent->body()->addWidget(emptyBox);
    // Message rows are appended to the surface's layout after the box that holds the empty text.
    m_recent = recent->body();
    column->addWidget(recent);

    // Action rows
    auto* rows = new QVBoxLayout;
    rows->setSpacing(2);
    m_openRow = actionRow(fernholm::tr(QStringLiteral("Open Tarvine")), shortcutText(Qt::CTRL | Qt::Key_O), rows);
    m_promptRow = actionRow(fernholm::tr(QStringLiteral("Check a prompt")), shortcutText(Qt::CTRL | Qt::Key_P), rows);
    m_updatesRow = actionRow(fernholm::tr(QStringLiteral("Check for Updates…")), QString(), rows);
    m_quitRow = actionRow(fernholm::tr(QStringLiteral("Quit")), shortcutText(Qt::CTRL | Qt::Key_Q), rows);
    // The updates row appears only when a callback was given; actionRows() leaves hidden rows out.
    m_updatesRow->setVisible(bool(m_checkForUpdates));
    column->addLayout(rows);

    const auto openWindow = [this] {
        if (m_showWindow) {
            m_showWindow();
        }
    };
    // Checking a prompt asks the model to show its prompts and then opens the window.
    const auto checkPrompt = [this, openWindow] {
        m_parts.showPrompts();
        openWindow();
    };
    const auto quitApp = [this] {
        if (m_quit) {
            m_quit();
        }
    };
    connect(m_openRow, &QAbstractButton::clicked, this, openWindow);
    connect(m_promptRow, &QAbstractButton::clicked, this, checkPrompt);
    connect(m_updatesRow, &QAbstractButton::clicked, this, [this] {
        if (m_checkForUpdates) {
            m_checkForUpdates();
        }
    });
    connect(m_quitRow, &QAbstractButton::clicked, this, quitApp);
    // The shortcuts repeat the hints drawn on the rows; "Check for Updates…" has no shortcut. A
    // window context lets them work anywhere in the panel's window.
    for (const auto& [key, action] :
         {std::pair<QKeyCombination, std::function<void()>>{Qt::CTRL | Qt::Key_O, openWindow},
          {Qt::CTRL | Qt::Key_P, checkPrompt},
          {Qt::CTRL | Qt::Key_Q, quitApp}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    }

    // Every one of these signals only schedules a refresh; render() reads all state again from
    // popoverState().
    for (auto signal : {&ProtectionStatus::statusChanged, &ProtectionStatus::providersChanged}) {
        connect(&m_protection, signal, this, &MenuBarPopover::scheduleRefresh);
    }
    for (auto signal : {&Supervision::linkChanged, &Supervision::proxyStuckChanged, &Supervision::appErrorChanged,
                        &Supervision::busyChanged}) {
        connect(&m_supervision, signal, this, &MenuBarPopover::scheduleRefresh);
    }
    connect(&m_parts.activity, &ActivityFeed::recentEventsChanged, this, &MenuBarPopover::scheduleRefresh);
    connect(&m_parts.alerts, &AlertsModel::changed, this, &MenuBarPopover::scheduleRefresh);
}

// The labels let mouse events pass, so a click anywhere on the 36-px row reaches the row itself.
PopoverRow* MenuBarPopover::actionRow(const QString& title, const QString& shortcut, QVBoxLayout* into) {
    auto* row = new PopoverRow(title, this);
    row->setFixedHeight(36);
    auto* content = new QHBoxLayout(row);
    content->setContentsMargins(10, 0, 10, 0);
    auto* label = new TextLabel(title, Fonts::sans(13), Theme::ink, row);
    label->setMaxLines(1);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(label, 1, Qt::AlignVCenter);
    if (!shortcut.isEmpty()) {
        auto* keys = new TextLabel(shortcut, Fonts::sans(13), Theme::faint, row);
        keys->setMaxLines(1);
        keys->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(keys, 0, Qt::AlignVCenter);
    }
    into->addWidget(row);
    return row;
}

QList<PopoverRow*> MenuBarPopover::actionRows() const {
    QList<PopoverRow*> rows;
    for (PopoverRow* row : {m_openRow, m_promptRow, m_updatesRow, m_quitRow}) {
        // isHidden() looks only at the row's own hidden flag, so the list is correct even while
        // the panel itself is closed.
        if (!row->isHidden()) {
            rows << row;
        }
    }
    return rows;
}

void MenuBarPopover::run(const MenuProtectionItem& item) {
    // A restart item acts only when the sidecar link is stopped, and otherwise does nothing; a
    // force-stop item stops; every other item toggles protection.
    if (item.restarts) {
        if (m_supervision.link() == SidecarLink::stopped) {
            m_parts.restartSidecar();
        }
    } else if (item.forceStops) {
        m_parts.forceStop();
    } else {
        m_parts.toggleProtection();
    }
}

void MenuBarPopover::runAlert(const std::optional<AlertAction>& action) {
    // Only openWindow is given to the alert runner; its other hooks are left empty.
    m_parts.runAlert(action, AlertShell{.openUrl = {}, .copyText = {}, .showPage = {}, .openWindow = m_showWindow});
}

void MenuBarPopover::scheduleRefresh() {
    // While hidden, nothing is drawn; clearing m_rendered makes the refresh in showEvent rebuild
    // the logos and messages even if they look unchanged.
    if (!isVisible()) {
        m_rendered = false; // read again when shown
        return;
    }
    // Several signals in one pass of the event loop give a single refresh.
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    // The timer is tied to this widget, so it is dropped if the panel is deleted; visibility is
    // checked again because the panel may have closed in the meantime.
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        if (isVisible()) {
            refresh();
        }
    });
}

void MenuBarPopover::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each opening reads the state afresh, whatever signals arrived while the panel was hidden.
    refresh();
    // Opened, the panel holds focus itself rather than handing it, unseen, to its first control:
    // the first Tab then lands on the card's control (the protection switch), not past it.
    setFocus(Qt::OtherFocusReason);
}

void MenuBarPopover::refresh() {
    m_state = popoverState(m_parts);
    render();
}

void MenuBarPopover::render() {
    const PopoverState& s = m_state;
    const auto alert = s.criticalAlert();
    // Exactly one of the two cards shows: the alert card when there is a critical alert, the
    // status card otherwise.
    m_criticalCard->setVisible(alert.has_value());
    m_statusCard->setVisible(!alert.has_value());
    if (alert) {
        m_alertTitle->setText(alert->title);
        m_alertBody->setText(alert->body);
        // An empty body is hidden, so it leaves no blank gap in the card.
        m_alertBody->setVisible(!alert->body.isEmpty());
        m_alertButton->setTitle(popoverTitle(alert->action));
        // The alert's button is disabled while the supervision is busy.
        m_alertButton->setEnabled(!s.busy);
    }
    {
        // The status card is filled even while hidden behind an alert, so it is already current
        // when the alert clears.
        m_dot->setColor(dot(s.summary));
        m_summaryLabel->setText(label(s.summary));
        m_statusLine->setText(L10n::translated(s.item.statusText));
        const QString title = L10n::translated(s.item.title);
        // Whichever control shows, both the button and the switch get the same title and enabled
        // state.
        m_controlButton->setVisible(s.usesButton());
        m_switch->setVisible(!s.usesButton());
        m_controlButton->setTitle(title);
        m_controlButton->setEnabled(s.item.enabled);
        m_switch->setLabel(title);
        m_switch->setOn(s.switchOn);
        m_switch->setEnabled(s.item.enabled);
    }
    // Logos: rebuilt only when the list changes.
    QStringList names;
    for (const Provider& provider : s.logos) {
        // Each provider's key joins its name and display name, so a change in either one rebuilds
        // the row.
        names << provider.name + u'\n' + provider.displayName;
    }
    if (m_logos->property("names").toStringList() != names || !m_rendered) {
        m_logos->setProperty("names", names);
        auto* box = static_cast<QHBoxLayout*>(m_logos->layout());
        // Every item but the final stretch is removed, and its disc is deleted with it.
        while (box->count() > 1) {
            QLayoutItem* item = box->takeAt(0);
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < s.logos.size(); ++i) {
            box->insertWidget(i, new LogoDisc(s.logos[i], m_logos));
        }
        // Without providers, the row is hidden and takes no space.
        m_logos->setVisible(!s.logos.isEmpty());
    }
    m_attention->setVisible(s.showsAttention());
    // The count picks the singular or plural form: for example, an attention count of 1 reads "1
    // more needs attention".
    m_attention->setText(L10n::plural(s.attentionCount(), QStringLiteral("{n} more needs attention"),
                                      QStringLiteral("{n} more need attention")));
    renderMessages();
    m_rendered = true;
}

void MenuBarPopover::renderMessages() {
    // The rows are rebuilt only when the messages differ or the panel was stale.
    if (m_rendered && m_shownMessages == m_state.messages) {
        return;
    }
    m_shownMessages = m_state.messages;
    for (QWidget* row : std::as_const(m_messageRows)) {
        m_recent->removeWidget(row);
        delete row;
    }
    m_messageRows.clear();
    // The empty text's own box is hidden, so its margins go with it whenever there is a message.
    m_empty->parentWidget()->setVisible(m_shownMessages.isEmpty());
    const Calendar calendar{QTimeZone::systemTimeZone(), L10n::locale()};
    // New rows are parented to the surface that holds the empty box.
    QWidget* parent = m_empty->parentWidget()->parentWidget();
    for (const PopoverMessage& message : std::as_const(m_shownMessages)) {
        auto* row = new QWidget(parent);
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(14, 8, 14, 8);
        box->setSpacing(10);
        box->addWidget(new ProviderLogo(message.surface, 16, row), 0, Qt::AlignVCenter);
        if (!message.chips.isEmpty()) {
            auto* chips = new TokenChipRow(11, Fonts::sans(11), Theme::faint, 4, row);
            chips->setObjectName(QStringLiteral("chips"));
            chips->countLabel()->setObjectName(QStringLiteral("more"));
            // The total passed is the chips shown plus moreTokens: for example, 3 chips and 5 more
            // give 8.
            chips->setTokens(message.chips, message.chips.size() + message.moreTokens);
            box->addWidget(chips, 1, Qt::AlignVCenter);
        } else {
            auto* sentence = new TextLabel(message.sentence, Fonts::sans(12), Theme::ink, row);
            sentence->setObjectName(QStringLiteral("sentence"));
            sentence->setMaxLines(1);
            box->addWidget(sentence, 1, Qt::AlignVCenter);
        }
        auto* time = new TextLabel(activityTime(message.ts, calendar), Fonts::sans(11), Theme::faint, row);
        time->setObjectName(QStringLiteral("time"));
        time->setMaxLines(1);
        time->setAlignment(Qt::AlignRight);
        // The widest clock time, so that the times line up like tabular digits; the whole of a time
        // stamp that could not be read when it is wider.
        const qreal widest = std::max(Text::size(QStringLiteral("00:00"), time->font(), 1e6).width(),
                                      Text::size(time->text(), time->font(), 1e6).width());
        // One extra pixel covers rounding, so the widest time is never cut.
        time->setFixedWidth(int(std::ceil(widest)) + 1);
        box->addWidget(time, 0, Qt::AlignVCenter);
        m_recent->addWidget(row);
        m_messageRows << row;
    }
}

QSize MenuBarPopover::sizeHint() const {
    // The height is the one the layout needs at the fixed panel width.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(panelWidth) : layout()->totalSizeHint().height();
    return QSize(panelWidth, height);
}

void MenuBarPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The panel's corners use TrayPanelWindow's radius, so the painted edge follows the window's
    // rounded shape.
    Paint::outlined(p, QRectF(rect()), TrayPanelWindow::radius, Theme::muted.on(this), panelEdge.on(this));
}

} // namespace fernholm

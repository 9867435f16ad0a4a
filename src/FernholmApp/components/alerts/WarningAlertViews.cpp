/*
 * Builds the two alert views, a roomy card and a slim strip, each laying its parts out with
 * AlertRowLayout: a lead symbol, the text, the action buttons and a trailing SnoozeButton. Each
 * constructor creates its parts with empty texts. setAlert then fills them from an alert, skipping
 * an alert equal to the stored one, and afterwards invalidates layouts so the parent re-asks for
 * height. handlersChanged enables the action buttons only while the handlers are not busy, and
 * paintEvent draws the level's surface behind everything.
 */
#include "FernholmApp/components/alerts/WarningAlertViews.h"

#include "FernholmApp/components/alerts/AlertIcon.h"
#include "FernholmApp/components/alerts/AlertRowLayout.h"
#include "FernholmApp/components/alerts/SnoozeButton.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/text/RunsLabel.h"
#include "FernholmApp/components/text/SelectableText.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Icons.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace fernholm {

namespace {

constexpr qreal cardRadius = 18;
constexpr qreal stripSymbol = 14;

// Only AlertLevel::warning counts, so every other level gets the notice styles below.
bool isWarning(const AppAlert& alert) {
    return alert.level == AlertLevel::warning;
}

PrimaryButton::Style mainStyle(const AppAlert& alert) {
    return isWarning(alert) ? PrimaryButton::Style::small : PrimaryButton::Style::smallWhite;
}

void paintLevelSurface(QWidget* widget, QPainter& painter, const AppAlert& alert, qreal radius) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(widget->rect());
    if (isWarning(alert)) {
        // Warnings get a fill plus an edge colour. Every other level gets a plain rounded fill
        // with no edge.
        Paint::outlined(painter, box, radius, Theme::warningBg.on(widget), Theme::warningEdge.on(widget));
    } else {
        Paint::fill(painter, Paint::roundedRect(box, radius), Theme::muted.on(widget));
    }
}

// The level symbol of a strip, without a frame or background.
class StripSymbol final : public QWidget {
public:
    // Holds its strip rather than a level: each paint reads the strip's current alert. A level
    // change therefore needs only a repaint, which AlertStrip::setAlert requests. As a child of
    // the strip, it is deleted with the strip.
    explicit StripSymbol(const AlertStrip* strip, QWidget* parent) : QWidget(parent), m_strip(strip) {
        setFixedSize(int(stripSymbol), int(stripSymbol));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const bool warning = isWarning(m_strip->alert());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Icons::paint(painter, warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("info.circle"),
                     QRectF(rect()), IconWeight::regular, (warning ? Theme::warningInk : Theme::dim).on(this));
    }

private:
    const AlertStrip* m_strip;
};

PrimaryButton* actionButton(QWidget* parent, PrimaryButton::Style style) {
    // Starts with no title. setAlert sets the title and hides the button when the alert has no
    // matching action.
    auto* button = new PrimaryButton(QString(), style, parent);
    button->setArrow(false);
    // Sized to its title: a squeezed caption would be cut.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace

AlertCard::AlertCard(const AppAlert& alert, QWidget* parent) : AlertView(parent) {
    growsForWidth(this);

    auto* row = new AlertRowLayout(this);
    row->setContentsMargins(18, 16, 10, 16);
    row->setSpacing(14);
    row->setGap(8);
    row->setRowAlignment(AlertRowLayout::RowAlignment::top);

    // Created at the first alert's level; setAlert changes the level in place.
    m_icon = new AlertIcon(alert.level, 32, this);
    row->setLead(m_icon);

    m_textColumn = new QWidget(this);
    m_texts = new QVBoxLayout(m_textColumn);
    m_texts->setSpacing(3);
    m_title = new TextLabel(QString(), Fonts::sans(14, 600), Theme::ink, m_textColumn);
    m_texts->addWidget(m_title);
    m_body = new SelectableText(QString(), Fonts::sans(13, 400), Theme::dim, m_textColumn);
    m_body->setLineSpacing(2);
    m_texts->addWidget(m_body);
    row->setTexts(m_textColumn);

    m_secondary = actionButton(this, PrimaryButton::Style::smallOutline);
    row->addButton(m_secondary);
    m_main = actionButton(this, mainStyle(alert));
    row->addButton(m_main);
    m_snooze = new SnoozeButton(alert, this);
    row->setTrailing(m_snooze);

    runOnClick(m_main, m_secondary);

    setUp(alert);
}

void AlertCard::setAlert(const AppAlert& alert) {
    // An equal alert changes nothing, so no relayout or repaint is triggered.
    if (alert == m_alert) {
        return;
    }
    m_alert = alert;
    m_icon->setLevel(alert.level);
    m_title->setText(alert.title);
    m_body->setText(alert.body);
    m_body->setVisible(!alert.body.isEmpty());
    // The row is top-aligned, so a title with no body would sit at the very top. The 7 px margin
    // moves a lone title down, and a body removes the margin again.
    m_texts->setContentsMargins(0, alert.body.isEmpty() ? 7 : 0, 0, 0);
    // The secondary button shows only when the alert has one. Its title is cleared otherwise, so
    // no stale caption remains.
    m_secondary->setVisible(alert.secondary.has_value());
    m_secondary->setTitle(alert.secondary ? alert.secondary->title() : QString());
    m_main->setVisible(alert.action.has_value());
    m_main->setTitle(alert.action ? alert.action->title() : QString());
    // Chosen again because the new alert's level may differ: small for a warning, smallWhite
    // otherwise.
    m_main->setStyle(mainStyle(alert));
    // The cross keeps its own copy, so a later click snoozes this alert rather than the first one.
    m_snooze->setAlert(alert);
    relayout();
    update();
}

void AlertCard::handlersChanged() {
    // The busy flag covers both action buttons; the snooze cross is left enabled.
    const bool enabled = !handlers().busy;
    m_main->setEnabled(enabled);
    m_secondary->setEnabled(enabled);
}

void AlertCard::relayout() {
    // The inner text column is invalidated before the outer row, then updateGeometry makes the
    // parent re-query the height for the new texts.
    m_texts->invalidate();
    layout()->invalidate();
    updateGeometry();
}

void AlertCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLevelSurface(this, painter, m_alert, cardRadius);
}

AlertStrip::AlertStrip(const AppAlert& alert, QWidget* parent) : AlertView(parent) {
    growsForWidth(this);

    auto* row = new AlertRowLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(12);
    // No spacer: the text takes the whole width up to the button.
    row->setSpacer(false);
    row->setRowAlignment(AlertRowLayout::RowAlignment::centre);

    // Passed this strip so that it can read the current alert's level when painting.
    m_symbol = new StripSymbol(this, this);
    row->setLead(m_symbol);
    m_text = new RunsLabel(this);
    m_text->setMaxLines(2);
    row->setTexts(m_text);
    m_main = actionButton(this, mainStyle(alert));
    row->addButton(m_main);
    m_snooze = new SnoozeButton(alert, this);
    row->setTrailing(m_snooze);

    runOnClick(m_main);

    setUp(alert);
}

void AlertStrip::setAlert(const AppAlert& alert) {
    if (alert == m_alert) {
        return;
    }
    m_alert = alert;
    // For example, title "Disk full" and body "Free space" give two runs: "Disk full" in bold ink,
    // then " — Free space" in dim. With an empty body, only the title run remains and no dash
    // appears.
    QList<RunsLabel::Run> runs{{alert.title, Fonts::sans(13, 600), Theme::ink}};
    if (!alert.body.isEmpty()) {
        runs.append({QStringLiteral(" \u2014 ") + alert.body, Fonts::sans(13, 400), Theme::dim});
    }
    m_text->setRuns(runs);
    m_main->setVisible(alert.action.has_value());
    m_main->setTitle(alert.action ? alert.action->title() : QString());
    m_main->setStyle(mainStyle(alert));
    m_snooze->setAlert(alert);
    layout()->invalidate();
    updateGeometry();
    update();
    // The symbol paints from the strip's alert, so it is repainted here for a level change.
    m_symbol->update();
}

void AlertStrip::handlersChanged() {
    // The strip has no secondary button, so only the main action follows the busy flag.
    m_main->setEnabled(!handlers().busy);
}

void AlertStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLevelSurface(this, painter, m_alert, Theme::bannerRadius);
}

} // namespace fernholm

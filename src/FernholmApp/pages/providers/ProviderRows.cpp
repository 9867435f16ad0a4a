/*
 * Draws the rows of the providers page and keeps them alive across updates. ExperimentalBadge
 * paints a capsule with one line of text and sizes itself from that text and its font. ProviderRow
 * builds its tile, texts, switch and opacity effect once, and setProvider refills them in place;
 * its switch only forwards requests to onToggle, using the name last set. ProviderList matches
 * incoming providers to existing rows by name, deletes rows no longer listed, and rebuilds its
 * layout with a pool of dividers between rows, applying its dimmed flag to every row it keeps or
 * creates.
 */
#include "FernholmApp/pages/providers/ProviderRows.h"

#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Painting.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace fernholm {

namespace {

constexpr qreal badgePaddingH = 8;
constexpr qreal badgePaddingV = 2;
constexpr qreal dimmedOpacity = 0.7;

} // namespace

ExperimentalBadge::ExperimentalBadge(QWidget* parent) : QWidget(parent), m_text(fernholm::tr("Experimental")) {
    setFont(Fonts::sans(11, 600));
    // A fixed size policy makes layouts give the badge exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ExperimentalBadge::sizeHint() const {
    // The text is measured as one line with unbounded width, so it never wraps.
    const qreal width = Text::size(m_text, font(), QWIDGETSIZE_MAX, {1, 0, Qt::AlignLeft}).width();
    // The 1e-6 keeps a size that is whole but for rounding noise, such as 52.0000001, from
    // rounding up to 53.
    return QSize(int(std::ceil(width + 2 * badgePaddingH - 1e-6)),
                 int(std::ceil(Text::lineHeight(font()) + 2 * badgePaddingV - 1e-6)));
}

void ExperimentalBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint::fill(painter, Paint::capsule(QRectF(rect())), Theme::warningIconBg.on(this));
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal line = Text::lineHeight(font());
    // The text sits in a strip one line high, centred vertically and inset by the horizontal
    // padding on each side.
    Text::draw(painter, QRectF(badgePaddingH, (height() - line) / 2, width() - 2 * badgePaddingH, line), m_text, font(),
               Theme::warningInk.on(this), {1, 0, Qt::AlignHCenter});
}

void ExperimentalBadge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A new font changes sizeHint, so the layout has to be told to ask again.
        updateGeometry();
    }
}

ProviderRow::ProviderRow(const Provider& provider, const ThemeColor& tileFill,
                         std::function<void(const QString&, bool)> onToggle, QWidget* parent)
    : QWidget(parent), m_onToggle(std::move(onToggle)) {
    growsForWidth(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(16);

    // The tile is 40 px and filled with the colour the owning list passes in.
    m_tile = new ProviderTile(provider.name, 40, tileFill);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);

    auto* texts = new QWidget;
    growsForWidth(texts);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    m_name = new TextLabel(QString(), Fonts::sans(15, 600), Theme::ink);
    m_name->setMaxLines(1);
    titleLine->addWidget(m_name, 0, Qt::AlignVCenter);
    m_badge = new ExperimentalBadge;
    titleLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    m_hosts = new TextLabel(QString(), Fonts::sans(13, 400), Theme::dim);
    growsForWidth(m_hosts);
    column->addWidget(m_hosts);
    m_note = new TextLabel(QString(), Fonts::sans(12, 400), Theme::faint);
    growsForWidth(m_note);
    column->addWidget(m_note);
    row->addWidget(texts, 1, Qt::AlignVCenter);

    m_switch = new VSwitch(VSwitch::Size::regular, Theme::switchOn, Theme::switchOff);
    // The lambda reads m_provider at click time, so after setProvider with another provider,
    // requests go out under the new name.
    connect(m_switch, &VSwitch::toggleRequested, this, [this](bool on) {
        if (m_onToggle) {
            m_onToggle(m_provider.name, on);
        }
    });
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    // The effect is created once at 0.7 and only enabled or disabled, so dimming never has to
    // recompute an opacity.
    m_fade = new QGraphicsOpacityEffect(this);
    m_fade->setOpacity(dimmedOpacity);
    m_fade->setEnabled(false);
    setGraphicsEffect(m_fade);

    // Every text and the switch state are filled only here, so the constructor and later updates
    // share one path.
    setProvider(provider);
}

QString ProviderRow::hostsLine(const QStringList& hosts) {
    return hosts.join(QStringLiteral(" \u00B7 "));
}

void ProviderRow::setProvider(const Provider& provider) {
    // Stored first, so the switch lambda already sees the new name.
    m_provider = provider;
    m_tile->setName(provider.name);
    m_name->setText(provider.displayName);
    m_badge->setVisible(provider.experimental.value_or(false));
    m_hosts->setText(hostsLine(provider.hosts));
    // The gateway's notes are English; ours to translate like any other text.
    m_note->setText(provider.note ? L10n::translated(*provider.note) : QString());
    // A note that is present but empty still leaves the label visible.
    m_note->setVisible(provider.note.has_value());
    m_switch->setOn(provider.enabled);
    m_switch->setLabel(fernholm::tr("{name} protection", {{"name", provider.displayName}}));
}

ExperimentalBadge* ProviderRow::badge() const {
    // Checks only the badge's own hidden flag, so a badge inside a hidden row is still returned.
    return m_badge->isHidden() ? nullptr : m_badge;
}

void ProviderRow::setDimmed(bool dimmed) {
    m_fade->setEnabled(dimmed);
}

qreal ProviderRow::drawnOpacity() const {
    // Reports the opacity from the effect's state rather than asking the effect, so it reads 1.0
    // or 0.7 exactly.
    return m_fade->isEnabled() ? dimmedOpacity : 1.0;
}

ProviderList::ProviderList(const ThemeColor& tileFill, std::function<void(const QString&, bool)> onToggle,
                           QWidget* parent)
    : QWidget(parent), m_tileFill(tileFill), m_onToggle(std::move(onToggle)) {
    growsForWidth(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

ProviderList::~ProviderList() = default;

void ProviderList::setProviders(const QList<Provider>& providers) {
    // Rows are kept by name; a name sent twice gets a row for each time.
    QList<ProviderRow*> unused = m_order;
    QList<ProviderRow*> order;
    for (const Provider& provider : providers) {
        ProviderRow* row = nullptr;
        for (qsizetype i = 0; i < unused.size(); ++i) {
            if (unused.at(i)->provider().name == provider.name) {
                row = unused.takeAt(i);
                break;
            }
        }
        if (row) {
            row->setProvider(provider);
        } else {
            row = new ProviderRow(provider, m_tileFill, m_onToggle, this);
        }
        // Dimming is applied again to each row, so rows created now match the list's current
        // state.
        row->setDimmed(m_dimmed);
        order.append(row);
    }
    for (ProviderRow* row : unused) {
        m_column->removeWidget(row);
        row->hide();
        // Leftover rows are taken out of the layout and hidden at once, but deleted only when
        // control returns to the event loop.
        row->deleteLater();
    }
    m_order = order;

    // The divider pool grows to one fewer than the rows and never shrinks; an empty list needs
    // none.
    while (m_dividers.size() < qMax<qsizetype>(0, order.size() - 1)) {
        m_dividers.append(new RowDivider(this));
    }
    // Take everything out and put it back in order: a handful of rows at most.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item;
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0) {
            // Divider i − 1 goes just before row i, so no divider sits above the first row.
            QWidget* divider = m_dividers.at(i - 1);
            m_column->addWidget(divider);
            divider->show();
        }
        m_column->addWidget(order.at(i));
        order.at(i)->show();
    }
    // Every pooled divider past those in use is hidden; with zero rows this starts at 0 and hides
    // them all.
    for (qsizetype i = qMax<qsizetype>(0, order.size() - 1); i < m_dividers.size(); ++i) {
        m_dividers.at(i)->hide();
    }
}

void ProviderList::setDimmed(bool dimmed) {
    // Remembered so that rows added by later setProviders calls are dimmed too.
    m_dimmed = dimmed;
    for (ProviderRow* row : std::as_const(m_order)) {
        row->setDimmed(dimmed);
    }
}

QList<QWidget*> ProviderList::dividers() const {
    // The pool can be longer than needed, so only the first rows − 1 dividers are returned.
    return m_dividers.mid(0, qMax<qsizetype>(0, m_order.size() - 1));
}

// A linear scan in display order; with a duplicated name the first row wins.
ProviderRow* ProviderList::rowFor(const QString& name) const {
    for (ProviderRow* row : m_order) {
        if (row->provider().name == name) {
            return row;
        }
    }
    return nullptr;
}

} // namespace fernholm

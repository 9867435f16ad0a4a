/*
 * Shows the redaction rules page: a header whose subtitle counts the enabled types, a two-column
 * grid of category cards, the lists below it and a floating bar for unsaved changes. Each change
 * signal from the draft runs showRules, which rewrites the subtitle, reuses or trims the cards,
 * moves cards between columns only when the split changes, and shows the bar while the draft has
 * changes. Card toggles go back into the draft, which then signals the change, so the screen never
 * edits the cards itself. Opening the page starts a cancellable load through the model, and hiding
 * or destroying the page cancels it.
 */
#include "FernholmApp/pages/redaction/RedactionScreen.h"

#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/layout/CardPairLayout.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/RedactionDraft.h"
#include "FernholmApp/pages/redaction/RedactionCategoryCard.h"
#include "FernholmApp/pages/redaction/RedactionLists.h"
#include "FernholmApp/pages/redaction/UnsavedChangesBar.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/control/RedactionEdits.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QShowEvent>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// Used both as the space between the two columns and as the space between cards in one column.
constexpr int gridGap = 16;

} // namespace

RedactionScreen::RedactionScreen(AppModel& model, QWidget* parent)
    : QWidget(parent), m_model(model), m_draft(model.redactionDraft()) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_page = new Page(Theme::sectionGap);
    outer->addWidget(m_page);

    m_header = new PageHeader(fernholm::tr("Redaction rules"), QString());
    m_page->addWidget(m_header);
    // The grid is added before the lists, so the category cards sit above them.
    m_page->addWidget(buildGrid());
    // The allowlist and blocklist cards, the organisation section and the documents card.
    m_lists = new RedactionLists(m_draft);
    m_page->addWidget(m_lists);

    // The bar is a child of the page but is not in its layout, so it floats over the content and
    // place() sets its position.
    m_bar = new UnsavedChangesBar(m_page);
    connect(m_bar->discardButton(), &QAbstractButton::clicked, &m_draft, &RedactionDraft::discard);
    connect(m_bar->saveButton(), &QAbstractButton::clicked, &m_model, &AppModel::saveRedaction);
    // Page resizes and direction changes must move the bar and recompute the header's top margin;
    // see eventFilter.
    m_page->installEventFilter(this);

    connect(&m_draft, &RedactionDraft::changed, this, &RedactionScreen::showRules);
    // Called once here so the page shows the draft as it stands before any change signal arrives.
    showRules();
}

RedactionScreen::~RedactionScreen() {
    // Cancels a load still running when the screen goes away.
    m_load.cancel();
}

// --- Derived values ---

RedactionScreen::Counts RedactionScreen::counts(const RedactionPage& page) {
    // Locked types count too, e.g. two categories with 3 and 2 types, 4 of them enabled, give on 4
    // and all 5.
    Counts counts;
    for (const RedactionCategory& category : page.categories) {
        for (const RedactionType& type : category.types) {
            ++counts.all;
            counts.on += type.enabled ? 1 : 0;
        }
    }
    return counts;
}

// Greedy balancing: each category goes to the currently shorter column, and ties go to column 0. A
// category weighs its type count plus 2 for its heading. For types 3, 1, 1: the first goes to
// column 0 (heights 5, 0), the second to column 1 (5, 3), and the third to column 1 (5, 6).
RedactionScreen::Columns RedactionScreen::categoryColumns(const QList<RedactionCategory>& categories) {
    Columns columns;
    std::array<qsizetype, 2> heights{0, 0};
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const int column = heights[1] < heights[0] ? 1 : 0;
        columns[column].append(int(i));
        heights[column] += categories.at(i).types.size() + 2;
    }
    return columns;
}

// Only unlocked types decide the state. With 3 unlocked and 1 enabled the result is mixed. With no
// unlocked types `on` is 0, so the result is off.
TriStateSwitch::State RedactionScreen::categoryState(const RedactionCategory& category) {
    qsizetype on = 0;
    const QList<RedactionType> unlocked = unlockedTypes(category);
    for (const RedactionType& type : unlocked) {
        on += type.enabled ? 1 : 0;
    }
    if (on == 0) {
        return TriStateSwitch::State::off;
    }
    return on == unlocked.size() ? TriStateSwitch::State::on : TriStateSwitch::State::mixed;
}

bool RedactionScreen::allLocked(const RedactionCategory& category) {
    // Also true for a category with no types at all.
    return unlockedTypes(category).isEmpty();
}

QString RedactionScreen::sourceLabel(const QString& source) {
    if (source == QLatin1String("rules")) {
        return fernholm::tr("Rules");
    }
    if (source == QLatin1String("model")) {
        return fernholm::tr("Model");
    }
    if (source == QLatin1String("none")) {
        return fernholm::tr("Not detected");
    }
    // Any value other than the three above, including an unknown one, gets this label.
    return fernholm::tr("Rules + model");
}

RedactionCategoryCard* RedactionScreen::categoryCard(int index) const {
    // Returns null for an index outside the cards, so a caller with a stale index gets null rather
    // than a crash.
    return index >= 0 && index < m_cards.size() ? m_cards.at(index) : nullptr;
}

// --- Building and showing ---

QWidget* RedactionScreen::buildGrid() {
    m_grid = new QWidget;
    auto* pair = new CardPairLayout(gridGap, m_grid);
    // The loop takes each layout pointer by reference, so it fills m_columnLayouts in place.
    for (QVBoxLayout*& layout : m_columnLayouts) {
        auto* column = new QWidget;
        layout = new QVBoxLayout(column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(gridGap);
        // Both columns are as tall as the taller one; the cards stay at the top of theirs.
        layout->addStretch(1);
        pair->addWidget(column);
    }
    return m_grid;
}

void RedactionScreen::showRules() {
    // The edited rules, not the saved ones, so the subtitle and cards show unsaved toggles
    // straight away.
    const RedactionPage& rules = m_draft.edited();
    const Counts c = counts(rules);
    m_header->setSubtitle(
        fernholm::tr("What Tarvine replaces before a message or file leaves this computer. {on} of {all} types on.",
                     {{"on", c.on}, {"all", c.all}}));
    showCards(rules);
    m_bar->setShown(m_draft.hasChanges());
    // The bar may just have appeared or gone, so the header's margin is worked out again.
    makeRoomForTheBar();
}

void RedactionScreen::showCards(const RedactionPage& rules) {
    const qsizetype wanted = rules.categories.size();
    // Surplus cards come off the end. Deleting them also takes them out of their column layout.
    while (m_cards.size() > wanted) {
        delete m_cards.takeLast();
    }
    while (m_cards.size() < wanted) {
        auto* card = new RedactionCategoryCard;
        connect(card, &RedactionCategoryCard::typeToggleRequested, this, [this, card](const QString& typeKey, bool on) {
            // The card's index is looked up when the toggle fires, not captured when the card is
            // made.
            m_draft.switchType(m_cards.indexOf(card), card->category().key, typeKey, on);
        });
        connect(card, &RedactionCategoryCard::categoryToggleRequested, this,
                [this, card](bool on) { m_draft.switchCategory(m_cards.indexOf(card), card->category().key, on); });
        m_cards.append(card);
    }
    for (qsizetype i = 0; i < wanted; ++i) {
        // Every card is given its category on each pass, so a kept card can come to show a
        // different category.
        m_cards[i]->setCategory(rules.categories.at(i));
    }

    const Columns columns = categoryColumns(rules.categories);
    // Cards move between columns only when the split differs from the last one. Otherwise they
    // stay in place and only their content changes.
    if (columns != m_columns || m_cards.size() != wanted) {
        m_columns = columns;
        // All cards are first taken out of both columns, then put back in column order, so no card
        // is left in two places.
        for (QVBoxLayout* layout : m_columnLayouts) {
            for (RedactionCategoryCard* card : std::as_const(m_cards)) {
                layout->removeWidget(card);
            }
        }
        for (size_t column = 0; column < m_columns.size(); ++column) {
            QVBoxLayout* layout = m_columnLayouts[column];
            for (const int index : std::as_const(m_columns[column])) {
                // Before the stretch that keeps the column's cards at its top.
                layout->insertWidget(layout->count() - 1, m_cards.at(index));
            }
        }
    }
    // With no categories the grid is hidden, so it leaves no empty gap above the lists.
    m_grid->setVisible(wanted > 0);
}

// --- Life cycle ---

void RedactionScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) {
        return; // a window coming back from the task bar, not the page being opened
    }
    // Cancelling first and then making a fresh token means a load from an earlier opening cannot
    // go on alongside the new one.
    m_load.cancel();
    m_load = CancelToken::create();
    m_model.loadRedaction(m_load);
    // Places the bar for the page's current size.
    m_bar->place();
}

void RedactionScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A spontaneous hide, such as the window being minimised, lets the load go on.
    if (!event->spontaneous()) {
        m_load.cancel();
    }
}

bool RedactionScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange)) {
        m_bar->place();
        makeRoomForTheBar();
    }
    // The event is not consumed, so the page still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void RedactionScreen::makeRoomForTheBar() {
    // The bar floats at the top of the page, over the header's trailing end. When the title at
    // its full size would reach under the bar, the header starts below the bar instead.
    int room = 0;
    // While the bar is hidden, room stays 0 and the header's top margin goes back to 0.
    if (m_bar->isShown()) {
        m_bar->place();
        // The widget's rectangle includes its shadow, so the shadow margins are taken off to get
        // the visible capsule.
        const QRect capsule = m_bar->geometry().marginsRemoved(UnsavedChangesBar::shadowMargins);
        const int pageTop = m_page->content()->layout()->contentsMargins().top();
        // The title's rectangle in page coordinates at its size hint, i.e. its full width, not the
        // width it has now.
        const QRect title(m_header->titleLabel()->mapTo(m_page, QPoint(0, 0)), m_header->titleLabel()->sizeHint());
        const int gap = 12;
        // The two rectangles overlap horizontally, with a 12-pixel gap kept on each side.
        const bool overlaps = title.left() - gap <= capsule.right() && title.right() + gap >= capsule.left();
        if (overlaps) {
            // For example, with topGap 12, a capsule height of 36, gap 12 and pageTop 24, room is
            // 36. If the page's own top margin already clears the bar, the result is 0.
            room = std::max(0, UnsavedChangesBar::topGap + capsule.height() + gap - pageTop);
        }
    }
    const QMargins margins = m_header->contentsMargins();
    // The margin is set only when it differs, so repeated calls do not re-lay the header out.
    if (margins.top() != room) {
        m_header->setContentsMargins(margins.left(), room, margins.right(), margins.bottom());
    }
}

} // namespace fernholm

/*
 * Shows one request's redaction detail on a card: a plain message while the detail is loading or
 * absent, else a column with a caption, a Prompt/Entities picker and the chosen view. setState,
 * setDetailView and retranslate all end in refresh. refresh rebuilds the caption and hands the
 * record to the PromptView. It then decides which one of the prompt view, the entities grid (made
 * on first need) and the "No entities recorded" label is visible. m_view and the picker's
 * selection are kept in step, whether the change comes from a click or from a call.
 */
#include "FernholmApp/components/activity/RedactionTable.h"

#include "FernholmApp/components/activity/EntitiesGrid.h"
#include "FernholmApp/components/activity/PromptView.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// Each option pairs a DetailView wrapped in a QVariant with its translated label; it is rebuilt on
// a language change so the labels follow the current language.
QList<SegmentedControl::Option> pickerOptions() {
    return {{QVariant::fromValue(DetailView::prompt), fernholm::tr(QStringLiteral("Prompt"))},
            {QVariant::fromValue(DetailView::entities), fernholm::tr(QStringLiteral("Entities"))}};
}

} // namespace

RedactionTable::RedactionTable(const DetailFetchState& state, QWidget* parent)
    : Card(CardStyle::muted, 16, parent), m_state(state) {
    m_message = new TextLabel(QString(), Fonts::sans(12), Theme::dim, this);
    body()->addWidget(m_message);

    m_loaded = new QWidget(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Height-for-width lets the card's height follow the wrapped caption and prompt view as the
    // width changes.
    policy.setHeightForWidth(true);
    m_loaded->setSizePolicy(policy);
    auto* column = new QVBoxLayout(m_loaded);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setContentsMargins(0, 0, 0, 0);
    m_caption = new TextLabel(QString(), Fonts::sans(11), Theme::dim, m_loaded);
    // A long blocking reason wraps rather than losing its end.
    QSizePolicy captionPolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    captionPolicy.setHeightForWidth(true);
    m_caption->setSizePolicy(captionPolicy);
    // Stretch 1 gives the caption all the width the picker (stretch 0) leaves over.
    header->addWidget(m_caption, 1, Qt::AlignVCenter);
    m_picker = new SegmentedControl(pickerOptions(), 32, 13, Theme::muted, m_loaded);
    // m_view starts as prompt, so the picker opens on Prompt.
    m_picker->setSelection(QVariant::fromValue(m_view));
    m_picker->setAccessibleName(fernholm::tr("View"));
    // The lambda turns the QVariant back into a DetailView; setDetailView ignores a repeat of the
    // current view.
    connect(m_picker, &SegmentedControl::activated, this,
            [this](const QVariant& value) { setDetailView(value.value<DetailView>()); });
    header->addWidget(m_picker, 0, Qt::AlignVCenter);
    column->addLayout(header);
    m_prompt = new PromptView(m_loaded);
    column->addWidget(m_prompt);
    // Kept so refresh can insert the entities grid just before m_noEntities.
    m_column = column;
    m_noEntities =
        new TextLabel(fernholm::tr(QStringLiteral("No entities recorded")), Fonts::sans(12), Theme::dim, m_loaded);
    column->addWidget(m_noEntities);
    body()->addWidget(m_loaded);
    // Fills the widgets from the initial state by the same path later updates take.
    refresh();
}

void RedactionTable::setState(const DetailFetchState& state) {
    // An unchanged state returns at once, so repeated cache notifications redo neither the prompt
    // marking nor the layout.
    if (state == m_state) {
        return;
    }
    m_state = state;
    refresh();
}

void RedactionTable::setDetailView(DetailView view) {
    // The selection is set before the equality check, so a call from code still moves the picker
    // even when m_view matches.
    m_picker->setSelection(QVariant::fromValue(view));
    if (view == m_view) {
        return;
    }
    m_view = view;
    refresh();
}

const QSet<QString>& RedactionTable::expandedPanels() const {
    return m_prompt->expandedPanels();
}

QString RedactionTable::captionText(const DetailRecord& record) {
    // A non-empty reason wins even when details exist; an empty reason falls through to the scan
    // caption.
    if (record.reason && !record.reason->isEmpty()) {
        return fernholm::tr(QStringLiteral("blocked before sending · {reason}"),
                            {{QStringLiteral("reason"), L10n::sidecarText(*record.reason)}});
    }
    // The latency is rounded to whole ms (12.6 gives "13"); with no latency an em dash is shown.
    const QString ms = record.latencyMs ? QString::asprintf("%.0f", *record.latencyMs) : QStringLiteral("\u2014");
    // The count is of distinct tokens after dedupedByToken, so three details sharing one
    // placeholder count once and pick the singular wording.
    return L10n::plural(
        dedupedByToken(record.details).size(), QStringLiteral("scanned in {ms} ms · {n} item hidden before sending"),
        QStringLiteral("scanned in {ms} ms · {n} items hidden before sending"), {{QStringLiteral("ms"), ms}});
}

void RedactionTable::refresh() {
    switch (m_state.kind) {
    case DetailFetchState::Kind::loading:
    case DetailFetchState::Kind::none:
        m_message->setText(m_state.kind == DetailFetchState::Kind::loading
                               ? fernholm::tr(QStringLiteral("loading…"))
                               : fernholm::tr(QStringLiteral("No detail recorded")));
        m_message->show();
        m_loaded->hide();
        break;
    case DetailFetchState::Kind::loaded: {
        // Relies on a loaded state carrying a record.
        const DetailRecord& record = *m_state.record;
        const QList<DetectionDetail> entries = dedupedByToken(record.details);
        m_caption->setText(captionText(record));
        // The record is passed even in the entities view, so the prompt is current when the user
        // switches back; its expanded panels persist.
        m_prompt->setRecord(record);
        const bool prompt = m_view == DetailView::prompt;
        if (!prompt && !entries.isEmpty() && !m_entities) {
            // Made the first time the entities are shown: most details are only ever read as text.
            m_entities = new EntitiesGrid(m_loaded);
            // Inserted before m_noEntities, keeping the column order header, prompt, entities,
            // no-entities label.
            m_column->insertWidget(m_column->indexOf(m_noEntities), m_entities);
        }
        if (m_entities) {
            // Once created, the grid gets the entries on every refresh, even while hidden.
            m_entities->setEntries(entries);
            m_entities->setVisible(!prompt && !entries.isEmpty());
        }
        // In the prompt view with both texts blank, nothing below the header is shown; in the
        // entities view with no entries, only m_noEntities is.
        m_prompt->setVisible(prompt && !m_prompt->isEmpty());
        m_noEntities->setVisible(!prompt && entries.isEmpty());
        m_message->hide();
        m_loaded->show();
        break;
    }
    }
    // Which children are visible changed, so the card's size hint must be recomputed.
    updateGeometry();
}

void RedactionTable::retranslate() {
    m_picker->setOptions(pickerOptions());
    // The selection is set again after the options are replaced, so the picker shows m_view under
    // its new labels.
    m_picker->setSelection(QVariant::fromValue(m_view));
    // This label's text is set only in the constructor, so it is translated again here; refresh
    // redoes the caption.
    m_noEntities->setText(fernholm::tr(QStringLiteral("No entities recorded")));
    refresh();
}

void RedactionTable::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    Card::changeEvent(event);
}

} // namespace fernholm

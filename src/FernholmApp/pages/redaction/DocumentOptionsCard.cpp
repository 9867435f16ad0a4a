/*
 * A card of two segmented controls that edit the document options of a RedactionDraft: how values
 * look in a redacted PDF, and whether barcodes and QR codes are covered or kept. A click only
 * writes the chosen value to the draft; sync, run on every change of the draft, reads the edited
 * options back, sets both selections and shows the codes note when showsCodesNote says so. The
 * draft must outlive the card.
 */
#include "FernholmApp/pages/redaction/DocumentOptionsCard.h"

#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/RedactionDraft.h"
#include "FernholmApp/pages/redaction/RedactionCardParts.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmKit/text/L10n.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fernholm {

namespace {

QVBoxLayout* optionColumn(QHBoxLayout* row) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // A stretch of 1 on each column makes the two halves share the card's width equally.
    row->addLayout(column, 1);
    return column;
}

} // namespace

DocumentOptionsCard::DocumentOptionsCard(RedactionDraft& draft, QWidget* parent)
    : Surface(Look{Theme::cardRadius, Theme::muted, std::nullopt, false}, parent), m_draft(draft) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(24, 22, 24, 22);
    row->setSpacing(24);
    body()->addLayout(row);

    QVBoxLayout* left = optionColumn(row);
    left->addWidget(cardTitle(fernholm::tr("How values look in a redacted PDF"),
                              fernholm::tr("What the AI sees where your text was.")));
    m_boxStyle = new SegmentedControl({{labelled, fernholm::tr("Labelled")}, {black, fernholm::tr("Black bars")}}, 32,
                                      13, Theme::tile);
    // The accessible name repeats the title, since the segments alone do not say what they choose.
    m_boxStyle->setAccessibleName(fernholm::tr("How values look in a redacted PDF"));
    left->addWidget(m_boxStyle, 0, Qt::AlignLeft);
    // The stretch keeps the control at the top when the other column is taller.
    left->addStretch(1);

    QVBoxLayout* right = optionColumn(row);
    right->addWidget(cardTitle(fernholm::tr("Barcodes and QR codes"),
                               fernholm::tr("Kept only when they can be read and hold nothing personal.")));
    m_codes = new SegmentedControl({{blank, fernholm::tr("Cover")}, {keep, fernholm::tr("Keep")}}, 32, 13, Theme::tile);
    m_codes->setAccessibleName(fernholm::tr("Barcodes and QR codes"));
    right->addWidget(m_codes, 0, Qt::AlignLeft);
    m_note = new TextLabel(
        fernholm::tr(
            "A code is kept only when it can be read and what it encodes has no personal data. Any other code (Aztec, DataMatrix, or one carrying a name or an account) is covered."),
        Fonts::sans(12), Theme::dim);
    right->addWidget(m_note);
    right->addStretch(1);

    connect(m_boxStyle, &SegmentedControl::activated, this,
            [this](const QVariant& value) { m_draft.setBoxStyle(value.toString()); });
    connect(m_codes, &SegmentedControl::activated, this,
            [this](const QVariant& value) { m_draft.setCodes(value.toString()); });
    // Connected before the first sync, so no change made to the draft after construction is
    // missed.
    connect(&m_draft, &RedactionDraft::changed, this, &DocumentOptionsCard::sync);
    sync();
}

void DocumentOptionsCard::sync() {
    // Reads the edited options, not the saved ones, so the controls show unsaved choices.
    const DocumentOptions& options = m_draft.edited().document;
    m_boxStyle->setSelection(options.boxStyle);
    m_codes->setSelection(options.codes);
    // Whether the note shows depends only on the current codes value, as judged by showsCodesNote.
    m_note->setVisible(showsCodesNote(options.codes));
}

} // namespace fernholm

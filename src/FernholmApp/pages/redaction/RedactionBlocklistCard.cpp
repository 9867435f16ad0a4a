/*
 * Edits the blocklist of the draft's working copy: a card of keyword and label rows, an entry row
 * for a phrase and a label with an Add button, a preview of the token the typed label yields, and
 * a count of the organisation's extra terms. Field edits run entryEdited; adding and removing go
 * through RedactionDraft. Each changed signal runs sync, which diffs the new entries against
 * m_shown to keep the rows of unchanged entries. resizeEvent moves the label field and button
 * under the phrase when the card is too narrow.
 */
#include "FernholmApp/pages/redaction/RedactionBlocklistCard.h"

#include "FernholmApp/components/controls/EntryField.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/RemoveButton.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/model/RedactionDraft.h"
#include "FernholmApp/pages/redaction/RedactionCardParts.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmKit/control/RedactionEdits.h"
#include "FernholmKit/presentation/ActivityText.h"
#include "FernholmKit/text/L10n.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace fernholm {

namespace {

// A label chip wider than this cuts its slug with "…".
constexpr int maxChipWidth = 160;

} // namespace

const std::array<ThemeColor, 12> RedactionBlocklistCard::palette = {
    Theme::fixed(0xD1495B), Theme::fixed(0x2E86AB), Theme::fixed(0x3A9D5D), Theme::fixed(0x9B5DE5),
    Theme::fixed(0xE07A1F), Theme::fixed(0x00A6A6), Theme::fixed(0xC9184A), Theme::fixed(0x6A7F2A),
    Theme::fixed(0x5465FF), Theme::fixed(0xB5651D), Theme::fixed(0xD65DB1), Theme::fixed(0x1B998B),
};

ThemeColor RedactionBlocklistCard::labelColor(qsizetype index) {
    const auto n = qsizetype(palette.size());
    // Wraps any index into the 12 colours, negatives included: 13 gives palette[1], and -1 gives
    // palette[11] since ((-1 % 12) + 12) % 12 is 11.
    return palette[size_t(((index % n) + n) % n)];
}

QString RedactionBlocklistCard::previewToken(const QString& label) {
    // Trimmed first, so spaces typed around the label do not reach the slug.
    return QLatin1Char('[') + slugifyLabel(label.trimmed()) + QLatin1String("_1]");
}

QString RedactionBlocklistCard::chipText(const QString& label) {
    return slugifyLabel(label).toUpper();
}

BlockRow::BlockRow(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RowDivider);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    m_keyword = new TextLabel(QString(), Fonts::sans(14), Theme::ink);
    m_keyword->setMaxLines(1);
    m_keyword->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_keyword, 1, Qt::AlignVCenter);
    // Empty texts and colour 0 hold until the first setEntry fills them.
    m_chip = new LabelChip(QString(), RedactionBlocklistCard::labelColor(0));
    m_chip->setMaximumWidth(maxChipWidth);
    row->addWidget(m_chip, 0, Qt::AlignVCenter);
    m_remove = new RemoveButton(QString());
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    column->addLayout(row);
}

void BlockRow::setEntry(const QString& keyword, const QString& label, int index) {
    // A row that only moved keeps its texts: only its colour follows the position.
    if (m_remove->value() != keyword || m_keyword->text() != keyword) {
        m_keyword->setText(keyword);
        m_keyword->setToolTip(keyword);
        m_remove->setValue(keyword);
    }
    // The chip's tooltip keeps the label as typed, so comparing against it tells whether the label
    // changed without slugging it again.
    if (m_chip->toolTip() != label) {
        m_chip->setText(RedactionBlocklistCard::chipText(label));
        m_chip->setToolTip(label);
    }
    // Called every time; setFill itself skips an unchanged colour and defers the repaint of a chip
    // clipped out of view.
    m_chip->setFill(RedactionBlocklistCard::labelColor(index));
}

RedactionBlocklistCard::RedactionBlocklistCard(RedactionDraft& draft, QWidget* parent)
    : Surface(Look{Theme::cardRadius, Theme::surface, Theme::cardEdge, true}, parent), m_draft(draft) {
    body()->setContentsMargins(20, 20, 20, 20);
    body()->setSpacing(14);
    body()->addWidget(cardTitle(fernholm::tr("Blocklist"), fernholm::tr("Keyword + label pairs, always redacted.")));

    m_rowBox = new QWidget;
    auto* rows = new QVBoxLayout(m_rowBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    body()->addWidget(m_rowBox);

    // The phrase, its label and the button on one line; in a narrow card the label and the
    // button wrap under the phrase, so that no field is squeezed past reading.
    auto* entry = new QVBoxLayout;
    entry->setSpacing(8);
    m_entryTop = new QHBoxLayout;
    m_entryTop->setSpacing(8);
    m_entryBottom = new QHBoxLayout;
    m_entryBottom->setSpacing(8);
    entry->addLayout(m_entryTop);
    entry->addLayout(m_entryBottom);
    m_keyword = new EntryField(fernholm::tr("Add a phrase…"));
    m_entryTop->addWidget(m_keyword, 1, Qt::AlignVCenter);
    m_label = new EntryField(fernholm::tr("Label"));
    m_label->setFixedWidth(labelWidth);
    m_add = new PrimaryButton(fernholm::tr("Add"), PrimaryButton::Style::smallSand);
    m_add->setArrow(false);
    body()->addLayout(entry);
    // Starts unwrapped; the first resizeEvent moves the label and Add under the phrase if the card
    // is narrower than one line needs.
    placeEntry(false);

    m_preview = new QWidget;
    auto* preview = new QHBoxLayout(m_preview);
    preview->setContentsMargins(0, 0, 0, 0);
    preview->setSpacing(6);
    preview->addWidget(new TextLabel(fernholm::tr("Token preview:"), Fonts::sans(12), Theme::faint), 0,
                       Qt::AlignVCenter);
    m_previewChip = new TokenChip(QString(), 11);
    preview->addWidget(m_previewChip, 0, Qt::AlignVCenter);
    preview->addStretch(1);
    body()->addWidget(m_preview);

    m_orgLine = new OrgLine;
    body()->addWidget(m_orgLine);
    body()->addStretch(1);

    for (EntryField* field : {m_keyword, m_label}) {
        connect(field, &QLineEdit::textChanged, this, &RedactionBlocklistCard::entryEdited);
        connect(field, &QLineEdit::returnPressed, this, &RedactionBlocklistCard::addBlock);
    }
    connect(m_add, &QAbstractButton::clicked, this, &RedactionBlocklistCard::addBlock);
    connect(&m_draft, &RedactionDraft::changed, this, &RedactionBlocklistCard::sync);
    // Run once by hand so Add starts disabled and the preview hidden, as no textChanged has fired
    // yet.
    entryEdited();
    sync();
}

void RedactionBlocklistCard::entryEdited() {
    m_add->setEnabled(canAddBlockEntry(m_keyword->text(), m_label->text()));
    const QString label = m_label->text().trimmed();
    // The chip keeps its last token while hidden. It is only set for a non-empty label, so it
    // never shows an empty token.
    if (!label.isEmpty()) {
        m_previewChip->setToken(previewToken(label));
    }
    m_preview->setVisible(!label.isEmpty());
}

void RedactionBlocklistCard::addBlock() {
    if (!m_draft.addBlockEntry(m_keyword->text(), m_label->text())) {
        return;
    }
    // Cleared only after the draft accepts the pair. The clears fire textChanged, so entryEdited
    // then disables Add and hides the preview.
    m_keyword->clear();
    m_label->clear();
}

void RedactionBlocklistCard::removeAt(int index) {
    m_draft.removeBlockEntry(index);
}

void RedactionBlocklistCard::sync() {
    const QList<BlocklistEntry>& entries = m_draft.edited().blocklist;
    auto* rows = static_cast<QVBoxLayout*>(m_rowBox->layout());
    // Rows stand for entries: the rows of the entries before and after the stretch an edit
    // changed stay as they are, so that removing an entry takes away its own row and renames
    // none of the others. Inside the stretch rows are reused in place, and the extra ones go or
    // new ones come.
    const qsizetype before = m_rows.size();
    const qsizetype after = entries.size();
    qsizetype head = 0;
    while (head < before && head < after && m_shown.at(head) == entries.at(head)) {
        ++head;
    }
    qsizetype tail = 0;
    // tail is bounded by what head left on both sides, so the two runs never overlap. For example,
    // with [A, A] becoming [A], head is 1 and tail is 0.
    while (tail < before - head && tail < after - head &&
           m_shown.at(before - 1 - tail) == entries.at(after - 1 - tail)) {
        ++tail;
    }
    // For example, m_shown [A, B, C, D, E] and entries [A, B, D, E] after removing C give head 2
    // and tail 2, so changedBefore is 1 and changedAfter is 0. C's row at position 2 is taken out,
    // none is added, and D and E keep their rows with new colours.
    const qsizetype changedBefore = before - head - tail;
    const qsizetype changedAfter = after - head - tail;
    bool hadFocus = false;
    for (qsizetype n = changedAfter; n < changedBefore; ++n) {
        // Always taken at the same index, since each removal shifts the next surplus row into that
        // place.
        BlockRow* row = m_rows.takeAt(head + changedAfter);
        // Records whether focus sat in any removed row, so it can be placed again after the
        // rebuild.
        hadFocus = hadFocus || row->isAncestorOf(QApplication::focusWidget());
        rows->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    for (qsizetype n = changedBefore; n < changedAfter; ++n) {
        auto* row = new BlockRow(m_rowBox);
        connect(row->removeButton(), &QAbstractButton::clicked, this,
                [this, row] { removeAt(int(m_rows.indexOf(row))); });
        rows->insertWidget(int(head + n), row);
        m_rows.insert(head + n, row);
    }
    // Rows from head on are updated, the tail included, because their indices and so their colours
    // may have shifted.
    for (qsizetype i = head; i < after; ++i) {
        m_rows[i]->setEntry(entries[i].keyword, entries[i].label, int(i));
    }
    m_shown = entries;
    m_rowBox->setVisible(!entries.isEmpty());
    if (hadFocus) {
        // Focus goes on to the entry that took the removed one's place, else the one before it,
        // else the entry field.
        const qsizetype next = std::min(head + changedAfter, m_rows.size() - 1);
        QWidget* target = next >= 0 ? static_cast<QWidget*>(m_rows.at(next)->removeButton()) : m_keyword;
        target->setFocus(Qt::OtherFocusReason);
    }

    const auto& policy = m_draft.edited().organisation;
    // Only the count of the organisation's terms shows here; the line hides when there are none.
    const qsizetype extra = policy ? policy->blocklist.size() : 0;
    if (extra > 0) {
        m_orgLine->setText(L10n::plural(extra, QStringLiteral("{n} more set by your organisation"),
                                        QStringLiteral("{n} more set by your organisation")));
    }
    m_orgLine->setVisible(extra > 0);
}

bool RedactionBlocklistCard::entryWraps() const {
    return m_entryWraps;
}

void RedactionBlocklistCard::placeEntry(bool wraps) {
    m_entryWraps = wraps;
    // Both widgets are taken out of both lines first, so neither ends up in two layouts; removing
    // a widget from a layout that lacks it does nothing.
    m_entryTop->removeWidget(m_label);
    m_entryTop->removeWidget(m_add);
    m_entryBottom->removeWidget(m_label);
    m_entryBottom->removeWidget(m_add);
    QHBoxLayout* line = wraps ? m_entryBottom : m_entryTop;
    if (wraps) {
        // Wrapped, the label drops its fixed 110 and fills the bottom line with stretch 1;
        // unwrapped, it goes back to that fixed width.
        m_label->setMinimumWidth(0);
        m_label->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
        m_label->setFixedWidth(labelWidth);
    }
    line->addWidget(m_label, wraps ? 1 : 0, Qt::AlignVCenter);
    line->addWidget(m_add, 0, Qt::AlignVCenter);
}

void RedactionBlocklistCard::resizeEvent(QResizeEvent* event) {
    Surface::resizeEvent(event);
    const QMargins margins = body()->contentsMargins();
    const int inner = width() - margins.left() - margins.right();
    // For example, with 20 px margins and an Add hint 60 wide, one line needs 150 + 8 + 110 + 8 +
    // 60 = 336, so a card under 376 wide wraps. placeEntry runs only when the wrap state flips.
    const int oneLine = comfortablePhrase + 8 + labelWidth + 8 + m_add->sizeHint().width();
    if ((inner < oneLine) != m_entryWraps) {
        placeEntry(inner < oneLine);
    }
}

} // namespace fernholm

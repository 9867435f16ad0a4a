/*
 * Builds the prompt workbench page once and then keeps it in step with a WorkbenchSession. The
 * constructor assembles the header status, the prompt and result cards, the chip row and the reply
 * card, then connects the session's change signals to show* methods that read the session and
 * update the existing widgets in place. User edits go out through textEdited to setPromptText and
 * setReplyText. Clicks on pills, chips and segments call restoreInPrompt, hideInPrompt or
 * resetPromptChoices, and the session's signals bring the new state back. The page's own state is
 * the selection candidate, m_foundValues (written by showResult and read by showPromptState) and
 * the copy tag, which a timer clears.
 */
#include "FernholmApp/pages/workbench/TestScreen.h"

#include "FernholmApp/components/activity/AnonymizedTextView.h"
#include "FernholmApp/components/controls/PillButtonStyle.h"
#include "FernholmApp/components/controls/PlainTextEditor.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/ScrollBar.h"
#include "FernholmApp/components/controls/Spinner.h"
#include "FernholmApp/components/layout/Card.h"
#include "FernholmApp/components/layout/CardPairLayout.h"
#include "FernholmApp/components/layout/LayoutHelpers.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/Clipboard.h"
#include "FernholmApp/model/WorkbenchSession.h"
#include "FernholmApp/pages/workbench/CardHeaderLayout.h"
#include "FernholmApp/pages/workbench/WorkbenchChipRow.h"
#include "FernholmApp/pages/workbench/WorkbenchPill.h"
#include "FernholmApp/theme/Fonts.h"
#include "FernholmApp/theme/TextPainting.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace fernholm {

namespace {

// Horizontal gap between the prompt card and the result card in their CardPairLayout.
constexpr int cardGap = 16;
constexpr int promptEditorMinimum = 230;
constexpr int resultTextMinimum = 200;
constexpr int replyEditorMinimum = 80;
constexpr int replyEditorMaximum = 220;
// The restored reply view keeps this fixed height and scrolls past it, so the reply card does not
// grow with a long reply.
constexpr int restoredTextHeight = 150;
// Subtracted from horizontal margins so the text inside an AnonymizedTextView starts at the
// intended offset, e.g. margin 20 - inset puts the text 20 from the card edge.
constexpr int textViewInset = AnonymizedTextView::textInset;

// A card's caption: the text in capitals, sans 12/600, tracked.
TextLabel* cardLabel(const QString& text, const ThemeColor& color) {
    // Upper-cased before it is passed to the label, so the translated source string stays in
    // normal case.
    auto* label = new TextLabel(text.toUpper(), Fonts::tracked(Fonts::sans(12, 600), 0.72), color);
    label->setHeading(true);
    return label;
}

// `content` inset by the margins, in a widget of its own.
QWidget* padded(QWidget* content, int left, int top, int right, int bottom) {
    // Adding `content` to the box's layout puts it inside `box`, so callers show or hide the box
    // to toggle both the content and its margins.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(content);
    return box;
}

} // namespace

TestScreen::TestScreen(WorkbenchSession& workbench, std::shared_ptr<Clipboard> clipboard, QWidget* parent)
    : QWidget(parent), m_workbench(workbench), m_clipboard(clipboard ? std::move(clipboard) : Clipboard::system()) {
    m_page = new Page(Theme::sectionGap);
    column(this, 0)->addWidget(m_page);

    m_header = new PageHeader(
        fernholm::tr("Prompts"),
        fernholm::tr("Check a prompt before you paste it anywhere — even into a chat Tarvine does not cover."),
        buildStatus());
    m_page->addWidget(m_header);
    // The build calls must run before the connects below, because those connects read
    // m_promptEditor, m_copyPill and the other pointers these calls assign.
    m_page->addWidget(buildCards());
    m_page->addWidget(buildChipsRow());
    m_replyCard = buildReplyCard();
    m_page->addWidget(m_replyCard);

    // Only editor edits flow to the session; the show* methods write the editor under a
    // QSignalBlocker, so a text set from the session is not sent back to it.
    connect(m_promptEditor, &PlainTextEditor::textEdited, &m_workbench, &WorkbenchSession::setPromptText);
    connect(m_replyEditor, &PlainTextEditor::textEdited, &m_workbench, &WorkbenchSession::setReplyText);

    // A keystroke changes the prompt, not its result: the result's runs and chips are made again
    // only for a new result or new choices.
    connect(&m_workbench, &WorkbenchSession::promptTextChanged, this, [this] {
        showPromptText();
        showPromptState();
    });
    // Both signals change what the segments and chips look like. showResult runs first because
    // showPromptState reads the m_foundValues it computes.
    for (const auto signal : {&WorkbenchSession::scanResultChanged, &WorkbenchSession::promptChoicesChanged}) {
        connect(&m_workbench, signal, this, [this] {
            showResult();
            showPromptState();
        });
    }
    // An error or a change in scanning affects only the header, the error row and the copy
    // controls.
    for (const auto signal : {&WorkbenchSession::scanErrorChanged, &WorkbenchSession::scanningChanged}) {
        connect(&m_workbench, signal, this, &TestScreen::showPromptState);
    }
    // Every reply-side change re-reads the whole reply side; showReply is cheap enough to run on
    // each one.
    for (const auto signal : {&WorkbenchSession::replyTextChanged, &WorkbenchSession::replyResultChanged,
                              &WorkbenchSession::replyErrorChanged}) {
        connect(&m_workbench, signal, this, &TestScreen::showReply);
    }

    // The copy pill is hidden without a result, but the lambda still checks before dereferencing.
    connect(m_copyPill, &QAbstractButton::clicked, this, [this] {
        if (const auto& result = m_workbench.scanResult()) {
            copy(result->afterText, promptTag);
        }
    });
    connect(m_resetPill, &QAbstractButton::clicked, &m_workbench, &WorkbenchSession::resetPromptChoices);
    connect(m_selectionPill, &QAbstractButton::clicked, this, &TestScreen::hideSelection);
    connect(m_copyReply, &QAbstractButton::clicked, this, [this] {
        if (const auto& result = m_workbench.replyResult()) {
            copy(result->text, replyTag);
        }
    });

    // No signal has fired yet, so the first fill of both sides is done by hand.
    showPrompt();
    showReply();
}

TestScreen::~TestScreen() = default;

// --- Building ---

QWidget* TestScreen::buildStatus() {
    auto* status = new QWidget;
    auto* row = new QHBoxLayout(status);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_spinner = new Spinner(Spinner::Size::small, Theme::faint);
    m_spinner->setAccessibleName(fernholm::tr("Checking…"));
    m_latency = new TextLabel(QString(), Fonts::sans(13, 400), Theme::faint);
    m_latency->setMaxLines(1);
    // Both items are bottom-aligned, so the spinner and the latency text sit on the same bottom
    // line in the page header.
    row->addWidget(m_spinner, 0, Qt::AlignBottom);
    row->addWidget(m_latency, 0, Qt::AlignBottom);
    return status;
}

QWidget* TestScreen::buildCards() {
    m_cardsRow = new QWidget;
    // The layout is given m_cardsRow as its parent, so it becomes that widget's layout and places
    // the two cards side by side.
    auto* pair = new CardPairLayout(cardGap, m_cardsRow);
    m_promptCard = buildPromptCard();
    m_anonymizedCard = buildResultCard();
    pair->addWidget(m_promptCard);
    pair->addWidget(m_anonymizedCard);
    return m_cardsRow;
}

Surface* TestScreen::buildPromptCard() {
    Surface* card = cardSurface(Theme::cardRadius, Theme::surface);

    auto* header = new QWidget;
    // Its caption sits level with the result card's, whose line is 30 high below 14.
    auto* headerRow = new CardHeaderLayout(8, 26, header);
    // The top margins and row heights put the captions' centres level: 16 + 26/2 = 29 here and 14
    // + 30/2 = 29 on the result card.
    headerRow->setContentsMargins(20, 16, 20, 0);
    headerRow->setLeading(cardLabel(fernholm::tr("Your prompt"), Theme::faint));
    m_foundCount = new TextLabel(QString(), Fonts::sans(12, 400), Theme::faint);
    m_foundCount->setMaxLines(1);
    // As a trailing item, the count wraps under the caption when the card is too narrow for one
    // line.
    headerRow->addTrailing(m_foundCount);

    m_promptEditor = new PlainTextEditor(Fonts::sans(15, 400), fernholm::tr("Paste or write what you want to ask…"));
    m_promptEditor->setMinimumHeight(promptEditorMinimum);
    m_promptEditor->setAccessibleName(fernholm::tr("Your prompt"));

    m_scanError = new TextLabel(QString(), Fonts::sans(12, 400), Theme::red);
    // showPromptState toggles this padded row rather than the label, so the 14-pixel bottom margin
    // disappears together with the error.
    m_scanErrorRow = padded(m_scanError, 20, 0, 20, 14);

    card->body()->addWidget(header);
    // Stretch 1 gives the editor any extra height in the card.
    card->body()->addWidget(padded(m_promptEditor, 15, 12, 15, 16), 1);
    card->body()->addWidget(m_scanErrorRow);
    return card;
}

Card* TestScreen::buildResultCard() {
    auto* card = new Card(CardStyle::feature, 0);

    auto* header = new QWidget;
    auto* headerRow = new CardHeaderLayout(8, 30, header);
    headerRow->setContentsMargins(20, 14, 20, 0);
    headerRow->setLeading(cardLabel(fernholm::tr("What the AI will see"), Theme::onFeatureDim));
    m_resetPill = new WorkbenchPill(WorkbenchPill::Look::dark, QStringLiteral("arrow.uturn.backward"),
                                    fernholm::tr("Reset changes"));
    // The title is left empty here; showCopyControls sets it from the copy state.
    m_copyPill = new WorkbenchPill(WorkbenchPill::Look::dark, QStringLiteral("doc.on.doc"), QString());
    // Trailing items are placed in insertion order, so the reset pill comes before the copy pill.
    headerRow->addTrailing(m_resetPill);
    headerRow->addTrailing(m_copyPill);

    m_resultText = new AnonymizedTextView(Fonts::sans(15, 400), /*dark=*/true);
    m_resultText->setInteractive(true);
    m_resultText->setFitsContent(false);
    m_resultText->setMaxLines(std::nullopt);
    m_resultText->setVerticalScrollBar(new ScrollBar(Qt::Vertical));
    m_resultText->setMinimumHeight(resultTextMinimum);
    m_resultText->setAccessibleName(fernholm::tr("What the AI will see"));
    // The tooltip is built at hover time from the session's current result and choices. Without a
    // result, it uses an empty type-name map.
    m_resultText->setTooltip([this](const AnonymizedSegment& segment) {
        const auto& result = m_workbench.scanResult();
        return tooltip(segment,
                       result ? result->typeNames.value_or(QMap<QString, QString>()) : QMap<QString, QString>(),
                       m_workbench.promptChoices());
    });
    // The view reports activations of its segments; activate maps each segment kind to a session
    // action.
    m_resultText->setOnActivate([this](const AnonymizedSegment& segment) { activate(segment); });
    m_resultText->setOnSelection([this](const std::optional<QString>& candidate) {
        // A report that arrives after the text went away says nothing about what is shown.
        m_promptSelection = m_workbench.scanResult() ? candidate : std::nullopt;
        showSelection();
    });
    // Hiding from the text view goes straight to the session; the session's change signal then
    // refreshes the view.
    m_resultText->setOnHide([this](const QString& value) { m_workbench.hideInPrompt(value); });
    // The text starts under the card's caption.
    m_resultArea = padded(m_resultText, 20 - textViewInset, 10, 20 - textViewInset, 0);

    m_emptyResult = new TextLabel(fernholm::tr("The anonymized prompt appears here as you type."), Fonts::sans(14, 400),
                                  Theme::onFeatureDim);
    m_emptyResult->setAlignment(Qt::AlignHCenter);
    // Uses the same minimum height as the result text, so the card keeps a comparable size while
    // only the placeholder message shows.
    m_emptyArea = new QWidget;
    m_emptyArea->setMinimumHeight(resultTextMinimum);
    auto* empty = new QVBoxLayout(m_emptyArea);
    empty->setContentsMargins(24, 0, 24, 0);
    // Equal stretches above and below centre the message vertically in the free space.
    empty->addStretch(1);
    empty->addWidget(m_emptyResult);
    empty->addStretch(1);

    auto* footer = new QWidget;
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(20, 8, 20, 16);
    footerRow->setSpacing(8);
    // The title is filled in by showSelection with the selected value.
    m_selectionPill = new WorkbenchPill(WorkbenchPill::Look::selection, QStringLiteral("eye.slash"), QString());
    m_hint =
        new TextLabel(fernholm::tr("Click a placeholder to show that value to the AI · select any text to hide it"),
                      Fonts::sans(12, 400), Theme::featureHint);
    footerRow->addWidget(m_selectionPill);
    // The selection pill and the hint take turns: showSelection shows exactly one of them.
    footerRow->addWidget(m_hint, 1);
    footerRow->addStretch(0);

    card->body()->addWidget(header);
    card->body()->addWidget(m_resultArea, 1);
    // Both areas stretch, but showPromptState keeps only one of them visible at a time.
    card->body()->addWidget(m_emptyArea, 1);
    card->body()->addWidget(footer);
    return card;
}

QWidget* TestScreen::buildChipsRow() {
    m_chipsRow = new WorkbenchChipRow;
    // A chip that is still a placeholder reveals its value; a chip whose value is shown hides it
    // again.
    connect(m_chipsRow, &WorkbenchChipRow::chipClicked, this, [this](const WorkbenchItem& item) {
        if (item.token) {
            m_workbench.restoreInPrompt(item.value);
        } else {
            m_workbench.hideInPrompt(item.value);
        }
    });
    return m_chipsRow;
}

Surface* TestScreen::buildReplyCard() {
    Surface* card = sandSurface(Theme::cardRadius);
    card->body()->setContentsMargins(22, 20, 22, 20);
    card->body()->setSpacing(12);

    // The title's first line and the copy button's title share a baseline.
    const QFont titleFont = Fonts::sans(15, 600);
    const QFont buttonFont = PillButtonStyle::font(PrimaryButton::Style::primary);
    const qreal buttonHeight = PillButtonStyle::look(PrimaryButton::Style::primary).height;
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF buttonMetrics(buttonFont);
    // The title's baseline is its ascent from the top of the label.
    const int titleBaseline = int(std::lround(titleMetrics.ascent()));
    // The button text is centred vertically in the pill, so its baseline is half the spare height
    // plus the ascent. For example, height 36, text height 17 and ascent 14 give 9.5 + 14 = 23.5,
    // which rounds to 24.
    const int buttonBaseline = int(std::lround((buttonHeight - buttonMetrics.height()) / 2 + buttonMetrics.ascent()));

    m_replyTexts = new QWidget;
    auto* texts = column(m_replyTexts, 3);
    // Only one of the two top margins can be positive. With baselines 24 (button) and 14 (title),
    // the texts move down by 10 and the button by 0.
    texts->setContentsMargins(0, std::max(0, buttonBaseline - titleBaseline), 0, 0);
    auto* title = new TextLabel(fernholm::tr("Restore the reply"), titleFont, Theme::ink);
    title->setHeading(true);
    texts->addWidget(title);
    texts->addWidget(new TextLabel(
        fernholm::tr("Paste the AI's answer: the hidden values come back in it, only here on your computer."),
        Fonts::sans(13, 400), Theme::dim));

    m_copyReply = new PrimaryButton(QString(), PrimaryButton::Style::primary);
    m_copyReply->setArrow(false);
    auto* buttonBox = new QWidget;
    auto* buttonColumn = column(buttonBox, 0);
    buttonColumn->setContentsMargins(0, std::max(0, titleBaseline - buttonBaseline), 0, 0);
    buttonColumn->addWidget(m_copyReply);
    // The stretch below keeps the button at the top of its column when the texts wrap taller.
    buttonColumn->addStretch(1);

    auto* header = new QWidget;
    m_replyHeader = new QHBoxLayout(header);
    m_replyHeader->setContentsMargins(0, 0, 0, 0);
    m_replyHeader->setSpacing(16);
    m_replyHeader->addWidget(m_replyTexts, 1);
    m_replyHeader->addWidget(buttonBox, 0);

    m_replyEditor = new PlainTextEditor(Fonts::sans(14, 400), fernholm::tr("Paste the reply with [tokens] in it…"));
    m_replyEditor->setMinimumHeight(replyEditorMinimum);
    m_replyEditor->setMaximumHeight(replyEditorMaximum);
    // The editor grows with its content, but only between the 80 and 220 limits set above.
    m_replyEditor->setFitsContent(true);
    m_replyEditor->setAccessibleName(fernholm::tr("Restore the reply"));
    Surface* editorBox = new Surface(Surface::Look{Theme::bannerRadius, Theme::surface, std::nullopt, false});
    editorBox->body()->setContentsMargins(12, 10, 12, 10);
    editorBox->body()->addWidget(m_replyEditor);

    m_replyError = new TextLabel(QString(), Fonts::sans(12, 400), Theme::red);

    m_restoredText = new AnonymizedTextView(Fonts::sans(14, 400), /*dark=*/false);
    m_restoredText->setInteractive(false);
    m_restoredText->setFitsContent(false);
    m_restoredText->setMaxLines(std::nullopt);
    m_restoredText->setVerticalScrollBar(new ScrollBar(Qt::Vertical));
    m_restoredText->setFixedHeight(restoredTextHeight);
    m_restoredBox = new Surface(Surface::Look{Theme::bannerRadius, Theme::surface, std::nullopt, false});
    // Its text starts where the reply editor's does.
    m_restoredBox->body()->setContentsMargins(12 + PlainTextEditor::textInset - textViewInset, 10,
                                              12 + PlainTextEditor::textInset - textViewInset, 10);
    // The view is given a fixed height above, so longer restored text scrolls inside this box.
    m_restoredBox->body()->addWidget(m_restoredText);

    m_restoredCount = new TextLabel(QString(), Fonts::sans(12, 400), Theme::dim);

    card->body()->addWidget(header);
    card->body()->addWidget(editorBox);
    card->body()->addWidget(m_replyError);
    card->body()->addWidget(m_restoredBox);
    card->body()->addWidget(m_restoredCount);
    return card;
}

// --- Showing the session ---

void TestScreen::showPrompt() {
    showPromptText();
    showResult();
    showPromptState();
}

void TestScreen::showPromptText() {
    // The editor is rewritten only when its text differs from the session's, such as after a reset
    // from outside. The user's own keystroke echoing back through promptTextChanged leaves the
    // editor untouched.
    if (m_promptEditor->text() != m_workbench.promptText()) {
        const QSignalBlocker quiet(m_promptEditor);
        m_promptEditor->setText(m_workbench.promptText());
    }
}

void TestScreen::showResult() {
    const std::optional<ScanResult>& result = m_workbench.scanResult();
    const WorkbenchChoices& choices = m_workbench.promptChoices();
    QList<AnonymizedSegment> segments;
    QList<WorkbenchItem> items;
    if (result) {
        // Segments are derived from the anonymized text, the scan details and the values the user
        // chose to keep. Items are derived from those segments.
        segments = Workbench::segments(result->afterText, result->details, choices.kept);
        items = Workbench::items(segments, choices.kept, result->typeNames.value_or(QMap<QString, QString>()));
    }
    // Counts only the items still shown as placeholders. showPromptState uses this value for the
    // "values found" label.
    m_foundValues = std::count_if(items.begin(), items.end(), [](const WorkbenchItem& item) { return item.token; });

    // The text view keeps its segments while hidden: a blank prompt removes the result, and with
    // it whatever was selected.
    m_resultText->setSegments(segments);
    // When no result is left, any earlier selection refers to text that is gone, so the candidate
    // is dropped.
    if (!result) {
        m_promptSelection.reset();
    }
    showChips(items);
}

void TestScreen::showPromptState() {
    const std::optional<ScanResult>& result = m_workbench.scanResult();
    const WorkbenchChoices& choices = m_workbench.promptChoices();

    // Header: a check under way, else how long the shown one took.
    const std::optional<QString> latency = result ? latencyText(result->latencyMs) : std::nullopt;
    // While a check runs, the spinner replaces the latency, even when an older result is still
    // shown.
    m_spinner->setVisible(m_workbench.scanning());
    m_latency->setText(latency.value_or(QString()));
    m_latency->setVisible(!m_workbench.scanning() && latency.has_value());

    // Prompt card.
    m_foundCount->setText(
        L10n::plural(m_foundValues, QStringLiteral("{n} value found"), QStringLiteral("{n} values found")));
    // The count is shown only with a result; with no result it is hidden rather than reading "0
    // values found".
    m_foundCount->setVisible(result.has_value());
    m_scanError->setText(m_workbench.scanError().value_or(QString()));
    m_scanErrorRow->setVisible(m_workbench.scanError().has_value());

    // Result card.
    m_resultArea->setVisible(result.has_value());
    m_emptyArea->setVisible(!result);
    // The reset pill keeps its place while the anonymized text is empty, but shows nothing there
    // and takes no click (a hidden widget gets no mouse events).
    const bool offerReset = result && !choices.isEmpty();
    QSizePolicy resetPolicy = m_resetPill->sizePolicy();
    resetPolicy.setRetainSizeWhenHidden(offerReset);
    m_resetPill->setSizePolicy(resetPolicy);
    // `result` is dereferenced only when offerReset holds, and offerReset already requires a
    // result.
    m_resetPill->setVisible(offerReset && !result->afterText.isEmpty());

    // Copy titles depend on the scan error and on whether the result is current. The selection
    // pill depends on m_promptSelection, which showResult may have cleared.
    showCopyControls();
    showSelection();
}

void TestScreen::showReply() {
    if (m_replyEditor->text() != m_workbench.replyText()) {
        const QSignalBlocker quiet(m_replyEditor);
        m_replyEditor->setText(m_workbench.replyText());
    }

    m_replyError->setText(m_workbench.replyError().value_or(QString()));
    m_replyError->setVisible(m_workbench.replyError().has_value());

    const std::optional<RestoreResult>& result = m_workbench.replyResult();
    if (result) {
        // restoredSegments returns the segments to show and how many values were put back.
        const auto [segments, count] = Workbench::restoredSegments(*result);
        m_restoredText->setSegments(segments);
        m_restoredCount->setText(
            count > 0 ? L10n::plural(count, QStringLiteral("{n} value put back"), QStringLiteral("{n} values put back"))
                      : fernholm::tr("No tokens from your prompt were found in this reply."));
    } else {
        m_restoredText->setSegments({});
        m_restoredCount->setText(QString());
    }
    m_restoredBox->setVisible(result.has_value());
    m_restoredCount->setVisible(result.has_value());
    showCopyControls();
}

void TestScreen::showCopyControls() {
    const bool hasResult = m_workbench.scanResult().has_value();
    // While the result lags behind the typed text, the copy pill is disabled so a stale
    // anonymization cannot be copied.
    const bool current = m_workbench.promptResultIsCurrent();
    // With a scan error, the title reads "Copy anonymized", yet the pill stays disabled whenever
    // the result is not current.
    m_copyPill->setTitle(copyTitle(m_copied, m_workbench.scanError().has_value(), current));
    m_copyPill->setEnabled(current);
    m_copyPill->setVisible(hasResult);

    m_copyReply->setTitle(m_copied == replyTag ? fernholm::tr("Copied ✓") : fernholm::tr("Copy restored reply"));
    m_copyReply->setVisible(m_workbench.replyResult().has_value());
}

void TestScreen::showSelection() {
    if (m_promptSelection) {
        // The title is updated only when there is a candidate; otherwise the pill is hidden and
        // its old title is not seen.
        m_selectionPill->setTitle(fernholm::tr("Hide “{value}”", {{"value", *m_promptSelection}}));
    }
    m_selectionPill->setVisible(m_promptSelection.has_value());
    m_hint->setVisible(!m_promptSelection);
}

void TestScreen::showChips(const QList<WorkbenchItem>& items) {
    // One chip per item id, in order. The items are one per token already; two shown values may
    // still be one value spelled in two ways.
    const WorkbenchChoices& choices = m_workbench.promptChoices();
    QList<WorkbenchChip> chips;
    chips.reserve(items.size());
    QSet<QString> shown;
    // Placeholder items are always appended; shown values are deduplicated by id. For example,
    // "Ann" and "ann" with one id yield one chip.
    for (const WorkbenchItem& item : items) {
        if (!item.token) {
            const QString id = item.id();
            if (shown.contains(id)) {
                continue;
            }
            shown.insert(id);
        }
        // Each chip also carries whether the user hid its value, which affects how the chip is
        // drawn.
        chips.append(WorkbenchChip(item, Workbench::isHiddenByUser(choices, item.value)));
    }
    m_chipsRow->setChips(chips);
    // The row disappears with no chips, so the page does not show an empty band.
    m_chipsRow->setVisible(!chips.isEmpty());
}

QList<WorkbenchChip> TestScreen::chips() const {
    // Only chips already placed by the row are returned; the rest are still waiting for later
    // event-loop turns.
    return m_chipsRow->chips().mid(0, m_chipsRow->placedCount());
}

// --- Actions ---

void TestScreen::activate(const AnonymizedSegment& segment) {
    switch (segment.kind) {
    case AnonymizedSegment::Kind::token:
        // A placeholder is looked up by its original value; a restored segment's visible text is
        // the value to hide.
        m_workbench.restoreInPrompt(segment.value);
        break;
    case AnonymizedSegment::Kind::restored:
        m_workbench.hideInPrompt(segment.text);
        break;
    case AnonymizedSegment::Kind::plain:
        break;
    }
}

void TestScreen::hideSelection() {
    if (!m_promptSelection) {
        return;
    }
    const QString value = *m_promptSelection;
    m_workbench.hideInPrompt(value);
    // The candidate is dropped right away rather than waiting for the view's next selection
    // report, so the pill vanishes after one click.
    m_promptSelection.reset();
    showSelection();
}

void TestScreen::copy(const QString& text, const QString& tag) {
    m_clipboard->copyPlainText(text);
    // Setting the tag before showCopyControls makes the control of `tag` read "Copied ✓"
    // immediately.
    m_copied = tag;
    showCopyControls();
    // The timer's context is `this`, so no callback runs after the page is destroyed. The tag is
    // captured per copy. For example, a prompt copy at 0 ms and a reply copy at 1000 ms: the 1500
    // ms wait sees "reply" and leaves it, and the 2500 ms wait clears it.
    QTimer::singleShot(m_copyFeedback, this, [this, tag] {
        if (m_copied == tag) {
            m_copied.reset();
            showCopyControls();
        }
    });
}

// --- Texts ---

QString TestScreen::copyTitle(const std::optional<QString>& copied, bool hasScanError, bool resultIsCurrent) {
    // An empty `copied` never equals the tag, so with no copy the later cases decide the title.
    if (copied == promptTag) {
        return fernholm::tr("Copied ✓");
    }
    if (hasScanError || resultIsCurrent) {
        return fernholm::tr("Copy anonymized");
    }
    return fernholm::tr("Updating…");
}

std::optional<QString> TestScreen::tooltip(const AnonymizedSegment& segment, const QMap<QString, QString>& typeNames,
                                           const WorkbenchChoices& choices) {
    switch (segment.kind) {
    case AnonymizedSegment::Kind::plain:
        return std::nullopt;
    case AnonymizedSegment::Kind::restored:
        return fernholm::tr("Shown to the AI — click to hide it again");
    case AnonymizedSegment::Kind::token:
        break;
    }
    QString name;
    // The label's name comes first from the user's own hiding, then from the result's display name
    // for the type, and last from the raw type string.
    if (Workbench::isHiddenByUser(choices, segment.value)) {
        name = fernholm::tr("hidden by you");
    } else if (const auto display = typeNames.constFind(segment.type); display != typeNames.constEnd()) {
        name = L10n::typeName(*display);
    } else {
        name = segment.type;
    }
    return fernholm::tr("{value} · {name} — click to show it", {{"value", segment.value}, {"name", name}});
}

std::optional<QString> TestScreen::latencyText(std::optional<double> latencyMs) {
    // A missing value, NaN or an infinity gives no text.
    if (!latencyMs || !std::isfinite(*latencyMs)) {
        return std::nullopt;
    }
    const double rounded = std::round(*latencyMs); // halves away from zero
    // Values beyond int's range, such as 3e9 ms, return nothing, which keeps the int conversion
    // below within range.
    if (rounded < double(INT_MIN) || rounded > double(INT_MAX)) {
        return std::nullopt;
    }
    return fernholm::tr("Checked on this computer in {ms} ms", {{"ms", int(rounded)}});
}

} // namespace fernholm

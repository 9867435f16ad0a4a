// The lower half of the redaction rules page: the allowlist and blocklist cards, the
// organisation's policy and the document options, on a draft of the rules of their own. Every
// edit must land in the draft's working copy, one change at a time, and leave typed text alone.
#include "FernholmApp/components/controls/EntryField.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/RemoveButton.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/layout/RowDivider.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/redaction/DocumentOptionsCard.h"
#include "FernholmApp/pages/redaction/OrganisationSection.h"
#include "FernholmApp/pages/redaction/RedactionAllowlistCard.h"
#include "FernholmApp/pages/redaction/RedactionBlocklistCard.h"
#include "FernholmApp/pages/redaction/RedactionCardParts.h"
#include "FernholmApp/pages/redaction/RedactionLists.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/RedactionDraftAccess.h"
#include "app/support/StandInCheckout.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/BuildTree.h"
#include "support/LoopbackPort.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

using namespace fernholm;
using namespace fernholm::test;
using namespace std::chrono_literals;

// Registering both types with the meta-type system lets them serve as QTest data columns, since
// addColumn and QFETCH only accept types that QMetaType knows.
Q_DECLARE_METATYPE(fernholm::OrganisationPolicy)
Q_DECLARE_METATYPE(std::optional<fernholm::OrganisationPolicy>)

namespace {

// Builds a blocklist entry with the keyword first and the label second, the same order the
// assertions later compare against.
BlocklistEntry entry(const QString& keyword, const QString& label) {
    return BlocklistEntry{keyword, label};
}

// The version is always 3, and the required types are just numbered names: policy(2, ...) yields
// TYPE_0 and TYPE_1. Only their count matters to the caption and section checks.
OrganisationPolicy policy(int types, const QStringList& allow, const QList<BlocklistEntry>& block) {
    OrganisationPolicy p;
    p.version = 3;
    for (int i = 0; i < types; ++i) {
        p.requiredTypes << QStringLiteral("TYPE_%1").arg(i);
    }
    p.allowlist = allow;
    p.blocklist = block;
    return p;
}

// A draft of the rules, both copies set to `page`, and the lower half of the page on it in a
// window of its own.
struct Lists {
    // Setting the edited and saved copies to the same page makes the draft start with no changes,
    // so every later change signal or hasChanges result comes from the test's own edits. If
    // heightForWidth reports a non-positive height, the window falls back to 700 pixels.
    explicit Lists(const RedactionPage& page = {}) {
        test::RedactionDraftAccess::setEdited(draft, page);
        test::RedactionDraftAccess::setSaved(draft, page);
        view = std::make_unique<RedactionLists>(draft);
        view->resize(900, view->heightForWidth(900) > 0 ? view->heightForWidth(900) : 700);
    }
    // Visibility, focus and geometry checks only mean something once the window is exposed, so
    // every test calls this before it inspects widgets.
    void show() {
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    // Dereferences the card pointer owned by the view, so the reference stays valid only as long
    // as `view` does.
    RedactionAllowlistCard& allow() const { return *view->allowlistCard(); }
    RedactionBlocklistCard& block() const { return *view->blocklistCard(); }
    // Reads the edited copy, which is where edits land. The saved copy is reached through
    // draft.saved().
    const RedactionPage& page() const { return draft.edited(); }

    // Declared before `view`, so it is destroyed after it: members are destroyed in reverse order,
    // and the view never outlives the draft it was given.
    RedactionDraft draft;
    // Held by pointer so that the constructor can create the view only after both copies of the
    // draft have been set.
    std::unique_ptr<RedactionLists> view;
};

// Collects the values the chips show, in the order chips() returns them. The tests treat this
// order as display order and compare it with the model's list.
QStringList chipValues(const RedactionAllowlistCard& card) {
    QStringList values;
    for (const AllowChip* chip : card.chips()) {
        values << chip->value();
    }
    return values;
}

// Reads the keyword text each row displays rather than the model's entry, so a mismatch between
// the row and the model shows up in the comparison.
QStringList rowKeywords(const RedactionBlocklistCard& card) {
    QStringList keywords;
    for (const BlockRow* row : card.rows()) {
        keywords << row->keyword()->text();
    }
    return keywords;
}

// Real launches, possibly under a sanitizer on a busy machine.
constexpr int patienceMs = 30'000;

// The stand-in's catalogue with an organisation's policy added to it, written into `folder`.
QString catalogueWithPolicy(const QTemporaryDir& folder) {
    // The relative data path is resolved against the source tree. An empty return tells the caller
    // that the catalogue could not be read.
    QFile source(fernholm::test::inSource(FERNHOLM_TEST_DATA "/redaction/catalogue.json"));
    if (!source.open(QIODevice::ReadOnly)) {
        return {};
    }
    // If the file is not a JSON object, object() returns an empty object, and the written
    // catalogue would then hold only the organisation key.
    QJsonObject catalogue = QJsonDocument::fromJson(source.readAll()).object();
    // insert replaces any organisation key already present. This policy has three required types,
    // one kept value and one term; those counts are what produce the caption "3 types always
    // redacted, 1 term, 1 value kept" later on.
    catalogue.insert(QStringLiteral("organisation"),
                     QJsonObject{{"version", 4},
                                 {"required_types", QJsonArray{"PERSON", "EMAIL", "IBAN"}},
                                 {"allowlist", QJsonArray{"Contoso"}},
                                 {"blocklist", QJsonArray{QJsonObject{{"keyword", "Orion"}, {"label", "Client"}}}}});
    // The file lives inside the temporary folder and is deleted along with it, so the folder must
    // outlive the gateway run that reads it.
    const QString path = folder.filePath(QStringLiteral("catalogue.json"));
    QFile out(path);
    // QFile::write returns -1 on failure. Either a failed open or a failed write yields an empty
    // path, which the caller checks.
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(catalogue).toJson()) < 0) {
        return {};
    }
    return path;
}

// The bodies the model's gateway received on `path` with `method`, oldest first.
QList<QJsonObject> bodiesSent(const AppModel& model, const QString& method, const QString& path) {
    // Each log entry records the method, path and body. The body is stored as a string, so it is
    // parsed again here; a body that is not a JSON object comes back as an empty object.
    QList<QJsonObject> bodies;
    for (const QJsonValue& entry : gatewayLog(model)) {
        const QJsonObject request = entry.toObject();
        if (request.value("method").toString() == method && request.value("path").toString() == path) {
            bodies << QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
        }
    }
    return bodies;
}

// Clicks at the centre of the widget. This matters for the remove buttons, which only react inside
// their circle; see removeTargetIsTheCircle.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// Each private slot is a test, and a slot whose name ends in _data supplies the rows for the test
// of the same name.
class RedactionListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Bundled resources and English are set once, so the expected strings and sizes match what the
    // widgets render.
    void initTestCase() {
        useBundledResources();
        L10n::setLanguage(QStringLiteral("en"));
    }
    // Runs after every test function. It puts English back after the tests that switch to Polish,
    // so the tests that follow them still compare English strings.
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // Only leading and trailing whitespace is trimmed. "\tACME Corp \n" becomes "ACME Corp" with
    // its inner space kept, while text made only of whitespace adds nothing.
    void allowAddNeedsTrimmedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("nothing") << "" << QStringList{};
        QTest::newRow("spaces only") << "    " << QStringList{};
        QTest::newRow("tabs and line breaks") << " \t\n\r " << QStringList{};
        QTest::newRow("spaced value") << "  acme  " << QStringList{"acme"};
        QTest::newRow("inner spaces kept") << "\tACME Corp \n" << QStringList{"ACME Corp"};
    }
    void allowAddNeedsTrimmedText() {
        QFETCH(QString, typed);
        QFETCH(QStringList, added);
        Lists lists;
        lists.show();
        // The spy is attached after the draft is filled, so it counts only the change the key
        // press causes.
        QSignalSpy changes(&lists.draft, &RedactionDraft::changed);
        // setText is enough to update the Add button's enabled state; no key press is needed for
        // that.
        lists.allow().field()->setText(typed);
        QCOMPARE(lists.allow().addButton()->isEnabled(), !added.isEmpty());

        // Return goes the same way as the button.
        QTest::keyClick(lists.allow().field(), Qt::Key_Return);
        QCOMPARE(lists.page().allowlist, added);
        // Exactly one change signal per value added, and none when the text was rejected.
        QCOMPARE(changes.count(), added.size());
        // The field is cleared only after a successful add. Rejected text stays in the field as
        // typed, including its whitespace.
        QCOMPARE(lists.allow().field()->text(), added.isEmpty() ? typed : QString());
        QCOMPARE(chipValues(lists.allow()), added);
        QCOMPARE(lists.draft.hasChanges(), !added.isEmpty());
        // The saved copy is untouched: edits reach only the edited copy until a save.
        QVERIFY(lists.draft.saved().allowlist.isEmpty());
    }

    // The organisation's policy also holds "acme", yet the page's own list accepts it, and then
    // accepts it again. Duplicates are neither merged nor checked against the policy.
    void allowAddsDuplicatesAndRemovesByPosition() {
        RedactionPage page;
        page.organisation = policy(0, {"acme"}, {});
        Lists lists(page);
        lists.show();
        // Three routes to an add are used in turn: Return, the Add button and the keypad Enter
        // key. Each one trims the value and clears the field.
        QTest::keyClicks(lists.allow().field(), "  acme  ");
        QTest::keyClick(lists.allow().field(), Qt::Key_Return);
        QTest::keyClicks(lists.allow().field(), "acme");
        click(lists.allow().addButton());
        QTest::keyClicks(lists.allow().field(), "beta");
        QTest::keyClick(lists.allow().field(), Qt::Key_Enter);
        QCOMPARE(lists.page().allowlist, (QStringList{"acme", "acme", "beta"}));
        QCOMPARE(chipValues(lists.allow()), (QStringList{"acme", "acme", "beta"}));
        QVERIFY(lists.allow().field()->text().isEmpty());
        QVERIFY(!lists.allow().addButton()->isEnabled());

        QSignalSpy changes(&lists.draft, &RedactionDraft::changed);
        // Both "acme" chips carry the same accessible name, so the name alone does not tell them
        // apart. Only the chip's position does.
        RemoveButton* middle = lists.allow().chips().at(1)->removeButton();
        QCOMPARE(middle->accessibleName(), QStringLiteral("Remove acme"));
        // The chip at index 1 removes index 1. Since the first two values are equal, the result
        // alone cannot show position versus value; the next click, on the chip that moved up,
        // settles it.
        click(middle);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(lists.page().allowlist, (QStringList{"acme", "beta"}));
        QCOMPARE(chipValues(lists.allow()), (QStringList{"acme", "beta"}));
        // The chip that now stands second removes "beta", not the value it was made for.
        click(lists.allow().chips().at(1)->removeButton());
        QCOMPARE(lists.page().allowlist, QStringList{"acme"});
        // The organisation's own values are never touched.
        QCOMPARE(lists.page().organisation->allowlist, QStringList{"acme"});
    }

    void removeTargetIsTheCircle() {
        Lists lists;
        // Only the edited copy is replaced here, after the view already exists. The chips follow
        // the draft's updates rather than only its state at construction.
        test::RedactionDraftAccess::setEdited(lists.draft, [] {
            RedactionPage p;
            p.allowlist = {"one"};
            return p;
        }());
        lists.show();
        RemoveButton* remove = lists.allow().chips().at(0)->removeButton();
        // The button is 22 by 22, so the circle has radius 11 around (11, 11). The point (1, 1)
        // lies about 14.1 pixels from the centre, outside the circle, and must be ignored; (11,
        // 11) is the centre and must hit.
        QCOMPARE(remove->size(), QSize(22, 22));
        // A corner of the frame lies outside the circle.
        QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(1, 1));
        QCOMPARE(lists.page().allowlist, QStringList{"one"});
        QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(11, 11));
        QVERIFY(lists.page().allowlist.isEmpty());
        QVERIFY(lists.allow().chips().isEmpty());
    }

    void blockEntryAndPreview_data() {
        // The preview depends on the label alone, while Add needs both keyword and label to be
        // non-empty after trimming. Hence "label without keyword" shows a preview with Add
        // disabled, and a label of spaces shows none.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("preview"); // empty: no preview line
        QTest::addColumn<QString>("chip");
        QTest::newRow("empty") << ""
                               << "" << false << ""
                               << "";
        // With a keyword but no usable label, neither the preview nor Add appears.
        QTest::newRow("keyword without label") << "Falcon"
                                               << "" << false << ""
                                               << "";
        QTest::newRow("keyword, label of spaces") << "Falcon"
                                                  << "   " << false << ""
                                                  << "";
        QTest::newRow("label without keyword") << ""
                                               << "Project Name" << false << "[project_name_1]"
                                               << "";
        // A keyword made only of line breaks trims to nothing, so Add stays disabled even though
        // the label gives a preview.
        QTest::newRow("keyword of line breaks") << "\n\n"
                                                << "Secret" << false << "[secret_1]"
                                                << "";
        // The preview token is the lower-case slug of the label with the suffix _1. The row's chip
        // shows the same slug in upper case without the suffix: "Project Name" gives
        // [project_name_1] and PROJECT_NAME.
        QTest::newRow("project name") << "Falcon"
                                      << "Project Name" << true << "[project_name_1]"
                                      << "PROJECT_NAME";
        // Spaces are trimmed at both ends, and inner runs of spaces become one underscore: "  Code
        // 42 " gives code_42.
        QTest::newRow("spaced label") << " Falcon "
                                      << "  Code  42 " << true << "[code_42_1]"
                                      << "CODE_42";
        // Runs of punctuation and spaces collapse into a single underscore and are dropped at the
        // ends: "Card--No. (EU)" gives card_no_eu.
        QTest::newRow("punctuation runs") << "x"
                                          << "Card--No. (EU)" << true << "[card_no_eu_1]"
                                          << "CARD_NO_EU";
        // When no character of the label survives into the slug, custom_secret is used instead.
        QTest::newRow("nothing sluggable") << "x"
                                           << "żółć!" << true << "[custom_secret_1]"
                                           << "CUSTOM_SECRET";
    }
    void blockEntryAndPreview() {
        QFETCH(QString, keyword);
        QFETCH(QString, label);
        QFETCH(bool, enabled);
        QFETCH(QString, preview);
        QFETCH(QString, chip);
        Lists lists;
        lists.show();
        RedactionBlocklistCard& card = lists.block();
        card.keywordField()->setText(keyword);
        card.labelField()->setText(label);
        QCOMPARE(card.addButton()->isEnabled(), enabled);
        // The preview is visible exactly when the row expects a token. An empty preview column
        // means no preview line at all.
        QCOMPARE(card.preview()->isVisible(), !preview.isEmpty());
        if (!preview.isEmpty()) {
            QCOMPARE(card.previewChip()->token(), preview);
        }

        QSignalSpy changes(&lists.draft, &RedactionDraft::changed);
        // Return in the keyword field takes the same path as Return in the label field and the Add
        // button. When Add is disabled, both key presses are tried, and neither may change the
        // draft.
        QTest::keyClick(card.keywordField(), Qt::Key_Return);
        if (!enabled) {
            QTest::keyClick(card.labelField(), Qt::Key_Return);
            QCOMPARE(changes.count(), 0);
            QVERIFY(lists.page().blocklist.isEmpty());
            // A rejected add leaves both fields exactly as typed, untrimmed.
            QCOMPARE(card.keywordField()->text(), keyword);
            QCOMPARE(card.labelField()->text(), label);
            return;
        }
        QCOMPARE(changes.count(), 1);
        // Stored trimmed, the label as typed rather than as its slug.
        QCOMPARE(lists.page().blocklist, QList<BlocklistEntry>{entry(keyword.trimmed(), label.trimmed())});
        QVERIFY(card.keywordField()->text().isEmpty());
        QVERIFY(card.labelField()->text().isEmpty());
        QVERIFY(!card.preview()->isVisible());
        QVERIFY(!card.addButton()->isEnabled());
        QCOMPARE(card.rows().size(), 1);
        // The new row's chip shows the upper-case slug, while the model keeps the label as typed.
        QCOMPARE(card.rows().at(0)->chip()->text(), chip);
        QCOMPARE(card.rows().at(0)->keyword()->text(), keyword.trimmed());
    }

    void blockRowsTakeThePaletteByPosition() {
        RedactionPage page;
        // Thirteen entries against a palette of twelve colours, so the last row must wrap around
        // to the first colour.
        for (int i = 0; i < 13; ++i) {
            page.blocklist << entry(QStringLiteral("word %1").arg(i), QStringLiteral("Label %1").arg(i));
        }
        Lists lists(page);
        lists.show();
        const QList<BlockRow*> rows = lists.block().rows();
        QCOMPARE(rows.size(), 13);
        // The palette holds twelve colours, and its first and last are pinned to fixed values.
        QCOMPARE(RedactionBlocklistCard::palette.size(), size_t(12));
        QCOMPARE(RedactionBlocklistCard::palette[0], Theme::fixed(0xD1495B));
        QCOMPARE(RedactionBlocklistCard::palette[11], Theme::fixed(0x1B998B));
        QCOMPARE(rows[0]->chip()->fill(), RedactionBlocklistCard::palette[0]);
        QCOMPARE(rows[1]->chip()->fill(), RedactionBlocklistCard::palette[1]);
        // Colours go by position modulo the palette size: row 12 takes palette[12 % 12], which is
        // palette[0].
        QCOMPARE(rows[12]->chip()->fill(), RedactionBlocklistCard::palette[0]);

        // The chip is painted in its colour, its slug in white.
        const QImage shot = render(lists.view.get(), ColorScheme::dark);
        LabelChip* chip = rows[1]->chip();
        const QPoint edge = chip->mapTo(lists.view.get(), QPoint(2, chip->height() / 2));
        // The last argument is the tolerance the colour comparison allows.
        FERNHOLM_COMPARE_COLOR(sample(shot, edge), QColor(0x2E86AB), 6);

        // Removing the middle one keeps the order; the rows below move up and change colour.
        click(rows[1]->removeButton());
        // Removing row 1 leaves 12 entries. The entry at index 1 is now "word 2".
        QCOMPARE(lists.page().blocklist.size(), 12);
        QCOMPARE(lists.page().blocklist.at(0).keyword, QStringLiteral("word 0"));
        QCOMPARE(lists.page().blocklist.at(1).keyword, QStringLiteral("word 2"));
        QCOMPARE(rowKeywords(lists.block()).mid(0, 3), (QStringList{"word 0", "word 2", "word 3"}));
        // The row now at index 1 takes palette[1] even though it showed palette[2] before: the
        // colour follows the position, not the entry.
        QCOMPARE(lists.block().rows().at(1)->chip()->fill(), RedactionBlocklistCard::palette[1]);
        // The accessible name follows the entry the row now shows.
        QCOMPARE(lists.block().rows().at(1)->removeButton()->accessibleName(), QStringLiteral("Remove word 2"));
    }

    // Removing an entry with the keyboard takes away its own row only: the others stay the same
    // widgets with the same texts, their colours follow their new positions, and focus goes on to
    // the entry that took the removed one's place (the one before it, after the last; the phrase
    // field once the list is empty).
    void blockRemovalKeepsTheOtherRowsAndFocus_data() {
        // Rows are removed by index. After the removal, focus lands on the remove button of the
        // entry named in the third column.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("focused"); // the keyword whose remove button has focus after
        // Removing index 0 moves focus to "word 1", which now stands first.
        QTest::newRow("the first") << 4 << 0 << QStringLiteral("word 1");
        QTest::newRow("one in the middle") << 4 << 2 << QStringLiteral("word 3");
        // Removing the last entry leaves no successor, so focus falls back to the previous entry,
        // "word 2".
        QTest::newRow("the last") << 4 << 3 << QStringLiteral("word 2");
        // In this row, entries 0 and 1 are both "word 0". Removing index 1 must drop that exact
        // entry and move focus to "word 2", which shows that removal goes by position rather than
        // by matching value.
        QTest::newRow("a duplicate's twin") << 4 << 1 << QStringLiteral("word 2");
        // An empty focus column means the list is left empty, and focus must then go to the phrase
        // field.
        QTest::newRow("the only one") << 1 << 0 << QString();
    }
    void blockRemovalKeepsTheOtherRowsAndFocus() {
        QFETCH(int, count);
        QFETCH(int, removed);
        QFETCH(QString, focused);
        RedactionPage page;
        for (int i = 0; i < count; ++i) {
            page.blocklist << entry(QStringLiteral("word %1").arg(i), QStringLiteral("Label %1").arg(i));
        }
        // The duplicate is made by copying entry 0 over entry 1 before the view is built, so the
        // view starts with two equal rows.
        if (QTest::currentDataTag() == QLatin1String("a duplicate's twin")) {
            page.blocklist[1] = page.blocklist[0];
        }
        Lists lists(page);
        lists.show();
        // Keyboard focus is only reported for an active window, so the test waits for activation
        // before it sets focus.
        lists.view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(lists.view.get()));
        // Guarded pointers record the row widgets as they were. If the card rebuilt its rows, the
        // old pointers would become null and fail the identity check further down.
        QList<QPointer<BlockRow>> before;
        for (BlockRow* row : lists.block().rows()) {
            before << row;
        }
        RemoveButton* remove = before.at(removed)->removeButton();
        remove->setFocus(Qt::TabFocusReason);
        QVERIFY(remove->hasFocus());
        // Space activates the focused button, so the removal happens through the keyboard path.
        QTest::keyClick(remove, Qt::Key_Space);

        QList<BlocklistEntry> expected = page.blocklist;
        expected.removeAt(removed);
        QCOMPARE(lists.page().blocklist, expected);
        QList<QPointer<BlockRow>> kept = before;
        kept.removeAt(removed);
        const QList<BlockRow*> rows = lists.block().rows();
        QCOMPARE(rows.size(), kept.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Each remaining row must be the same widget object it was before, now in its new
            // position.
            QCOMPARE(rows.at(i), kept.at(i).data());
            QCOMPARE(rows.at(i)->keyword()->text(), expected.at(i).keyword);
            QCOMPARE(rows.at(i)->removeButton()->accessibleName(), QStringLiteral("Remove ") + expected.at(i).keyword);
            // Colours are checked against labelColor(i) for the new index i, so every row that
            // moved up changes colour.
            QCOMPARE(rows.at(i)->chip()->fill(), RedactionBlocklistCard::labelColor(i));
        }
        QWidget* focus = QApplication::focusWidget();
        if (focused.isEmpty()) {
            QCOMPARE(focus, static_cast<QWidget*>(lists.block().keywordField()));
        } else {
            QVERIFY(focus);
            auto* button = qobject_cast<RemoveButton*>(focus);
            // The class name of whatever holds focus becomes the failure message when it is not a
            // remove button.
            QVERIFY2(button, focus->metaObject()->className());
            QCOMPARE(button->value(), focused);
            // The focused button must belong to one of the current rows, not to a row that was
            // removed.
            QVERIFY(rows.contains(qobject_cast<BlockRow*>(button->parentWidget())));
        }
    }

    void blockAddsDuplicates() {
        Lists lists;
        lists.show();
        RedactionBlocklistCard& card = lists.block();
        // Each pass adds through Return in the label field. The fields clear after each add, so
        // the second pass types into empty fields and adds an identical entry.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(card.keywordField(), "Falcon");
            QTest::keyClicks(card.labelField(), "Project");
            QTest::keyClick(card.labelField(), Qt::Key_Return);
        }
        QCOMPARE(lists.page().blocklist,
                 (QList<BlocklistEntry>{entry("Falcon", "Project"), entry("Falcon", "Project")}));
        QCOMPARE(rowKeywords(card), (QStringList{"Falcon", "Falcon"}));
    }

    void typedTextSurvivesModelChanges() {
        RedactionPage page;
        page.allowlist = {"one", "two"};
        page.blocklist = {entry("Falcon", "Project")};
        Lists lists(page);
        lists.show();
        // The window is made active so that setFocus takes effect and hasFocus can report true.
        QApplication::setActiveWindow(lists.view.get());
        QTest::keyClicks(lists.allow().field(), "half typed");
        QTest::keyClicks(lists.block().labelField(), "Cust");
        lists.allow().field()->setFocus();
        QTRY_VERIFY(lists.allow().field()->hasFocus());
        // The cursor is placed inside the typed text, at position 4, so the test can check that it
        // survives the updates below.
        lists.allow().field()->setCursorPosition(4);
        const QList<AllowChip*> chips = lists.allow().chips();
        const QList<BlockRow*> rows = lists.block().rows();

        // A reload from the gateway, and an edit elsewhere on the page.
        RedactionPage reloaded = page;
        reloaded.allowlist = {"one", "three"};
        reloaded.document.codes = QStringLiteral("keep");
        // The saved copy is set first and the edited copy second, the same order as a fresh load,
        // so both copies describe the reloaded page.
        test::RedactionDraftAccess::setSaved(lists.draft, reloaded);
        test::RedactionDraftAccess::setEdited(lists.draft, reloaded);
        // The click on the box style segment is an edit elsewhere on the page, which sends another
        // change through the draft.
        click(lists.view->documentsCard()->boxStyle()->segments().at(1));
        lists.allow().field()->setFocus();

        QCOMPARE(lists.allow().field()->text(), QStringLiteral("half typed"));
        QCOMPARE(lists.block().labelField()->text(), QStringLiteral("Cust"));
        // The preview is still visible because the label field still holds "Cust".
        QVERIFY(lists.block().preview()->isVisible());
        QCOMPARE(lists.allow().field()->cursorPosition(), 4);
        QVERIFY(lists.allow().field()->hasFocus());
        // The chips and rows stand where they stood, showing the new values.
        QCOMPARE(lists.allow().chips(), chips);
        QCOMPARE(lists.block().rows(), rows);
        QCOMPARE(chipValues(lists.allow()), (QStringList{"one", "three"}));
    }

    void organisationSection_data() {
        // The section shows only when the policy has something in it. The box shows only when
        // either list is non-empty, the divider only when both are, and the rows column counts
        // allowlist values plus blocklist terms.
        QTest::addColumn<std::optional<OrganisationPolicy>>("policy");
        QTest::addColumn<bool>("section");
        QTest::addColumn<bool>("box");
        QTest::addColumn<bool>("divider");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("allowLine"); // empty: hidden
        QTest::addColumn<QString>("blockLine");
        using P = std::optional<OrganisationPolicy>;
        // With no policy at all, nothing of the section shows.
        QTest::newRow("none") << P() << false << false << false << 0 << ""
                              << "";
        // A policy whose three lists are all empty is hidden just as if there were no policy.
        QTest::newRow("three empty lists") << P(policy(0, {}, {})) << false << false << false << 0 << ""
                                           << "";
        // Required types alone show the section and its caption, but no box, because there are no
        // values to list.
        QTest::newRow("required types only") << P(policy(2, {}, {})) << true << false << false << 0 << ""
                                             << "";
        // Each card's line counts only the policy values of its own kind. An empty column means
        // that card's line is hidden.
        QTest::newRow("allowlist only") << P(policy(0, {"ACME"}, {})) << true << true << false << 1
                                        << "1 more set by your organisation"
                                        << "";
        QTest::newRow("blocklist only") << P(policy(0, {}, {entry("Falcon", "Project"), entry("Heron", "Project")}))
                                        << true << true << false << 2 << ""
                                        << "2 more set by your organisation";
        // Both lists are filled here, so the divider appears, and there are three rows: two values
        // and one term.
        QTest::newRow("both lists") << P(policy(1, {"ACME", "Globex"}, {entry("Falcon", "Project Name")})) << true
                                    << true << true << 3 << "2 more set by your organisation"
                                    << "1 more set by your organisation";
    }
    void organisationSection() {
        QFETCH(std::optional<OrganisationPolicy>, policy);
        QFETCH(bool, section);
        QFETCH(bool, box);
        QFETCH(bool, divider);
        QFETCH(int, rows);
        QFETCH(QString, allowLine);
        QFETCH(QString, blockLine);
        Lists lists;
        lists.show();
        RedactionPage page;
        page.organisation = policy;
        // The policy is applied after the view is shown, so the section must react to the draft's
        // update rather than to its state at construction.
        test::RedactionDraftAccess::setEdited(lists.draft, page);

        OrganisationSection* org = lists.view->organisationSection();
        QCOMPARE(org->isVisible(), section);
        if (section) {
            // The caption label must show exactly what the static caption function builds for the
            // same policy.
            QCOMPARE(org->captionLabel()->text(), OrganisationSection::caption(*policy));
            QCOMPARE(org->box()->isVisible(), box);
            // The divider may not exist at all, and a null divider counts the same as a hidden
            // one.
            QCOMPARE(org->divider() != nullptr && org->divider()->isVisible(), divider);
            QCOMPARE(org->rows().size(), rows);
        }
        QCOMPARE(lists.allow().orgLine()->isVisible(), !allowLine.isEmpty());
        QCOMPARE(lists.block().orgLine()->isVisible(), !blockLine.isEmpty());
        if (!allowLine.isEmpty()) {
            QCOMPARE(lists.allow().orgLine()->text(), allowLine);
        }
        if (!blockLine.isEmpty()) {
            QCOMPARE(lists.block().orgLine()->text(), blockLine);
        }

        // Without a policy again, the whole section goes.
        test::RedactionDraftAccess::setEdited(lists.draft, RedactionPage{});
        QVERIFY(!org->isVisible());
        QVERIFY(!lists.allow().orgLine()->isVisible());
    }

    // A policy value longer than the box is cut to one line with "…", and its tooltip holds
    // it whole; so does a term and its placeholder.
    void longPolicyValuesAreCutWithTheirTooltip() {
        const QString kept = QStringLiteral("Contoso Research and Development Centre for Applied Machine Learning "
                                            "and Data Protection, Warsaw Branch Office");
        const QString term = QStringLiteral("Falcon Strategic Acquisition Codename Documents Archive and Appendices");
        Lists lists;
        // The narrower width is set before the window is shown, so both long values must be cut.
        lists.view->resize(560, 900);
        lists.show();
        RedactionPage page;
        page.organisation = policy(0, {kept}, {BlocklistEntry{term, "codename"}});
        test::RedactionDraftAccess::setEdited(lists.draft, page);
        // Pending layout events are processed so that the cutting has happened before the labels
        // are inspected.
        QApplication::processEvents();
        OrganisationSection* org = lists.view->organisationSection();
        // The value labels are found by object name. There must be two: one from the allowlist and
        // one from the blocklist.
        const QList<TextLabel*> values = org->findChildren<TextLabel*>(QStringLiteral("policyValue"));
        QCOMPARE(values.size(), 2);
        for (TextLabel* value : values) {
            QVERIFY(value->text() == kept || value->text() == term);
            // text() keeps the whole value even while the label shows it cut, and the tooltip
            // repeats that whole value.
            QCOMPARE(value->toolTip(), value->text());
            QVERIFY2(value->isTruncated(), qPrintable(value->text()));
            // The value is cut to fit, not shrunk: the font it is shown in keeps its normal pixel
            // size.
            QCOMPARE(value->shownFont().pixelSize(), value->font().pixelSize());
            const QRect inBox(value->mapTo(org->box(), QPoint(0, 0)), value->size());
            // The label's right edge, mapped into the box, stays inside the box's width.
            QVERIFY(inBox.right() < org->box()->width());
        }
        saveScreenshot(lightAndDark(org), QStringLiteral("redaction-organisation-long-values"));
    }

    // In a narrow card the label field and the Add button wrap under the phrase: no field is
    // squeezed to a letter; in a wide one all three share a line.
    void blocklistEntryWrapsWhenNarrow_data() {
        // The wrapped layout is expected at a width of 520 pixels and the single line at 1000.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wraps");
        QTest::newRow("narrow") << 520 << true;
        QTest::newRow("wide") << 1000 << false;
    }

    void blocklistEntryWrapsWhenNarrow() {
        QFETCH(int, width);
        QFETCH(bool, wraps);
        Lists lists;
        lists.view->resize(width, 900);
        lists.show();
        QApplication::processEvents();
        RedactionBlocklistCard& card = lists.block();
        // The wrap decision may only settle after several layout passes, so it is retried until it
        // matches.
        QTRY_COMPARE(card.entryWraps(), wraps);
        EntryField* phrase = card.keywordField();
        EntryField* label = card.labelField();
        QAbstractButton* add = card.addButton();
        // Whichever layout is chosen, the phrase field keeps at least 140 pixels and the label
        // field at least 100.
        QTRY_VERIFY(phrase->width() >= 140);
        QVERIFY(label->width() >= 100);
        // The Add button is never stretched beyond its natural width.
        QCOMPARE(add->width(), add->sizeHint().width());
        if (wraps) {
            // When wrapped, the label field starts below the phrase field, and the Add button is
            // centred vertically on the label field.
            QVERIFY(label->y() > phrase->geometry().bottom());
            QCOMPARE(add->y() + add->height() / 2, label->y() + label->height() / 2);
        } else {
            // On a single line, the label and phrase fields share a vertical centre.
            QCOMPARE(label->y() + label->height() / 2, phrase->y() + phrase->height() / 2);
        }
        QVERIFY(add->geometry().right() < card.width());
    }

    void organisationCaption_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<OrganisationPolicy>("policy");
        QTest::addColumn<QString>("caption");
        // Every English caption ends with the same sentence, whatever the counts.
        const QString tail = QStringLiteral(". Set in the Tarvine panel; you can add to it below, not take from it.");
        // Counts are joined in the order types, terms, values, and each count takes the singular
        // or plural form that fits it, as in "3 types" but "1 term".
        QTest::newRow("3 types, 1 term") << "en" << policy(3, {}, {entry("a", "b")})
                                         << "3 types always redacted, 1 term" + tail;
        // Zero counts are left out entirely, so a policy with only one type reads "1 type always
        // redacted".
        QTest::newRow("1 type") << "en" << policy(1, {}, {}) << "1 type always redacted" + tail;
        QTest::newRow("values only") << "en" << policy(0, {"a", "b"}, {}) << "2 values kept" + tail;
        QTest::newRow("all three") << "en" << policy(2, {"a"}, {entry("a", "b"), entry("c", "d")})
                                   << "2 types always redacted, 2 terms, 1 value kept" + tail;
        // The Polish row checks the language's own plural forms for five types, one phrase and two
        // values.
        QTest::newRow("polish") << "pl" << policy(5, {"a", "b"}, {entry("a", "b")})
                                << QStringLiteral(
                                       "5 typów zawsze ukrywanych, 1 fraza, 2 wartości zachowane. Ustawienia "
                                       "pochodzą z panelu Tarvine: poniżej możesz coś dodać, ale nie "
                                       "możesz niczego usunąć.");
    }
    void organisationCaption() {
        QFETCH(QString, language);
        QFETCH(OrganisationPolicy, policy);
        QFETCH(QString, caption);
        // The language is switched for this row only; cleanup puts English back afterwards.
        L10n::setLanguage(language);
        QCOMPARE(OrganisationSection::caption(policy), caption);
    }

    void documentChoices_data() {
        // Segment 0 of box style is "labelled" and segment 1 is "black"; for codes, 0 is "blank"
        // and 1 is "keep". Values that match no segment, including a different case such as
        // "Keep", select index -1.
        QTest::addColumn<QString>("boxStyle");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<int>("boxSegment");
        QTest::addColumn<int>("codesSegment");
        QTest::addColumn<bool>("note");
        QTest::newRow("empty page") << DocumentOptions{}.boxStyle << DocumentOptions{}.codes << 0 << 0 << false;
        QTest::newRow("black, keep") << "black"
                                     << "keep" << 1 << 1 << true;
        QTest::newRow("unknown values") << "grey"
                                        << "Keep" << -1 << -1 << false;
        QTest::newRow("empty values") << ""
                                      << "" << -1 << -1 << false;
    }
    void documentChoices() {
        QFETCH(QString, boxStyle);
        QFETCH(QString, codes);
        QFETCH(int, boxSegment);
        QFETCH(int, codesSegment);
        QFETCH(bool, note);
        RedactionPage page;
        page.document = DocumentOptions{boxStyle, codes};
        Lists lists(page);
        lists.show();
        DocumentOptionsCard* card = lists.view->documentsCard();
        QCOMPARE(card->boxStyle()->selectedIndex(), boxSegment);
        QCOMPARE(card->codes()->selectedIndex(), codesSegment);
        QCOMPARE(card->note()->isVisible(), note);

        QSignalSpy changes(&lists.draft, &RedactionDraft::changed);
        // Clicking "keep" also makes the note visible; clicking "blank" hides it again.
        click(card->codes()->segments().at(1));
        QCOMPARE(lists.page().document.codes, QStringLiteral("keep"));
        QVERIFY(card->note()->isVisible());
        QCOMPARE(card->codes()->selectedIndex(), 1);
        click(card->codes()->segments().at(0));
        QCOMPARE(lists.page().document.codes, QStringLiteral("blank"));
        QVERIFY(!card->note()->isVisible());
        click(card->boxStyle()->segments().at(1));
        QCOMPARE(lists.page().document.boxStyle, QStringLiteral("black"));
        click(card->boxStyle()->segments().at(0));
        QCOMPARE(lists.page().document.boxStyle, QStringLiteral("labelled"));
        // One change per choice that changes something.
        const int expected = (codes != "keep") + 1 + (boxStyle != "black") + 1;
        QCOMPARE(changes.count(), expected);
        // The draft reports changes only if the document options ended up different from the page
        // it started with.
        QCOMPARE(lists.draft.hasChanges(), !(page.document == lists.page().document));
    }

    void layout() {
        RedactionPage page;
        page.allowlist = {"short"};
        for (int i = 0; i < 4; ++i) {
            page.blocklist << entry(QStringLiteral("keyword %1").arg(i), QStringLiteral("Label %1").arg(i));
        }
        // A value far wider than the card is cut, not laid past the card's edge.
        page.allowlist << QString(4000, u'w');
        page.blocklist << entry(QString(4000, u'k'), QString(500, u'l'));
        Lists lists(page);
        lists.show();
        RedactionAllowlistCard& allow = lists.allow();
        RedactionBlocklistCard& block = lists.block();
        // The two cards share their top edge and height, with a 16-pixel gap between them.
        QCOMPARE(allow.height(), block.height());
        QCOMPARE(allow.y(), block.y());
        QCOMPARE(block.x() - (allow.x() + allow.width()), 16);
        // Their widths may differ by one pixel when the width left to share is odd.
        QVERIFY(qAbs(allow.width() - block.width()) <= 1);
        // The label field has a fixed width of 110 pixels.
        QCOMPARE(block.labelField()->width(), 110);
        for (EntryField* field : {allow.field(), block.keywordField(), block.labelField()}) {
            QCOMPARE(field->height(), EntryField::fieldHeight);
        }
        for (const AllowChip* chip : allow.chips()) {
            QCOMPARE(chip->height(), AllowChip::chipHeight);
            // Even the 4000-character value leaves its chip at least 20 pixels inside the card's
            // right edge.
            QVERIFY(chip->mapTo(&allow, QPoint(chip->width(), 0)).x() <= allow.width() - 20);
        }
        for (const BlockRow* row : block.rows()) {
            // 22 is the width of a remove button, so this checks that each button's right edge
            // stays at least 20 pixels inside the card.
            QVERIFY(row->removeButton()->mapTo(&block, QPoint(22, 0)).x() <= block.width() - 20);
        }
        // The documents card splits its width evenly.
        DocumentOptionsCard* docs = lists.view->documentsCard();
        QCOMPARE(docs->width(), lists.view->width());
        const int leftEdge = docs->boxStyle()->mapTo(docs, QPoint()).x();
        const int rightEdge = docs->codes()->mapTo(docs, QPoint()).x();
        QCOMPARE(leftEdge, 24);
        // The codes control starts at the left margin plus half the width left after both margins
        // and the gap, plus the gap. At 900 pixels that is 24 + (900 - 72) / 2 + 24 = 462.
        QVERIFY(qAbs(rightEdge - (24 + (docs->width() - 48 - 24) / 2 + 24)) <= 1);
    }

    // Over the stand-in gateway: its rules and its organisation's policy show, edits stay local
    // until saved, and the save sends the lists and choices but never the policy.
    void editsReachTheGatewayOnlyBySaving() {
        // The checkout provides the environment in which the gateway process runs; without it the
        // test cannot start.
        StandInCheckout checkout;
        QVERIFY(checkout.isValid());
        QTemporaryDir folder;
        const QString catalogue = catalogueWithPolicy(folder);
        QVERIFY(!catalogue.isEmpty());
        TestPlatform fakes;
        // The gateway is pointed at the catalogue written above, which adds the policy.
        fakes.environment = checkout.environment({{"FAKE_GW_CATALOGUE", catalogue}});
        AppModel model(quickConfig(freeLoopbackPort()), fakes.platform());
        model.start();
        // The gateway is launched for real, so the test waits up to patienceMs for it to report
        // ready.
        QTRY_COMPARE_WITH_TIMEOUT(model.supervision().sidecarState(), SidecarState::ready(), patienceMs);
        // Blocks until the coroutine that loads the redaction page has finished, so the draft
        // holds the gateway's page before any checks.
        QCoro::waitFor(model.loadRedaction());
        QVERIFY(model.redactionDraft().edited().organisation.has_value());

        // This view is built on the model's own draft rather than on a Lists fixture, so its edits
        // reach the model.
        RedactionLists view(model.redactionDraft());
        view.resize(900, view.heightForWidth(900));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.organisationSection()->isVisible());
        // The counts in the caption come from the policy inserted into the catalogue: three types,
        // one term and one value.
        QCOMPARE(view.organisationSection()->captionLabel()->text(),
                 QStringLiteral("3 types always redacted, 1 term, 1 value kept. Set in the Tarvine panel; you can add "
                                "to it below, not take from it."));
        QVERIFY(view.organisationSection()->divider() && view.organisationSection()->divider()->isVisible());
        QCOMPARE(view.allowlistCard()->orgLine()->text(), QStringLiteral("1 more set by your organisation"));
        // The page's own values come from the catalogue as it stands, separate from the policy's
        // values.
        QCOMPARE(chipValues(*view.allowlistCard()), QStringList{"Northwind Traders"});
        QCOMPARE(rowKeywords(*view.blocklistCard()), QStringList{"Project Heron"});

        // The value is typed with spaces around it and stored trimmed.
        QTest::keyClicks(view.allowlistCard()->field(), " Fabrikam ");
        QTest::keyClick(view.allowlistCard()->field(), Qt::Key_Return);
        // Removing chip 0 takes away the catalogue's value, leaving only the value just added.
        click(view.allowlistCard()->chips().at(0)->removeButton());
        QTest::keyClicks(view.blocklistCard()->keywordField(), "Falcon");
        QTest::keyClicks(view.blocklistCard()->labelField(), "Project Name");
        click(view.blocklistCard()->addButton());
        click(view.documentsCard()->codes()->segments().at(1));
        QVERIFY(model.redactionDraft().hasChanges());
        // Before the save, no POST to the redaction path has been made: edits stay in the draft.
        QVERIFY(bodiesSent(model, "POST", "/api/redaction").isEmpty());

        // A copy of the edited page is kept before the save so it can be compared with what shows
        // afterwards.
        const RedactionPage edited = model.redactionDraft().edited();
        model.saveRedaction();
        // When hasChanges turns false, the save has completed and both copies agree again.
        QTRY_VERIFY_WITH_TIMEOUT(!model.redactionDraft().hasChanges(), patienceMs);
        const QList<QJsonObject> posts = bodiesSent(model, "POST", "/api/redaction");
        QCOMPARE(posts.size(), 1);
        const QJsonObject& sent = posts.first();
        QCOMPARE(sent.value("allowlist").toArray(), QJsonArray{"Fabrikam"});
        // The existing entry comes first with its label as the catalogue holds it, and the new
        // entry is appended with its label as typed.
        QCOMPARE(sent.value("blocklist").toArray(),
                 (QJsonArray{QJsonObject{{"keyword", "Project Heron"}, {"label", "project_name"}},
                             QJsonObject{{"keyword", "Falcon"}, {"label", "Project Name"}}}));
        QCOMPARE(sent.value("document").toObject().value("codes").toString(), QStringLiteral("keep"));
        // The body never carries the organisation's policy.
        QVERIFY(!sent.contains("organisation"));
        // The gateway's answer is what now shows, the policy still in it.
        QCOMPARE(model.redactionDraft().edited().allowlist, edited.allowlist);
        QCOMPARE(model.redactionDraft().edited().blocklist, edited.blocklist);
        // The policy is still present after the save, even though the save did not send it.
        QCOMPARE(model.redactionDraft().edited().organisation, edited.organisation);
        QVERIFY(view.documentsCard()->note()->isVisible());
        // The model is shut down explicitly before it goes out of scope.
        model.shutdown();
    }

    // Each row's data tag also becomes the screenshot's file name.
    void screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("filled");
        QTest::newRow("redaction-lists") << "en" << true;
        QTest::newRow("redaction-lists-pl") << "pl" << true;
        QTest::newRow("redaction-lists-empty") << "en" << false;
    }
    void screenshots() {
        QFETCH(QString, language);
        QFETCH(bool, filled);
        L10n::setLanguage(language);
        if (!filled) {
            Lists lists;
            lists.show();
            // The height is set after showing, from heightForWidth at 860 pixels, so the whole
            // page fits in the shot.
            lists.view->resize(860, lists.view->heightForWidth(860));
            QCOMPARE(lists.view->documentsCard()->boxStyle()->selectedIndex(), 0);
            QCOMPARE(lists.view->documentsCard()->codes()->selectedIndex(), 0);
            // saveScreenshot returns the saved path, and an empty path counts as a failure.
            QVERIFY(!saveScreenshot(lightAndDark(lists.view.get()), QString::fromLatin1(QTest::currentDataTag()))
                         .isEmpty());
            return;
        }
        RedactionPage page;
        page.allowlist = {"ACME Corp", "support@acme.test", "Kowalski & Partners"};
        page.blocklist = {entry("Project Falcon", "Project Name"), entry("Heron", "Codename"),
                          entry("Blue Ledger 2024", "Internal doc")};
        page.document.codes = QStringLiteral("keep");
        page.organisation = policy(3, {"Globex"}, {entry("Orion", "Client")});
        Lists lists(page);
        lists.show();
        // Text in the label field makes the preview line appear in the screenshot.
        lists.block().labelField()->setText(QStringLiteral("Client ID"));
        lists.view->resize(860, lists.view->heightForWidth(860));
        // Nothing is squeezed: every row keeps at least the height it asks for.
        for (const BlockRow* row : lists.block().rows()) {
            QVERIFY(row->height() >= row->sizeHint().height());
        }
        QVERIFY(
            !saveScreenshot(lightAndDark(lists.view.get()), QString::fromLatin1(QTest::currentDataTag())).isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widget tests need and runs every slot in order. The
// moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(RedactionListsTest)
#include "tst_redactionlists.moc"

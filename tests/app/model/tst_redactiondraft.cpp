// The redaction rules as the pages edit them: one change signal per edit that changes something,
// the saved copy left alone, and the gateway's rules taken in around pending edits.
#include "FernholmApp/model/RedactionDraft.h"
#include "app/support/RedactionDraftAccess.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace fernholm;

namespace {

// Builds a type whose first two fields come from the key (as given and lower-cased) and whose
// third is always "rules"; locked defaults to false, so only the PESEL type in rules() is locked.
RedactionType type(const QString& key, bool enabled, bool locked = false) {
    return RedactionType{key, key.toLower(), QStringLiteral("rules"), enabled, locked};
}

// One category with a type on, a type off and a locked type off; one value in each list.
RedactionPage rules() {
    RedactionPage page;
    page.categories = {RedactionCategory{QStringLiteral("contact"),
                                         QStringLiteral("Contact"),
                                         {type(QStringLiteral("EMAIL"), true), type(QStringLiteral("PHONE"), false),
                                          type(QStringLiteral("PESEL"), false, true)}}};
    page.allowlist = {QStringLiteral("Acme")};
    page.blocklist = {BlocklistEntry{QStringLiteral("Project Kite"), QStringLiteral("PROJECT")}};
    return page;
}

using DraftEdit = std::function<void(RedactionDraft&)>;
using PageChange = std::function<void(RedactionPage&)>;

} // namespace

// These declarations let QTest::addColumn and QFETCH carry std::function values between the data
// function and the test body.
Q_DECLARE_METATYPE(DraftEdit)
Q_DECLARE_METATYPE(PageChange)

class RedactionDraftTest : public QObject {
    Q_OBJECT

    // A draft whose two copies both hold rules().
    static void setUp(RedactionDraft& draft) {
        // Both copies get the same rules, so a fresh draft starts with hasChanges() false and any
        // difference seen later comes from the edit under test.
        test::RedactionDraftAccess::setSaved(draft, rules());
        test::RedactionDraftAccess::setEdited(draft, rules());
    }

private Q_SLOTS:
    // Every edit the pages make lands in the working copy as one change; one that changes nothing
    // signals nothing. The saved copy never moves.
    void eachEditIsOneChange_data() {
        QTest::addColumn<DraftEdit>("edit");
        QTest::addColumn<PageChange>("expected"); // applied to rules()
        // A no-op change shared by every row that expects the draft to stay as it was, no signal
        // included.
        const PageChange unchanged = [](RedactionPage&) {
        };
        QTest::newRow("allowlist value added")
            << DraftEdit([](RedactionDraft& d) { d.addAllowEntry(QStringLiteral(" Gdańsk ")); })
            << PageChange([](RedactionPage& p) { p.allowlist.append(QStringLiteral("Gdańsk")); });
        QTest::newRow("allowlist blank value")
            << DraftEdit([](RedactionDraft& d) { d.addAllowEntry(QStringLiteral("\t ")); }) << unchanged;
        QTest::newRow("allowlist value removed") << DraftEdit([](RedactionDraft& d) { d.removeAllowEntry(0); })
                                                 << PageChange([](RedactionPage& p) { p.allowlist.clear(); });
        // The allowlist holds one value, so position 1 is out of range and must be ignored rather
        // than remove anything.
        QTest::newRow("allowlist position past the end")
            << DraftEdit([](RedactionDraft& d) { d.removeAllowEntry(1); }) << unchanged;
        QTest::newRow("blocklist entry added")
            << DraftEdit([](RedactionDraft& d) { d.addBlockEntry(QStringLiteral("Falcon"), QStringLiteral("Code")); })
            << PageChange([](RedactionPage& p) {
                   p.blocklist.append(BlocklistEntry{QStringLiteral("Falcon"), QStringLiteral("Code")});
               });
        // An empty label makes the entry invalid, so nothing is added even though the key is
        // filled in.
        QTest::newRow("blocklist entry without label")
            << DraftEdit([](RedactionDraft& d) { d.addBlockEntry(QStringLiteral("Falcon"), QString()); }) << unchanged;
        QTest::newRow("blocklist entry removed") << DraftEdit([](RedactionDraft& d) { d.removeBlockEntry(0); })
                                                 << PageChange([](RedactionPage& p) { p.blocklist.clear(); });
        QTest::newRow("box style changed")
            << DraftEdit([](RedactionDraft& d) { d.setBoxStyle(QStringLiteral("black")); })
            << PageChange([](RedactionPage& p) { p.document.boxStyle = QStringLiteral("black"); });
        // This row expects the box style in rules() to be "labelled" already, so setting it again
        // must not signal.
        QTest::newRow("box style as it is")
            << DraftEdit([](RedactionDraft& d) { d.setBoxStyle(QStringLiteral("labelled")); }) << unchanged;
        QTest::newRow("codes changed") << DraftEdit([](RedactionDraft& d) {
            d.setCodes(QStringLiteral("keep"));
        }) << PageChange([](RedactionPage& p) { p.document.codes = QStringLiteral("keep"); });
        QTest::newRow("type switched") << DraftEdit([](RedactionDraft& d) {
            d.switchType(0, QStringLiteral("contact"), QStringLiteral("PHONE"), true);
        }) << PageChange([](RedactionPage& p) { p.categories[0].types[1].enabled = true; });
        QTest::newRow("type switched to what it is") << DraftEdit([](RedactionDraft& d) {
            d.switchType(0, QStringLiteral("contact"), QStringLiteral("EMAIL"), true);
        }) << unchanged;
        // PESEL is locked, so asking to switch it on is ignored.
        QTest::newRow("locked type") << DraftEdit([](RedactionDraft& d) {
            d.switchType(0, QStringLiteral("contact"), QStringLiteral("PESEL"), true);
        }) << unchanged;
        // Two types change, in one change of the draft.
        QTest::newRow("category switched off")
            << DraftEdit([](RedactionDraft& d) { d.switchCategory(0, QStringLiteral("contact"), false); })
            << PageChange([](RedactionPage& p) { p.categories[0].types[0].enabled = false; });
        // Only PHONE turns on: EMAIL is already on and the locked PESEL stays off.
        QTest::newRow("category switched on")
            << DraftEdit([](RedactionDraft& d) { d.switchCategory(0, QStringLiteral("contact"), true); })
            << PageChange([](RedactionPage& p) { p.categories[0].types[1].enabled = true; });
        // Position 0 holds "contact", so a different key at that position changes nothing; the key
        // is checked, not only the position.
        QTest::newRow("category no longer there")
            << DraftEdit([](RedactionDraft& d) { d.switchCategory(0, QStringLiteral("identity"), true); }) << unchanged;
        // Saved and working copies are equal here, so discard has nothing to restore and must stay
        // silent.
        QTest::newRow("discard without edits") << DraftEdit([](RedactionDraft& d) { d.discard(); }) << unchanged;
    }
    void eachEditIsOneChange() {
        QFETCH(DraftEdit, edit);
        QFETCH(PageChange, expected);
        // The expected page is derived by applying the row's change to rules(); if it still equals
        // rules() the edit counts as a no-op, e.g. "allowlist blank value" gives changes false and
        // so zero signals.
        RedactionPage wanted = rules();
        expected(wanted);
        const bool changes = !(wanted == rules());
        RedactionDraft draft;
        setUp(draft);
        // The spy is created after setUp so only the edit's own signals are counted.
        QSignalSpy changed(&draft, &RedactionDraft::changed);
        edit(draft);
        QCOMPARE(draft.edited(), wanted);
        QCOMPARE(changed.size(), changes ? 1 : 0);
        // Whatever the edit, the saved copy must still equal rules().
        QCOMPARE(draft.saved(), rules());
        QCOMPARE(draft.hasChanges(), changes);
    }

    // The list cards empty their fields only when the entry was taken.
    void addingSaysWhetherTheEntryWasTaken() {
        // No setUp here: the draft starts from a default page with empty lists.
        RedactionDraft draft;
        QVERIFY(draft.addAllowEntry(QStringLiteral(" x ")));
        QVERIFY(!draft.addAllowEntry(QStringLiteral("\n")));
        QVERIFY(draft.addBlockEntry(QStringLiteral("k"), QStringLiteral("L")));
        // A blank key is rejected even with a label, mirroring the blank allowlist value above.
        QVERIFY(!draft.addBlockEntry(QStringLiteral(" "), QStringLiteral("L")));
        // The accepted value was trimmed from " x " and the rejected newline left no entry.
        QCOMPARE(draft.edited().allowlist, QStringList{QStringLiteral("x")});
        QCOMPARE(draft.edited().blocklist.size(), 1);
    }

    // Discard brings back every saved value in one change.
    void discardGoesBackToTheSavedCopy() {
        RedactionDraft draft;
        setUp(draft);
        draft.switchCategory(0, QStringLiteral("contact"), false);
        draft.addAllowEntry(QStringLiteral("Gdańsk"));
        draft.setCodes(QStringLiteral("keep"));
        QVERIFY(draft.hasChanges());
        // The spy starts after the three edits, so the single signal counted is discard's, even
        // though it restores three separate fields.
        QSignalSpy changed(&draft, &RedactionDraft::changed);
        draft.discard();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(draft.edited(), rules());
        QVERIFY(!draft.hasChanges());
    }

    // The gateway's rules become the saved copy and, with the pending edits carried onto them, the
    // working copy, in one change; rules equal to those held change nothing.
    void theGatewaysRulesComeInAroundPendingEdits_data() {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("gatewayChanged");
        QTest::newRow("no edits, the same rules") << false << false;
        QTest::newRow("no edits, new rules") << false << true;
        QTest::newRow("edits, the same rules") << true << false;
        QTest::newRow("edits, new rules") << true << true;
    }
    void theGatewaysRulesComeInAroundPendingEdits() {
        QFETCH(bool, edited);
        QFETCH(bool, gatewayChanged);
        RedactionDraft draft;
        setUp(draft);
        if (edited) {
            draft.addAllowEntry(QStringLiteral("Gdańsk"));
        }
        // When gatewayChanged is set, fresh differs from the held rules only in EMAIL being
        // switched off.
        RedactionPage fresh = rules();
        if (gatewayChanged) {
            fresh.categories[0].types[0].enabled = false;
        }
        QSignalSpy changed(&draft, &RedactionDraft::changed);
        // The current saved copy is passed as the old base, so the draft can tell which parts of
        // the working copy are pending edits to carry onto fresh.
        test::RedactionDraftAccess::rebase(draft, draft.saved(), fresh);
        // The signal follows what the gateway changed, not pending edits: "edits, the same rules"
        // leaves the working copy as it was and so signals nothing.
        QCOMPARE(changed.size(), gatewayChanged ? 1 : 0);
        QCOMPARE(draft.saved(), fresh);
        RedactionPage wanted = fresh;
        if (edited) {
            wanted.allowlist.append(QStringLiteral("Gdańsk"));
        }
        QCOMPARE(draft.edited(), wanted);
        // hasChanges tracks only the pending edit: in "no edits, new rules" both copies become
        // fresh, so it is false.
        QCOMPARE(draft.hasChanges(), edited);
    }
};

// A non-GUI application is enough, since the draft uses no widgets.
QTEST_GUILESS_MAIN(RedactionDraftTest)
#include "tst_redactiondraft.moc"

// The redaction rules page. The switch logic and the layout run on a model without a gateway
// whose rules the test sets; the round trips launch the stand-in gateway as the model launches
// it, click as a user would and read what reached the gateway from its log.
#include "FernholmApp/components/controls/Motion.h"
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/TriStateSwitch.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/redaction/DocumentOptionsCard.h"
#include "FernholmApp/pages/redaction/OrganisationSection.h"
#include "FernholmApp/pages/redaction/RedactionAllowlistCard.h"
#include "FernholmApp/pages/redaction/RedactionBlocklistCard.h"
#include "FernholmApp/pages/redaction/RedactionCategoryCard.h"
#include "FernholmApp/pages/redaction/RedactionLists.h"
#include "FernholmApp/pages/redaction/RedactionScreen.h"
#include "FernholmApp/pages/redaction/UnsavedChangesBar.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/RedactionDraftAccess.h"
#include "app/support/SampleRules.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/ClientFixtures.h"
#include "support/LoopbackPort.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace fernholm;
using namespace fernholm::test;

namespace {

// Real launches, possibly under a sanitizer on a busy machine.
constexpr int patienceMs = 30'000;

// The one route for both loads (GET) and saves (POST); sent() filters the gateway log by it, and
// the counts of "GET /api/redaction" below must spell the same path.
const QString rulesPath = QStringLiteral("/api/redaction");

using State = TriStateSwitch::State;

// The display name is the lowercased key and the source defaults to "rules", which sourceLabel
// shows as "Rules"; types are unlocked unless asked.
RedactionType type(const QString& key, bool enabled, bool locked = false, const QString& source = "rules") {
    return RedactionType{key, key.toLower(), source, enabled, locked};
}

// The display name is the key with its first letter raised, e.g. "identity" gives "Identity",
// which the accessible name "All types in Identity" relies on.
RedactionCategory category(const QString& key, const QList<RedactionType>& types) {
    return RedactionCategory{key, key.left(1).toUpper() + key.mid(1), types};
}

// Categories with these numbers of types, every type on.
QList<RedactionCategory> sized(const QList<int>& typeCounts) {
    // Keys are "c<index>" for categories and "T<category>_<type>" for types, e.g. {5, 3} gives c0
    // with T0_0…T0_4 and c1 with T1_0…T1_2, so every type key is unique across the page.
    QList<RedactionCategory> categories;
    for (int c = 0; c < typeCounts.size(); ++c) {
        QList<RedactionType> types;
        for (int t = 0; t < typeCounts.at(c); ++t) {
            types.append(type(QStringLiteral("T%1_%2").arg(c).arg(t), true));
        }
        categories.append(category(QStringLiteral("c%1").arg(c), types));
    }
    return categories;
}

// Types written as "on", "off", "locked-on", "locked-off".
QList<RedactionType> typesFrom(const QStringList& specs) {
    QList<RedactionType> types;
    // Keys are "T<position>", so the same spec list always yields the same keys and the
    // comparisons in categorySwitch line up by index.
    for (int i = 0; i < specs.size(); ++i) {
        const QString& spec = specs.at(i);
        // A spec counts as on when it ends in "on" and as locked when it starts with "locked":
        // "locked-off" is locked and off, and any other text, such as "x", is an unlocked off
        // type.
        types.append(type(QStringLiteral("T%1").arg(i), spec.endsWith(QLatin1String("on")),
                          spec.startsWith(QLatin1String("locked"))));
    }
    return types;
}

// The inverse of typesFrom, so the edited types can be compared directly with a data row's specs.
QStringList specsOf(const QList<RedactionType>& types) {
    QStringList specs;
    for (const RedactionType& t : types) {
        specs << (t.locked ? QStringLiteral("locked-") : QString()) + (t.enabled ? "on" : "off");
    }
    return specs;
}

// A minimal rules body with one empty category; its key marks which scripted reply the model
// stored, since hidingThePageAbandonsItsLoad reads categories.value(0).key.
QJsonObject rulesJson(const QString& categoryKey) {
    const QJsonObject cat{{"key", categoryKey}, {"display", categoryKey}, {"types", QJsonArray{}}};
    return {{"categories", QJsonArray{cat}},
            {"allowlist", QJsonArray{}},
            {"blocklist", QJsonArray{}},
            {"document", QJsonObject{{"box_style", "labelled"}, {"codes", "blank"}}}};
}

// The gateway takes a scripted "body" as text, so the object is serialised compactly first.
QString jsonText(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A real mouse press and release at the centre, so the widget's own click handling runs as for a
// user; a null button fails at the QVERIFY, which returns only from this helper.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// QRect(point, size) makes right() equal left + width − 1, which is why the gap checks below
// subtract 1: two cards 16 apart give next.left − prev.right − 1 == 16.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

} // namespace

// The base class supplies m_model, m_config and m_fakes, and also makeModel, setUpStandIn,
// tearDownStandIn and the gateway helpers used below; each test builds its page through ready() or
// offline() and cleanup() drops it.
class RedactionScreenTest : public QObject, public StandInModel {
    Q_OBJECT

    std::unique_ptr<RedactionScreen> m_screen;

    // A model whose gateway has proven itself, and the page on it with the gateway's rules.
    RedactionScreen& ready(int width = 900, int height = 800) {
        // Unlike offline(), this model is started, so it launches the gateway and supervises it.
        makeModel();
        m_model->start();
        // The QTRY macros return on failure, which does not compile inside a function returning a
        // reference; the void lambda takes that return, and the failure is still recorded.
        [&] {
            QTRY_COMPARE_WITH_TIMEOUT(m_model->supervision().sidecarState(), SidecarState::ready(), patienceMs);
        }();
        // The page is shown before waiting for rules because showing it starts the load;
        // saveSendsTheSwitchesAndHidesTheBar checks that this GET reached the gateway.
        shown(width, height);
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!m_model->redactionDraft().saved().categories.isEmpty(), patienceMs);
        }();
        // Layout runs again once the loaded rules have built the cards.
        settle();
        return *m_screen;
    }

    // The page on a model without a gateway, holding `rules` as saved and edited copy.
    RedactionScreen& offline(const RedactionPage& rules, int width = 900, int height = 800) {
        // The model is built but never started, so nothing talks to a gateway; the rules set below
        // are all the page sees.
        m_model = std::make_unique<AppModel>(m_config, m_fakes->platform());
        test::RedactionDraftAccess::setSaved(m_model->redactionDraft(), rules);
        // Saved and edited hold the same rules, so the draft starts with no changes and the bar
        // hidden.
        test::RedactionDraftAccess::setEdited(m_model->redactionDraft(), rules);
        return shown(width, height);
    }

    RedactionScreen& shown(int width, int height) {
        // The page is built on the current m_model and keeps referring to it, so the model must
        // outlive it.
        m_screen = std::make_unique<RedactionScreen>(*m_model);
        m_screen->resize(width, height);
        m_screen->show();
        [&] {
            // Geometry and isVisible checks only mean something once the window is really exposed;
            // the lambda has the same reason as in ready().
            QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        }();
        settle();
        return *m_screen;
    }

    // Bodies come back in log order, each parsed from the logged body text; an empty list means no
    // such request reached the gateway.
    QList<QJsonObject> sent(const QString& method, const QString& path) const {
        QList<QJsonObject> bodies;
        for (const QJsonValue& entry : gatewayLog(*m_model)) {
            const QJsonObject e = entry.toObject();
            if (e.value("path").toString() == path && e.value("method").toString() == method) {
                bodies.append(jsonObject(e.value("body").toString().toUtf8()));
            }
        }
        return bodies;
    }

    // The switch of the type `key`, wherever it is.
    VSwitch* typeSwitch(const QString& key) const {
        // Row t of a card belongs to types.at(t) of its category, so the key is found by index;
        // nullptr means no card shows that type, which the detector test uses to see that a type
        // is gone.
        for (int c = 0; c < m_screen->categoryCardCount(); ++c) {
            RedactionCategoryCard* card = m_screen->categoryCard(c);
            for (int t = 0; t < card->rows().size(); ++t) {
                if (card->category().types.at(t).key == key) {
                    return card->rows().at(t).toggle;
                }
            }
        }
        return nullptr;
    }

    // Every switch as shown, "KEY=1" or "KEY=0", in page order.
    QStringList shownSwitches() const {
        // Reads the switches' shown state rather than the model, so comparing two lists checks
        // that the widgets followed the model.
        QStringList shown;
        for (int c = 0; c < m_screen->categoryCardCount(); ++c) {
            RedactionCategoryCard* card = m_screen->categoryCard(c);
            for (int t = 0; t < card->rows().size(); ++t) {
                shown << card->category().types.at(t).key + (card->rows().at(t).toggle->isOn() ? "=1" : "=0");
            }
        }
        return shown;
    }

    // isVisible also needs the screen itself to be shown; during the slide animation the bar stays
    // visible until it has moved away.
    bool barShown() const { return m_screen->unsavedBar()->isVisible(); }

private Q_SLOTS:
    // Runs once before all test functions.
    void initTestCase() { useBundledResources(); }

    void init() {
        // A failure here skips the test function that would follow.
        QVERIFY(setUpStandIn());
        // English is set both before and after each test so that a test run in "pl" cannot leak
        // its language into the next.
        L10n::setLanguage(QStringLiteral("en"));
    }
    void cleanup() {
        // The page goes first, while the model it was built on still exists, then the base tears
        // the rest down.
        m_screen.reset();
        tearDownStandIn();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // --- Derived values ---

    void categoryColumns_data() {
        // Expected columns match a rule in which each card weighs its type count plus 2 and goes
        // to the lighter column, ties to the left; card indices are listed top to bottom.
        QTest::addColumn<QList<int>>("typeCounts");
        QTest::addColumn<QList<int>>("left");
        QTest::addColumn<QList<int>>("right");
        // Weights 7, 5, 4, 6: card 0 goes left (7), card 1 right (5), card 2 right because 5 < 7
        // (9), card 3 left because 7 < 9 (13).
        QTest::newRow("5,3,2,4") << QList<int>{5, 3, 2, 4} << QList<int>{0, 3} << QList<int>{1, 2};
        QTest::newRow("one goes left") << QList<int>{3} << QList<int>{0} << QList<int>{};
        QTest::newRow("two equal: one each") << QList<int>{4, 4} << QList<int>{0} << QList<int>{1};
        QTest::newRow("none") << QList<int>{} << QList<int>{} << QList<int>{};
        // Empty categories still weigh 2: they alternate.
        QTest::newRow("empty categories") << QList<int>{0, 0, 0} << QList<int>{0, 2} << QList<int>{1};
        // Weights 12, 3, 3, 3: the right column reaches only 9, so every later card still goes
        // right.
        QTest::newRow("a long first card") << QList<int>{10, 1, 1, 1} << QList<int>{0} << QList<int>{1, 2, 3};
    }
    void categoryColumns() {
        QFETCH(QList<int>, typeCounts);
        QFETCH(QList<int>, left);
        QFETCH(QList<int>, right);
        // A static function, so the column split is checked on plain data without building a page.
        const RedactionScreen::Columns columns = RedactionScreen::categoryColumns(sized(typeCounts));
        QCOMPARE(columns[0], left);
        QCOMPARE(columns[1], right);
    }

    // The page places its cards as the columns say, each column top-aligned, 16 apart, equally
    // wide.
    void theGridShowsTheColumns() {
        RedactionPage rules;
        rules.categories = sized({5, 3, 2, 4});
        RedactionScreen& screen = offline(rules);
        // shownColumns is what the page actually laid out, and it must agree with the split tested
        // above for the same type counts.
        QCOMPARE(screen.shownColumns()[0], (QList<int>{0, 3}));
        QCOMPARE(screen.shownColumns()[1], (QList<int>{1, 2}));
        QWidget* grid = screen.categoriesGrid();
        const QRect c0 = rectIn(screen.categoryCard(0), grid);
        const QRect c1 = rectIn(screen.categoryCard(1), grid);
        const QRect c2 = rectIn(screen.categoryCard(2), grid);
        const QRect c3 = rectIn(screen.categoryCard(3), grid);
        QCOMPARE(c0.top(), 0);
        QCOMPARE(c1.top(), 0);
        QCOMPARE(c0.width(), c1.width());
        // The two columns sit 16 apart; with QRect's right() being one short of the edge, the gap
        // is left − right − 1.
        QCOMPARE(c1.left() - c0.right() - 1, 16);
        // Card 3 is the second card of the left column, so it shares card 0's left edge and sits
        // 16 under it.
        QCOMPARE(c3.left(), c0.left());
        QCOMPARE(c3.top() - c0.bottom() - 1, 16);
        // Card 2 in the same way under card 1 in the right column.
        QCOMPARE(c2.left(), c1.left());
        QCOMPARE(c2.top() - c1.bottom() - 1, 16);
        // Cards are as tall as their rows, not stretched to the column.
        QVERIFY(c1.height() < c0.height());
    }

    void counts() {
        const RedactionPage rules = sampleRules();
        // Counts are {types on, all types}; a page with no categories gives {0, 0} rather than
        // failing.
        QCOMPARE(RedactionScreen::counts(rules), (RedactionScreen::Counts{6, 10}));
        QCOMPARE(RedactionScreen::counts(RedactionPage()), (RedactionScreen::Counts{0, 0}));
        // The header subtitle carries the same two numbers as the totals.
        RedactionScreen& screen = offline(rules);
        QCOMPARE(
            screen.header()->subtitleLabel()->text(),
            QStringLiteral("What Tarvine replaces before a message or file leaves this computer. 6 of 10 types on."));
        // Per-card counts use the same "on of all" rule over that category's types.
        QCOMPARE(screen.categoryCard(0)->countLabel()->text(), QStringLiteral("2 of 4 on"));
        // Locked types count like any other.
        QCOMPARE(screen.categoryCard(2)->countLabel()->text(), QStringLiteral("2 of 2 on"));
    }

    // Before the first load, or from a gateway without categories: zero counts, no cards, no bar.
    void anEmptyPageShowsNothingToSwitch() {
        // A default RedactionPage has no categories, as before the first load.
        RedactionScreen& screen = offline(RedactionPage());
        QCOMPARE(
            screen.header()->subtitleLabel()->text(),
            QStringLiteral("What Tarvine replaces before a message or file leaves this computer. 0 of 0 types on."));
        QCOMPARE(screen.categoryCardCount(), 0);
        // The grid is hidden, not just left empty.
        QVERIFY(!screen.categoriesGrid()->isVisible());
        QVERIFY(!barShown());
    }

    void sourceLabel_data() {
        // Only the exact lowercase words "rules", "model" and "none" get their own label; anything
        // else falls back to "Rules + model".
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("label");
        QTest::newRow("rules") << "rules"
                               << "Rules";
        QTest::newRow("model") << "model"
                               << "Model";
        QTest::newRow("none") << "none"
                              << "Not detected";
        // The match is case-sensitive, so "Rules" falls back.
        QTest::newRow("capital Rules") << "Rules"
                                       << "Rules + model";
        // An empty source also falls back.
        QTest::newRow("empty") << ""
                               << "Rules + model";
        QTest::newRow("checksum") << "checksum"
                                  << "Rules + model";
    }
    void sourceLabel() {
        QFETCH(QString, source);
        QFETCH(QString, label);
        QCOMPARE(RedactionScreen::sourceLabel(source), label);
    }

    // --- The category switch ---

    void categorySwitch_data() {
        // The category state depends only on unlocked types: all on gives on, all off gives off, a
        // mix gives mixed. A click turns every unlocked type on unless the state is on, when it
        // turns them all off; locked types never move.
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("afterClick");
        // Unlocked {on, off} is mixed; the click turns both on and leaves the locked-off type as
        // it was.
        QTest::newRow("on, off and a locked off: mixed") << QStringList{"on", "off", "locked-off"} << int(State::mixed)
                                                         << true << QStringList{"on", "on", "locked-off"};
        QTest::newRow("all unlocked on, a locked off: on") << QStringList{"on", "locked-off", "on"} << int(State::on)
                                                           << true << QStringList{"off", "locked-off", "off"};
        // The locked-on type does not count, so the unlocked ones are all off; the click turns
        // them on.
        QTest::newRow("all off, a locked on: off") << QStringList{"off", "off", "locked-on"} << int(State::off) << true
                                                   << QStringList{"on", "on", "locked-on"};
        QTest::newRow("one unlocked off") << QStringList{"off"} << int(State::off) << true << QStringList{"on"};
        // With no unlocked type the switch reads off and is disabled, so a click changes nothing.
        QTest::newRow("all locked: disabled") << QStringList{"locked-on", "locked-off"} << int(State::off) << false
                                              << QStringList{"locked-on", "locked-off"};
        QTest::newRow("no types: disabled") << QStringList{} << int(State::off) << false << QStringList{};
    }
    void categorySwitch() {
        QFETCH(QStringList, types);
        QFETCH(int, state);
        QFETCH(bool, enabled);
        QFETCH(QStringList, afterClick);
        RedactionPage rules;
        // An unrelated category comes first so the card under test is index 1 and the click can be
        // shown to leave category 0 alone.
        rules.categories = {category("other", {type("X", true)}), category("identity", typesFrom(types))};
        RedactionScreen& screen = offline(rules);
        TriStateSwitch* all = screen.categoryCard(1)->categorySwitch();
        QCOMPARE(int(all->state()), state);
        QCOMPARE(all->isEnabled(), enabled);

        // Screen readers see the switch as a check box, mixed state included, named after the
        // category's display name.
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(all);
        QVERIFY(access);
        QCOMPARE(access->role(), QAccessible::CheckBox);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("All types in Identity"));
        QCOMPARE(bool(access->state().checkStateMixed), state == int(State::mixed));
        QCOMPARE(bool(access->state().checked), state == int(State::on));

        // The spy starts before the click so it counts only the click's effect: one signal when
        // something moved, none for a disabled switch.
        QSignalSpy changes(&m_model->redactionDraft(), &RedactionDraft::changed);
        click(all);
        QCOMPARE(specsOf(m_model->redactionDraft().edited().categories.at(1).types), afterClick);
        QCOMPARE(changes.size(), afterClick == types ? 0 : 1);
        // The other category is not touched; the page shows what the model holds.
        QCOMPARE(m_model->redactionDraft().edited().categories.at(0), rules.categories.at(0));
        // After the click the switch's state is recomputed from the model's edited category, so it
        // matches categoryState for that data.
        QCOMPARE(int(all->state()),
                 int(RedactionScreen::categoryState(m_model->redactionDraft().edited().categories.at(1))));
        // The bar shows only when edited differs from saved.
        QCOMPARE(barShown(), afterClick != types);
    }

    // --- Type switches ---

    void aLockedTypeIsShownButNotSwitchable() {
        RedactionScreen& screen = offline(sampleRules());
        // In the sample rules, row 2 of the first card is locked and row 0 is not.
        const RedactionCategoryCard::Row& pesel = screen.categoryCard(0)->rows().at(2);
        const RedactionCategoryCard::Row& person = screen.categoryCard(0)->rows().at(0);
        QVERIFY(pesel.lockMark->isVisible());
        QVERIFY(!person.lockMark->isVisible());
        QVERIFY(!pesel.toggle->isEnabled());
        QVERIFY(person.toggle->isEnabled());
        // The locked reason is given both as an accessible description on the switch and as the
        // lock mark's tooltip; unlocked rows have neither.
        QCOMPARE(pesel.toggle->accessibleDescription(), QStringLiteral("Required by your organisation"));
        QCOMPARE(person.toggle->accessibleDescription(), QString());
        QCOMPARE(pesel.lockMark->toolTip(), QStringLiteral("Required by your organisation; set in the Tarvine panel."));
        QCOMPARE(person.source->text(), QStringLiteral("Model"));
        // Row 2's source is none of the three known words, so it shows the fallback label.
        QCOMPARE(pesel.source->text(), QStringLiteral("Rules + model"));
        QCOMPARE(screen.categoryCard(0)->rows().at(3).source->text(), QStringLiteral("Not detected"));

        // Clicking a disabled switch leaves the edited rules equal to the sample and raises no
        // bar.
        click(pesel.toggle);
        QCOMPARE(m_model->redactionDraft().edited(), sampleRules());
        QVERIFY(!barShown());
        // A whole category of locked types: every row marked, the category switch off limits.
        for (const auto& row : screen.categoryCard(2)->rows()) {
            QVERIFY(row.lockMark->isVisible());
            QVERIFY(!row.toggle->isEnabled());
        }
        // Every type in card 2 is locked, so its category switch is disabled, as in the "all
        // locked" row above.
        QVERIFY(!screen.categoryCard(2)->categorySwitch()->isEnabled());
    }

    // One flip is one change of the model; flipping back leaves no change and no bar.
    void flippingATypeShowsTheBarUntilItIsFlippedBack() {
        RedactionScreen& screen = offline(sampleRules());
        // Row 1 of the first card starts off, so one click turns it on and the totals go from 6 to
        // 7 of 10.
        VSwitch* birth = screen.categoryCard(0)->rows().at(1).toggle;
        QSignalSpy changes(&m_model->redactionDraft(), &RedactionDraft::changed);
        click(birth);
        QCOMPARE(changes.size(), 1);
        QVERIFY(m_model->redactionDraft().edited().categories.at(0).types.at(1).enabled);
        QVERIFY(birth->isOn());
        QVERIFY(barShown());
        QCOMPARE(
            screen.header()->subtitleLabel()->text(),
            QStringLiteral("What Tarvine replaces before a message or file leaves this computer. 7 of 10 types on."));
        QCOMPARE(int(screen.categoryCard(0)->categorySwitch()->state()), int(State::mixed));

        // Flipping back is a second change signal even though it returns the draft to its saved
        // state; hasChanges is then false and the bar goes.
        click(birth);
        QCOMPARE(changes.size(), 2);
        QVERIFY(!birth->isOn());
        QVERIFY(!barShown());
        QVERIFY(!m_model->redactionDraft().hasChanges());
    }

    // The unsaved-changes bar and the entry fields reach assistive technology by walking the tree
    // down from the window, as a screen reader does, each with its name, and each node knows its
    // place under its parent.
    void theBarAndTheFieldsAreInTheAccessibilityTree_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("expected");
        // The "…" in the field names is one ellipsis character, so the names must match it
        // exactly.
        QTest::newRow("en") << "en" << QStringList{"text:Unsaved changes", "button:Discard",      "button:Save",
                                                   "field:Add a value…",   "field:Add a phrase…", "field:Label"};
        QTest::newRow("pl") << "pl" << QStringList{"text:Niezapisane zmiany", "button:Odrzuć",      "button:Zapisz",
                                                   "field:Dodaj wartość…",    "field:Dodaj frazę…", "field:Etykieta"};
    }
    void theBarAndTheFieldsAreInTheAccessibilityTree() {
        QFETCH(QString, language);
        QFETCH(QStringList, expected);
        // The language is set before the page is built, so its texts are created in that language.
        L10n::setLanguage(language);
        RedactionScreen& screen = offline(sampleRules());
        // The bar only joins the tree once it is shown, so one switch is flipped first; settle()
        // then lets layout and the accessible objects catch up.
        click(screen.categoryCard(0)->rows().at(1).toggle);
        QVERIFY(barShown());
        settle();

        QStringList found;
        QStringList misplaced;
        // A std::function is used so the lambda can call itself; the depth check stops a cycle in
        // the tree, and a QVERIFY failure inside returns from that call only.
        const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            QVERIFY(depth < 60);
            const QString name = node->text(QAccessible::Name);
            // Only text, buttons and edit fields are recorded, but every node is still descended
            // into.
            switch (node->role()) {
            case QAccessible::StaticText:
                found << QStringLiteral("text:") + name;
                break;
            case QAccessible::Button:
                found << QStringLiteral("button:") + name;
                break;
            case QAccessible::EditableText:
                found << QStringLiteral("field:") + name;
                break;
            default:
                break;
            }
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child) {
                    continue;
                }
                // A child is misplaced when it names another parent or its parent reports another
                // index for it; the names of such children are collected so one comparison reports
                // all of them.
                if (child->parent() != node || node->indexOfChild(child) != i) {
                    misplaced << child->text(QAccessible::Name);
                }
                walk(child, depth + 1);
            }
        };
        // The walk starts at the screen, the top of this window's tree.
        walk(QAccessible::queryAccessibleInterface(&screen), 0);
        for (const QString& entry : std::as_const(expected)) {
            // Each expected entry must appear somewhere in the walk; order and extra entries do
            // not matter, and a failure lists everything that was reached.
            QVERIFY2(found.contains(entry),
                     qPrintable(entry + QStringLiteral(" not reached; reached: ") + found.join(QStringLiteral(" | "))));
        }
        QCOMPARE(misplaced, QStringList());
    }

    // Save and Discard reach the model whatever its busy flag says; Discard restores every switch.
    void theBarsButtonsReachTheModel() {
        RedactionScreen& screen = offline(sampleRules());
        // The model is set busy to show that the bar's buttons stay enabled and work anyway.
        test::AppModelAccess::setBusy(*m_model, true);
        const QStringList before = shownSwitches();
        // One whole-category click and one single-type click, so Discard has to undo both kinds of
        // edit.
        click(screen.categoryCard(3)->categorySwitch());
        click(screen.categoryCard(0)->rows().at(0).toggle);
        QVERIFY(barShown());
        QVERIFY(shownSwitches() != before);
        UnsavedChangesBar* bar = screen.unsavedBar();
        QVERIFY(bar->saveButton()->isEnabled());
        QVERIFY(bar->discardButton()->isEnabled());

        // Discard puts the saved rules back into the edited copy, and every switch follows.
        click(bar->discardButton());
        QCOMPARE(m_model->redactionDraft().edited(), sampleRules());
        QCOMPARE(shownSwitches(), before);
        QVERIFY(!barShown());
    }

    // The bar floats 16 below the top and 20 from the trailing edge of the visible page, however
    // far the page is scrolled, over the cards.
    void theBarStaysInTheTopTrailingCorner() {
        RedactionPage rules;
        // Six tall categories in a 600-high page make the page scroll, which the scroll-bar check
        // below relies on.
        rules.categories = sized({8, 7, 6, 5, 6, 7});
        RedactionScreen& screen = offline(rules, 900, 600);
        click(screen.categoryCard(1)->rows().at(0).toggle);
        settle();
        UnsavedChangesBar* bar = screen.unsavedBar();
        QVERIFY(bar->isVisible());
        Page* page = screen.page();
        // The bar's parent is the page itself, not its scrolled content, so scrolling does not
        // move it.
        QCOMPARE(bar->parentWidget(), static_cast<QWidget*>(page));
        const auto capsuleInPage = [&] {
            // capsuleRect is in the bar's own coordinates; adding the bar's position puts it in
            // page coordinates.
            return bar->capsuleRect().translated(bar->pos());
        };
        QCOMPARE(capsuleInPage().top(), 16.0);
        QCOMPARE(capsuleInPage().right(), page->width() - 20.0);

        QScrollBar* scroll = page->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        // Scrolled to the end, the capsule must still be 16 below the page's top.
        scroll->setValue(scroll->maximum());
        settle();
        QCOMPARE(capsuleInPage().top(), 16.0);
        QCOMPARE(capsuleInPage().right(), page->width() - 20.0);

        // A wider window moves the trailing edge, and the bar must follow it.
        screen.resize(1000, 600);
        settle();
        QCOMPARE(capsuleInPage().right(), page->width() - 20.0);

        // Drawn over the page: the capsule's own fill at its leading end, before the text.
        const QImage image = render(&screen, ColorScheme::light);
        // The probe is 8 pixels in from the capsule's left edge at half its height, mapped from
        // page into screen coordinates, where only the capsule's own fill should be.
        const QPointF probe =
            page->mapTo(&screen, QPoint(0, 0)) + capsuleInPage().topLeft() + QPointF(8, capsuleInPage().height() / 2);
        // A tolerance of 3 allows for rounding in the sampled colour.
        FERNHOLM_COMPARE_COLOR(sample(image, probe), Theme::surface.resolve(ColorScheme::light), 3);
    }

    // New rules with the same categories and types update the cards in place: the same widgets,
    // the focus where it was. Other categories reshape the grid.
    void newRulesUpdateThePageInPlace() {
        RedactionScreen& screen = offline(sampleRules());
        // The card and toggle pointers are kept to check after the reload that the same widgets
        // are still shown.
        RedactionCategoryCard* identity = screen.categoryCard(0);
        VSwitch* birth = identity->rows().at(1).toggle;
        birth->setFocus();
        QVERIFY(birth->hasFocus());

        RedactionPage reloaded = sampleRules();
        // Same keys as before, only row 1 turned on and its source changed to "none".
        reloaded.categories[0].types[1].enabled = true;
        reloaded.categories[0].types[1].source = "none";
        test::RedactionDraftAccess::setSaved(m_model->redactionDraft(), reloaded);
        test::RedactionDraftAccess::setEdited(m_model->redactionDraft(), reloaded);
        settle();
        // Same categories and types: the card and its toggle are reused, so focus stays put and
        // the toggle shows the new value.
        QCOMPARE(screen.categoryCard(0), identity);
        QCOMPARE(identity->rows().at(1).toggle, birth);
        QVERIFY(birth->hasFocus());
        QVERIFY(birth->isOn());
        QCOMPARE(identity->rows().at(1).source->text(), QStringLiteral("Not detected"));
        // Row 1 now on takes the first card from 2 to 3 of 4.
        QCOMPARE(identity->countLabel()->text(), QStringLiteral("3 of 4 on"));

        RedactionPage fewer = reloaded;
        // Dropping the first category and adding a type to the next one changes the shape of the
        // grid, so the cards are rebuilt.
        fewer.categories.removeFirst();
        fewer.categories[0].types.append(RedactionType{"LOCATION", "Place name", "model", false, false});
        test::RedactionDraftAccess::setSaved(m_model->redactionDraft(), fewer);
        test::RedactionDraftAccess::setEdited(m_model->redactionDraft(), fewer);
        settle();
        QCOMPARE(screen.categoryCardCount(), 3);
        QCOMPARE(screen.categoryCard(0)->rows().size(), 3);
        // The name label shows the category's display name in capitals.
        QCOMPARE(screen.categoryCard(0)->nameLabel()->text(), QStringLiteral("CONTACT DETAILS"));
        // Heights 5, 4, 4: contact left, secrets right, financial right.
        QCOMPARE(screen.shownColumns()[0], (QList<int>{0}));
        QCOMPARE(screen.shownColumns()[1], (QList<int>{1, 2}));
        // Card 2 is under card 1 in the right column, so the two share a left edge.
        QCOMPARE(rectIn(screen.categoryCard(2), screen.categoriesGrid()).left(),
                 rectIn(screen.categoryCard(1), screen.categoriesGrid()).left());
    }

    // With animations on, the bar slides down into its place and back up out of sight.
    void theBarSlidesInAndOut() {
        RedactionScreen& screen = offline(sampleRules());
        // Animation is turned on only after the page is built; the scope guard turns it off again
        // even when a check returns early.
        Motion::setEnabled(true);
        const auto restore = qScopeGuard([] { Motion::setEnabled(false); });
        UnsavedChangesBar* bar = screen.unsavedBar();
        const auto capsuleTop = [bar] {
            return bar->capsuleRect().translated(bar->pos()).top();
        };
        click(screen.categoryCard(0)->rows().at(1).toggle);
        QVERIFY(bar->isVisible());
        // Straight after the click the capsule is still above its place, on its way down.
        QVERIFY(capsuleTop() < 16.0);
        // At rest in place, with nothing left over from the fade.
        QTRY_VERIFY(capsuleTop() == 16.0 && !bar->graphicsEffect());

        click(screen.categoryCard(0)->rows().at(1).toggle);
        // Hiding is animated too, so the bar is still visible right after the click.
        QVERIFY(bar->isVisible()); // still sliding away
        QTRY_VERIFY(!bar->isVisible());
        // Once hidden, the capsule has moved above the page's top edge.
        QVERIFY(capsuleTop() < 0.0);
    }

    // Under the grid, one section gap apart: the two list cards side by side and equally high,
    // then the organisation's policy and the document options.
    void theListsFollowTheGrid() {
        RedactionScreen& screen = offline(sampleRules(), 900, 800);
        RedactionLists* lists = screen.lists();
        QVERIFY(lists->isVisible());
        QWidget* content = screen.page()->content();
        const QRect grid = rectIn(screen.categoriesGrid(), content);
        // The gap between the grid and the lists is Theme::sectionGap, measured with the same
        // right-edge − 1 rule as the cards.
        QCOMPARE(rectIn(lists, content).top() - grid.bottom() - 1, int(Theme::sectionGap));
        QCOMPARE(rectIn(lists, content).left(), grid.left());
        QCOMPARE(lists->width(), grid.width());
        const QRect allow = rectIn(lists->allowlistCard(), content);
        const QRect block = rectIn(lists->blocklistCard(), content);
        // The two list cards start at the same height and are equally tall, 16 apart side by side.
        QCOMPARE(allow.top(), block.top());
        QCOMPARE(allow.height(), block.height());
        QCOMPARE(block.left() - allow.right() - 1, 16);
        QVERIFY(lists->organisationSection()->isVisible());
        // The documents card comes below the organisation section.
        QVERIFY(rectIn(lists->documentsCard(), content).top() > rectIn(lists->organisationSection(), content).bottom());
    }

    // --- On the gateway ---

    // Shown: the rules are fetched. One flip shows the bar; Save sends the switches split by
    // state and nothing of the organisation, and the bar goes once the gateway has answered.
    void saveSendsTheSwitchesAndHidesTheBar() {
        RedactionScreen& screen = ready();
        // Showing the page alone made the model fetch the rules.
        QVERIFY(gatewayRequests(*m_model).contains(QStringLiteral("GET /api/redaction")));
        QCOMPARE(screen.categoryCardCount(), 6);
        // In the gateway's rules every one of the 26 types is on.
        QCOMPARE(RedactionScreen::counts(m_model->redactionDraft().edited()), (RedactionScreen::Counts{26, 26}));
        QVERIFY(!barShown());

        VSwitch* email = typeSwitch("EMAIL_ADDRESS");
        QVERIFY(email);
        // EMAIL_ADDRESS starts on, so this click turns it off.
        click(email);
        QVERIFY(barShown());
        click(screen.unsavedBar()->saveButton());
        // The bar only goes once the gateway has answered the save, so the wait covers the round
        // trip.
        QTRY_VERIFY_WITH_TIMEOUT(!barShown(), patienceMs);
        QVERIFY(!email->isOn());

        const QList<QJsonObject> posts = sent("POST", rulesPath);
        // Exactly one save: the body lists the off types and the on types separately, 25 on being
        // 26 less the one turned off.
        QCOMPARE(posts.size(), 1);
        const QJsonObject body = posts.first();
        QCOMPARE(body.value("disabled_types").toArray(), QJsonArray{"EMAIL_ADDRESS"});
        QCOMPARE(body.value("enabled_types").toArray().size(), 25);
        QVERIFY(!body.contains("organisation"));
        // The saved copy, not only the edited one, now holds the change.
        QVERIFY(!m_model->redactionDraft().saved().categories.at(1).types.at(0).enabled);
    }

    // A save the gateway refuses keeps the edits and the bar, so the user can save again.
    void aFailedSaveKeepsTheEdits() {
        RedactionScreen& screen = ready();
        // A single scripted reply: the next request on this path, the save, gets status 500.
        QVERIFY(scriptGateway(*m_model, rulesPath, {QJsonObject{{"status", 500}}}));
        click(typeSwitch("PHONE_NUMBER"));
        click(typeSwitch("IBAN"));
        const QStringList edited = shownSwitches();
        click(screen.unsavedBar()->saveButton());
        // The model reports the failure with the HTTP status it got.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->supervision().appError(),
                                  std::optional<QString>("Redaction save failed: http(500)"), patienceMs);
        // The reload after the failure has come back too.
        QTRY_COMPARE_WITH_TIMEOUT(int(gatewayRequests(*m_model).count("GET /api/redaction")), 2, patienceMs);
        settle();
        // The reload keeps the pending edits, so the switches and the bar are unchanged.
        QCOMPARE(shownSwitches(), edited);
        QVERIFY(barShown());

        // The script is used up, so this save goes through.
        click(screen.unsavedBar()->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!barShown(), patienceMs);
        QCOMPARE(shownSwitches(), edited);
        QVERIFY(!typeSwitch("PHONE_NUMBER")->isOn());
    }

    // The model reloads the rules when the gateway names another detector. Without edits the page
    // shows the gateway's new rules; edits pending are carried onto them: an edited switch keeps
    // the user's value, an untouched one shows the gateway's, and an edit of a type that is now
    // locked or gone is dropped. Save then sends exactly that.
    void aDetectorChangeReloadsAroundPendingEdits_data() {
        QTest::addColumn<bool>("edited");
        QTest::newRow("no edits") << false;
        QTest::newRow("edits pending") << true;
    }
    void aDetectorChangeReloadsAroundPendingEdits() {
        QFETCH(bool, edited);
        // ready() loads the gateway's rules, in which every type starts on; each click below turns
        // one type off.
        ready();
        if (edited) {
            click(typeSwitch("PERSON"));
            click(typeSwitch("PHONE_NUMBER"));
            click(typeSwitch("PASSPORT_NUMBER"));
            QVERIFY(barShown());
        }
        // Meanwhile the gateway's rules changed: IBAN off, PHONE_NUMBER locked on by the
        // organisation, PASSPORT_NUMBER gone.
        const auto held = gatewayExchange(*m_model, "GET", rulesPath);
        QVERIFY(held.ok());
        QJsonObject rules = jsonObject(held.value());
        QJsonArray categories;
        for (const QJsonValue& c : rules.value("categories").toArray()) {
            QJsonObject cat = c.toObject();
            QJsonArray types;
            for (const QJsonValue& t : cat.value("types").toArray()) {
                QJsonObject type = t.toObject();
                const QString key = type.value("key").toString();
                if (key == "PASSPORT_NUMBER") {
                    continue;
                }
                if (key == "IBAN") {
                    type.insert("enabled", false);
                }
                if (key == "PHONE_NUMBER") {
                    type.insert("enabled", true);
                    type.insert("locked", true);
                }
                types.append(type);
            }
            cat.insert("types", types);
            categories.append(cat);
        }
        rules.insert("categories", categories);
        // The next GET on the rules path returns the changed rules.
        QVERIFY(scriptGateway(*m_model, rulesPath, {QJsonObject{{"body", jsonText(rules)}}}));
        // The load count is taken before the detector changes, so the later check proves a new
        // GET.
        const int loads = int(gatewayRequests(*m_model).count("GET /api/redaction"));
        // Naming another detector to the gateway makes the model reload the rules.
        QVERIFY(gatewayExchange(*m_model, "POST", "/fake/status", {{"detector", "other"}}).ok());
        // Waits until the saved copy holds the changed rules, read at category 2, row 0.
        QTRY_VERIFY_WITH_TIMEOUT(!m_model->redactionDraft().saved().categories.at(2).types.at(0).enabled, patienceMs);
        QVERIFY(gatewayRequests(*m_model).count("GET /api/redaction") > loads);
        settle();

        QVERIFY(!typeSwitch("IBAN")->isOn());
        QVERIFY(!typeSwitch("PASSPORT_NUMBER"));
        // PHONE_NUMBER is now locked on, so the user's edit of it is dropped.
        QVERIFY(typeSwitch("PHONE_NUMBER")->isOn());
        // PERSON keeps the user's off when edited, and otherwise shows the gateway's on.
        QCOMPARE(typeSwitch("PERSON")->isOn(), !edited);
        QCOMPARE(barShown(), edited);
        if (!edited) {
            return;
        }
        click(m_screen->unsavedBar()->saveButton());
        QTRY_COMPARE_WITH_TIMEOUT(sent("POST", rulesPath).size(), 1, patienceMs);
        QJsonArray disabled = sent("POST", rulesPath).first().value("disabled_types").toArray();
        QStringList off;
        for (const QJsonValue& key : disabled) {
            off << key.toString();
        }
        off.sort();
        // IBAN is off from the gateway's change and PERSON from the user; PHONE_NUMBER is locked
        // and PASSPORT_NUMBER no longer exists, so neither is sent as off.
        QCOMPARE(off, (QStringList{"IBAN", "PERSON"}));
    }

    // Hiding the page abandons its load: a reply that comes after is not stored.
    void hidingThePageAbandonsItsLoad() {
        ready();
        // The first reply comes after 300 ms and the second after 1500 ms, so the abandoned reply
        // arrives first and would show up in seen before "later" if it were stored.
        QVERIFY(scriptGateway(*m_model, rulesPath,
                              {QJsonObject{{"delay_ms", 300}, {"body", jsonText(rulesJson("abandoned"))}},
                               QJsonObject{{"delay_ms", 1500}, {"body", jsonText(rulesJson("later"))}}}));
        QStringList seen;
        // watch is the connection's context object, so the connection ends when the test function
        // returns.
        QObject watch;
        connect(&m_model->redactionDraft(), &RedactionDraft::changed, &watch,
                [&] { seen << m_model->redactionDraft().saved().categories.value(0).key; });
        const auto loads = [this] {
            return gatewayRequests(*m_model).count(QStringLiteral("GET /api/redaction"));
        };
        const qsizetype before = loads();
        m_screen->hide();
        // Hiding and showing again starts a fresh load.
        m_screen->show();
        // Hidden once the gateway holds the request, so that the next one gets the next reply.
        QTRY_COMPARE_WITH_TIMEOUT(loads(), before + 1, patienceMs);
        m_screen->hide();
        // A load started directly, with the page hidden, takes the second scripted reply.
        m_model->loadRedaction();
        QTRY_COMPARE_WITH_TIMEOUT(m_model->redactionDraft().saved().categories.value(0).key, QStringLiteral("later"),
                                  patienceMs);
        QVERIFY2(!seen.contains("abandoned"), qPrintable(seen.join(',')));
    }

    // --- Looks ---

    void screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("pl") << "pl";
    }
    void screenshots() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        // 1500 pixels high so the whole page fits in the screenshot.
        RedactionScreen& screen = offline(sampleRules(), 900, 1500);
        click(screen.categoryCard(1)->rows().at(1).toggle);
        settle();
        QVERIFY(barShown());
        // No text is cut: names, counts and the bar's texts fit their places.
        for (int c = 0; c < screen.categoryCardCount(); ++c) {
            RedactionCategoryCard* card = screen.categoryCard(c);
            // isTruncated tells whether a label's text was cut; the message names the text that
            // did not fit.
            QVERIFY2(!card->countLabel()->isTruncated(), qPrintable(card->countLabel()->text()));
            for (const auto& row : card->rows()) {
                QVERIFY2(!row.source->isTruncated(), qPrintable(row.source->text()));
            }
        }
        QVERIFY(!screen.unsavedBar()->textLabel()->isTruncated());
        const QString path =
            saveScreenshot(lightAndDark(&screen, 1.0), QStringLiteral("redactionscreen-%1").arg(language));
        QVERIFY(!path.isEmpty());
    }
};

// Q_OBJECT is declared in this .cpp, so its moc output is included here.
QTEST_MAIN(RedactionScreenTest)
#include "tst_redactionscreen.moc"

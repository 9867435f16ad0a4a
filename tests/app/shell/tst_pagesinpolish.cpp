// Every page of the main window in Polish at the window's minimum size, light and dark, on a
// model holding the kind of data a user has after a day of use: the screenshots are for reading
// each Polish text where it stands. The page must also show no text that is still in English.

#include "FernholmApp/components/activity/EventRow.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/components/text/TokenChip.h"
#include "FernholmApp/components/text/TokenChipRow.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/home/HomeScreen.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/ActivityFeedAccess.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/RedactionDraftAccess.h"
#include "app/support/SampleRules.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"
#include "support/StatusFixtures.h"

#include <QFontInfo>
#include <QScrollArea>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

Q_DECLARE_METATYPE(fernholm::AppTab)
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

Status dayOfUse() {
    Status s = status(Protection::on, true);
    s.counters.redacted = 12;
    s.counters.passed = 340;
    s.counters.blocked = 22;
    s.counters.entities = {{QStringLiteral("PERSON"), 9}, {QStringLiteral("EMAIL_ADDRESS"), 3}};
    s.browserBypass = findingsOfKinds({QStringLiteral("incognito")});
    return s;
}

constexpr int manyTokens = 2000;

QList<Event> recentEvents() {
    QList<Event> events;
    const QStringList statuses{QStringLiteral("redacted"), QStringLiteral("blocked"),
                               QStringLiteral("document_redacted"), QStringLiteral("redacted"),
                               QStringLiteral("passed")};
    for (int i = 0; i < statuses.size(); ++i) {
        Event e;
        e.ts = QStringLiteral("2025-05-05T09:%1:00Z").arg(10 + i);
        e.surface = i % 2 == 0 ? QStringLiteral("claude_web") : QStringLiteral("chatgpt_web");
        e.status = statuses.at(i);
        e.tokens = {QStringLiteral("[PERSON_1]"), QStringLiteral("[EMAIL_ADDRESS_1]")};
        e.entities = {{QStringLiteral("PERSON"), 1}, {QStringLiteral("EMAIL_ADDRESS"), 1}};
        if (e.status == QLatin1String("blocked")) {
            e.reason = QStringLiteral("unreadable request (gzip)");
        }
        events << e;
    }
    // The newest: a time stamp the gateway wrote in a form of its own, so the row shows its eight
    // characters as they stand, and a pasted document that gave 2,000 placeholders.
    Event many;
    many.ts = QStringLiteral("sobota 5 V 08:05:33 czasu lokalnego");
    many.surface = QStringLiteral("chatgpt_web");
    many.status = QStringLiteral("redacted");
    for (int i = 1; i <= manyTokens; ++i) {
        many.tokens << QStringLiteral("[PERSON_%1]").arg(i);
    }
    many.entities = {{QStringLiteral("PERSON"), manyTokens}};
    events << many;
    return events;
}

// The sample in fewer categories, with a blocklist entry in Polish.
RedactionPage rules() {
    RedactionPage page =
        withoutCategories(test::sampleRules(), {QStringLiteral("secrets"), QStringLiteral("financial")});
    page.categories[0].types.removeAt(1);        // no date of birth
    page.categories[1].types[1].enabled = false; // the phone number off
    page.blocklist = {BlocklistEntry{"Projekt Czapla", "nazwa_projektu"}};
    page.organisation->requiredTypes = {QStringLiteral("PL_PESEL")};
    page.organisation->blocklist = {};
    return page;
}

QString tabName(AppTab tab) {
    switch (tab) {
    case AppTab::home:
        return QStringLiteral("home");
    case AppTab::activity:
        return QStringLiteral("activity");
    case AppTab::providers:
        return QStringLiteral("providers");
    case AppTab::redaction:
        return QStringLiteral("redaction");
    case AppTab::test:
        return QStringLiteral("prompts");
    case AppTab::testDocument:
        return QStringLiteral("documents");
    case AppTab::setup:
        return QStringLiteral("setup");
    case AppTab::settings:
        return QStringLiteral("settings");
    }
    return QStringLiteral("page");
}

struct Window {
    TestPlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<RootView> root;
};

// The window at its minimum size in Polish, on a day of use.
std::unique_ptr<Window> polishWindow() {
    L10n::setLanguage(QStringLiteral("pl"));
    auto w = std::make_unique<Window>();
    w->fakes.defaults->setValue(RootView::setupKey, true);
    w->fakes.defaults->setValue(Tour::flagKey, true);
    w->fakes.defaults->setValue(RootView::languageKey, QStringLiteral("pl"));
    w->model = std::make_unique<AppModel>(quickConfig(), w->fakes.platform());
    AppModel& model = *w->model;
    test::AppModelAccess::setLink(model, SidecarLink::trusted);
    test::AppModelAccess::setStatus(model, dayOfUse());
    test::AppModelAccess::setProviders(
        model, {provider("chatgpt", "ChatGPT", true, std::nullopt), provider("claude", "Claude", true, std::nullopt),
                provider("gemini", "Gemini", false, std::nullopt), provider("spellbook", "Spellbook", false, true)});
    ActivityFeedAccess::setRecentEvents(model.activity(), recentEvents(), 0);
    test::RedactionDraftAccess::setSaved(model.redactionDraft(), rules());
    test::RedactionDraftAccess::setEdited(model.redactionDraft(), rules());
    RootViewHooks hooks;
    hooks.studioPage = [] {
        return new QWidget;
    };
    w->root = std::make_unique<RootView>(model, w->fakes.defaults, std::function<void()>(), hooks);
    w->root->resize(w->root->minimumSize());
    return w;
}

// The lines of a label break between words only: joined again they give its text.
bool brokenBetweenWords(const TextLabel* label) {
    return label->shownLines().join(u' ') == label->text();
}

} // namespace

class PagesInPolishTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { useBundledResources(); }
    void cleanup() { L10n::setLanguage(QStringLiteral("en")); }

    // At the minimum size nothing that counts is cut: the counters' labels stay on one line
    // shrunk to no less than 0.8 or break between words, the time cell shows the whole of a
    // time stamp it could not read, and a row of 2,000 placeholders shows legible chips and the
    // whole count of the rest.
    void textsStayWhole_data() {
        QTest::addColumn<AppTab>("tab");
        QTest::newRow("home") << AppTab::home;
        QTest::newRow("activity") << AppTab::activity;
    }
    void textsStayWhole() {
        QFETCH(AppTab, tab);
        const auto w = polishWindow();
        w->root->show();
        QVERIFY(QTest::qWaitForWindowExposed(w->root.get()));
        w->root->select(tab);
        settle();

        if (tab == AppTab::home) {
            const auto* home = w->root->findChild<HomeScreen*>();
            QVERIFY(home);
            for (const TextLabel* label : home->statLabels()) {
                QVERIFY2(!label->isTruncated(), qPrintable(label->text()));
                QVERIFY2(brokenBetweenWords(label), qPrintable(label->shownLines().join(u'/')));
                QVERIFY(QFontInfo(label->shownFont()).pixelSize() >= 0.8 * QFontInfo(label->font()).pixelSize());
            }
        }
        QList<EventRow*> rows;
        for (EventRow* row : w->root->findChildren<EventRow*>()) {
            if (row->isVisible()) {
                rows << row;
            }
        }
        QVERIFY(!rows.isEmpty());
        EventRow* many = nullptr;
        for (EventRow* row : std::as_const(rows)) {
            QVERIFY2(!row->timeLabel()->isTruncated(), qPrintable(row->timeLabel()->shownLines().join(u'/')));
            if (row->event().tokens.size() == manyTokens) {
                many = row;
            }
        }
        QVERIFY(many);
        // The rows and the counters above them, as a user scrolled down there sees them.
        if (auto* page = many->window()->findChildren<QScrollArea*>().value(0)) {
            for (QScrollArea* area : many->window()->findChildren<QScrollArea*>()) {
                if (area->isAncestorOf(many)) {
                    page = area;
                }
            }
            page->ensureWidgetVisible(many, 0, 300);
            settle();
        }
        const QString tabName = tab == AppTab::home ? QStringLiteral("home") : QStringLiteral("activity");
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            QVERIFY(!saveScreenshot(
                         render(w->root.get(), scheme),
                         QStringLiteral("pl-%1-rows-%2").arg(tabName, scheme == ColorScheme::dark ? "dark" : "light"))
                         .isEmpty());
        }
        QCOMPARE(many->timeLabel()->shownLines(), QStringList{QStringLiteral("08:05:33")});
        if (!many->showsTokensWhenRedacted()) {
            QVERIFY(many->sentence()); // the activity log tells what happened in words
            return;
        }
        const QList<TokenChip*> chips = many->shownChips();
        QVERIFY(!chips.isEmpty());
        for (const TokenChip* chip : chips) {
            QVERIFY2(chip->width() >= chip->legibleWidth(),
                     qPrintable(QStringLiteral("%1 px of %2").arg(chip->width()).arg(chip->legibleWidth())));
        }
        QCOMPARE(many->overflowText(), QStringLiteral("+%1").arg(manyTokens - chips.size()));
        const auto* count = many->findChild<TokenChipRow*>()->countLabel();
        QVERIFY(count->isVisible());
        QVERIFY2(!count->isTruncated(), qPrintable(count->shownLines().join(u'/')));
        QVERIFY(count->geometry().right() <= count->parentWidget()->width());
    }

    void screenshots_data() {
        QTest::addColumn<AppTab>("tab");
        QTest::addColumn<ColorScheme>("scheme");
        for (const AppTab tab : allAppTabs) {
            if (tab == AppTab::testDocument) {
                continue; // the studio's web page, not ours to word
            }
            QTest::newRow(qPrintable(tabName(tab) + QStringLiteral("-light"))) << tab << ColorScheme::light;
            QTest::newRow(qPrintable(tabName(tab) + QStringLiteral("-dark"))) << tab << ColorScheme::dark;
        }
    }

    void screenshots() {
        QFETCH(AppTab, tab);
        QFETCH(ColorScheme, scheme);
        const auto w = polishWindow();
        RootView& root = *w->root;
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.select(tab);
        QCOMPARE(root.selection(), tab);
        QCOMPARE(root.size(), QSize(900, 640));
        // A card that wraps its fields at this width does so on its first resize; the screenshot
        // shows the page once that layout has been delivered, as a user sees it.
        settle();
        const QString name =
            QStringLiteral("pl-%1-%2").arg(tabName(tab), scheme == ColorScheme::dark ? "dark" : "light");
        QVERIFY(!saveScreenshot(render(&root, scheme), name).isEmpty());
    }
};

QTEST_MAIN(PagesInPolishTest)
#include "tst_pagesinpolish.moc"

// The settings page on a model that never starts: the test sets the model's state, the login
// item and the user defaults, clicks the page as a user would and watches the model, the fakes
// and the callbacks. The last cases run the page inside the main window's content.
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/SettingsRows.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/AppVersion.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/settings/SettingsScreen.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/shell/Sidebar.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/PixelProbes.h"
#include "app/support/TestPlatform.h"
#include "app/support/TextGeometry.h"
#include "app/support/ViewTesting.h"

#include <QSignalSpy>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

// Registers LoginItemState as a metatype so it can be a QTest data column and be read back with
// QFETCH in the data-driven login-item cases.
Q_DECLARE_METATYPE(fernholm::LoginItemState)

namespace {

// Only protection and the certificate state are set; every other field keeps its default. The help
// cases use this to vary just the certificate: CAStatus::ok gives the four-row help card, while
// missing or untrusted give three rows.
Status statusWithCertificate(CAStatus ca) {
    Status status;
    status.protection = Protection::on;
    status.ca = ca;
    return status;
}

// A widget's rectangle in the coordinates of `ancestor`.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    // mapTo moves the widget's own origin into the ancestor's coordinates, and the size is kept.
    // Rects mapped to the same ancestor can then be compared edge to edge. Qt requires `ancestor`
    // to really be an ancestor of `widget`.
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

void click(QWidget* widget) {
    // Presses the left button at the middle of the widget with no modifiers. Segments and link
    // rows react to this as they would to a user's click.
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickSwitch(VSwitch* toggle) {
    // Aims at the centre of the switch's track, not at the widget's centre, so the press lands on
    // the drawn track whatever else the switch lays out beside it. toPoint rounds the
    // floating-point centre to a whole pixel.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
}

// Every text label under `root` that is shown and cut short.
QStringList truncatedTexts(QWidget* root) {
    // Hidden labels are skipped, so a detail line that is switched off cannot fail a case. An
    // empty list means every shown text fits, which is what the geometry case expects.
    QStringList cut;
    for (TextLabel* label : root->findChildren<TextLabel*>()) {
        if (label->isVisible() && label->isTruncated()) {
            cut << label->text();
        }
    }
    return cut;
}

// Records each callback handed to the screen. Each callback either bumps its counter or appends
// the code it got, so a case can assert how often and with what it fired. init clears this with
// m_calls = {}.
struct Calls {
    int updateChecks = 0;
    int tours = 0;
    int setups = 0;
    // Codes are kept in the order they arrive, duplicates included, so a click on the language
    // already in use shows up as a second entry.
    QStringList languages;
};

} // namespace

class SettingsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestPlatform> m_fakes;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<SettingsScreen> m_screen;
    Calls m_calls;

    // Each call builds a new screen and replaces any earlier one. Without an updater,
    // checkForUpdates stays an empty std::function, and updatesRow shows that the page then offers
    // no check button. The tour, setup and language callbacks only record into m_calls. The
    // default size is 900 by 1000.
    SettingsScreen& shown(bool withUpdater = false, int width = 900, int height = 1000) {
        std::function<void()> checkForUpdates;
        if (withUpdater) {
            checkForUpdates = [this] {
                ++m_calls.updateChecks;
            };
        }
        m_screen = std::make_unique<SettingsScreen>(
            *m_model, m_fakes->defaults, checkForUpdates, [this] { ++m_calls.tours; }, [this] { ++m_calls.setups; },
            [this](const QString& code) { m_calls.languages << code; });
        m_screen->resize(width, height);
        m_screen->show();
        // QVERIFY returns from the function it sits in, which must return void. The immediately
        // called lambda lets this reference-returning helper use it. A failed wait is still
        // recorded, but shown() then goes on and returns the screen anyway.
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        }();
        settle();
        return *m_screen;
    }

private Q_SLOTS:
    // Runs once, before the first case.
    void initTestCase() { useBundledResources(); }

    // Every case starts the same way: English, no app appearance stored (an empty string), the
    // portal scheme appearanceControl relies on, fresh fakes, a model with its link pinned to
    // stopped, and zeroed callback counters. The language and appearance singletons outlive each
    // case, so they have to be reset here.
    void init() {
        L10n::setLanguage(QStringLiteral("en"));
        Appearance::instance().setAppAppearance(QString());
        Appearance::instance().setPortalScheme(2u);
        m_fakes = std::make_unique<TestPlatform>();
        m_model = std::make_unique<AppModel>(quickConfig(), m_fakes->platform());
        test::AppModelAccess::setLink(*m_model, SidecarLink::stopped);
        m_calls = {};
    }
    // The portal scheme is cleared to nullopt here, not set back to the value init uses, so
    // nothing leaks from this test into others that share the singleton.
    void cleanup() {
        m_screen.reset();
        m_model.reset();
        m_fakes.reset();
        L10n::setLanguage(QStringLiteral("en"));
        Appearance::instance().setAppAppearance(QString());
        Appearance::instance().setPortalScheme(std::nullopt);
    }

    // --- General ---

    // The error wins over the approval note, the note over the usual line; the error stands as
    // the model wrote it, in every language.
    void loginDetailOrder_data() {
        QTest::addColumn<LoginItemState>("state");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected"); // "note": the approval note
        const std::optional<QString> none;
        const std::optional<QString> error = QStringLiteral("Couldn't change this: no autostart folder");
        const auto usual = LoginItemState::notRegistered;
        const auto approval = LoginItemState::requiresApproval;
        QTest::newRow("neither") << usual << none << "en"
                                 << "Protection comes back on by itself after a restart.";
        QTest::newRow("neither, Polish") << usual << none << "pl"
                                         << "Po ponownym uruchomieniu komputera ochrona włączy się sama.";
        QTest::newRow("note") << approval << none << "en"
                              << "note";
        QTest::newRow("note, Polish") << approval << none << "pl"
                                      << "note";
        QTest::newRow("error") << usual << error << "en" << *error;
        QTest::newRow("error over note") << approval << error << "en" << *error;
        QTest::newRow("error over note, Polish") << approval << error << "pl" << *error;
    }
    // The language, the item state and the error are all set before shown(), so the screen is
    // built from them. The row text, the switch's accessible description and the static
    // loginDetail must all agree. This ties the pure rule to what the row draws.
    void loginDetailOrder() {
        QFETCH(LoginItemState, state);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        L10n::setLanguage(language);
        m_fakes->loginItem->current = state;
        test::AppModelAccess::setLoginItemError(*m_model, error);
        SettingsScreen& screen = shown();
        const LoginItemSwitch item = loginItemSwitch(state);
        if (expected == QLatin1String("note")) {
            QVERIFY(item.note.has_value());
            expected = *item.note;
        }
        QCOMPARE(m_model->loginItem(), item);
        QCOMPARE(screen.loginRow()->label()->detail()->text(), expected);
        // A screen reader on the switch says the same.
        QCOMPARE(screen.loginRow()->control()->accessibleDescription(), expected);
        QVERIFY(screen.loginRow()->label()->detail()->isVisible());
        // loginDetail is static. Calling it with the same item and error shows that the row adds
        // nothing of its own to the text.
        QCOMPARE(SettingsScreen::loginDetail(item, error), expected);
    }

    // The switch drives the login item; the row shows what the system then holds, and a refusal
    // springs back with the reason in the detail line until a later change succeeds.
    void openAtLoginSwitch_data() {
        QTest::addColumn<LoginItemState>("registered");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("onAfter");
        QTest::addColumn<bool>("noteAfter");
        QTest::newRow("turns on") << LoginItemState::enabled << false << true << false;
        QTest::newRow("needs approval") << LoginItemState::requiresApproval << false << false << true;
        QTest::newRow("refused") << LoginItemState::enabled << true << false << false;
    }
    void openAtLoginSwitch() {
        QFETCH(LoginItemState, registered);
        QFETCH(bool, refused);
        QFETCH(bool, onAfter);
        QFETCH(bool, noteAfter);
        // This fixes what a successful registration leaves in the system, which is what the row
        // must then reflect.
        m_fakes->loginItem->registeredState = registered;
        if (refused) {
            // Only one reason is queued, so only the first registration fails. The retry in the
            // refused branch then succeeds and turns the switch on.
            m_fakes->loginItem->registerFailures.push_back(QStringLiteral("the folder is read-only"));
        }
        SettingsScreen& screen = shown();
        VSwitch* toggle = screen.loginSwitch();
        QVERIFY(!toggle->isOn());
        QVERIFY(toggle->isEnabled());
        QCOMPARE(toggle->label(), QStringLiteral("Open Tarvine when you log in"));
        clickSwitch(toggle);
        // Every click asks the fake to register exactly once, whether or not that succeeds.
        QCOMPARE(m_fakes->loginItem->registers, 1);
        QCOMPARE(toggle->isOn(), onAfter);
        const QString detail = screen.loginRow()->label()->detail()->text();
        if (refused) {
            // The model puts "Couldn't change this: " in front of the fake's reason, and the
            // switch has sprung back to off.
            QCOMPARE(detail, QStringLiteral("Couldn't change this: the folder is read-only"));
            // A later change that holds clears the reason.
            clickSwitch(toggle);
            QCOMPARE(m_fakes->loginItem->registers, 2);
            QVERIFY(toggle->isOn());
            QCOMPARE(screen.loginRow()->label()->detail()->text(),
                     QStringLiteral("Protection comes back on by itself after a restart."));
        } else if (noteAfter) {
            // When approval is needed, the page opens the system settings once, counted by the
            // fake.
            QCOMPARE(m_fakes->loginItem->settingsOpened, 1);
            QVERIFY(m_model->loginItem().note.has_value());
            QCOMPARE(detail, *m_model->loginItem().note);
        } else {
            QCOMPARE(detail, QStringLiteral("Protection comes back on by itself after a restart."));
            // Once the item is enabled, a second click must go to unregister, not to register
            // again.
            clickSwitch(toggle);
            QCOMPARE(m_fakes->loginItem->unregisters, 1);
            QVERIFY(!toggle->isOn());
        }
    }

    // Each show reads the item afresh: a change made elsewhere while the page was away shows.
    void everyShowReadsTheLoginItem() {
        SettingsScreen& screen = shown();
        QVERIFY(!screen.loginSwitch()->isOn());
        screen.hide();
        m_fakes->loginItem->current = LoginItemState::enabled;
        QVERIFY(!screen.loginSwitch()->isOn());
        screen.show();
        QVERIFY(screen.loginSwitch()->isOn());
        screen.hide();
        m_fakes->loginItem->current = LoginItemState::notRegistered;
        screen.show();
        QVERIFY(!screen.loginSwitch()->isOn());
    }

    // The language names stand as they are in both languages; a click hands on the code, also for
    // the language already in use.
    void languageControl_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Polish") << "pl";
    }
    // The language labels are the languages' own names, whatever language the page is in. Index 0
    // is "en" and index 1 is "pl". A click on the language in use still reports its code, and a
    // click on the other reports the other. L10n stays unchanged, because the callback here only
    // records.
    void languageControl() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        SettingsScreen& screen = shown();
        SegmentedControl* control = screen.languageControl();
        QCOMPARE(control->options().size(), 2);
        QCOMPARE(control->options().at(0).label, QStringLiteral("English"));
        QCOMPARE(control->options().at(1).label, QStringLiteral("Polski"));
        QCOMPARE(control->selection().toString(), language);
        const int current = language == QLatin1String("en") ? 0 : 1;
        click(control->segments().at(current));
        QCOMPARE(m_calls.languages, QStringList{language});
        click(control->segments().at(1 - current));
        QCOMPARE(m_calls.languages.size(), 2);
        QCOMPARE(m_calls.languages.at(1),
                 language == QLatin1String("en") ? QStringLiteral("pl") : QStringLiteral("en"));
        // The page itself stores no language.
        QVERIFY(!m_fakes->defaults->value(RootView::languageKey).isValid());
        QCOMPARE(L10n::language(), language);
    }

    // A choice is written and applied at once, and again when chosen again.
    void appearanceControl_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("selectedAtStart");
        QTest::newRow("nothing stored") << QVariant() << 0;
        QTest::newRow("light stored") << QVariant(QStringLiteral("light")) << 1;
        QTest::newRow("dark stored") << QVariant(QStringLiteral("dark")) << 2;
        QTest::newRow("bogus stored") << QVariant(QStringLiteral("sepia")) << -1;
    }
    // Dark is stored, applied and selected at once. A repeated dark click is written again. System
    // stores the string "system" rather than removing the key, and the scheme falls back to the
    // desktop's light. Once light is chosen, a later change of the portal scheme leaves the scheme
    // light.
    void appearanceControl() {
        QFETCH(QVariant, stored);
        QFETCH(int, selectedAtStart);
        if (stored.isValid()) {
            m_fakes->defaults->setValue(RootView::appearanceKey, stored);
        }
        SettingsScreen& screen = shown();
        SegmentedControl* control = screen.appearanceControl();
        QCOMPARE(control->selectedIndex(), selectedAtStart);
        QCOMPARE(control->options().at(0).label, QStringLiteral("System"));

        // The desktop is light (set in init).
        const int writes = m_fakes->defaults->writeCount();
        click(control->segments().at(2));
        QCOMPARE(m_fakes->defaults->value(RootView::appearanceKey).toString(), QStringLiteral("dark"));
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::dark);
        QCOMPARE(screen.appearance(), QStringLiteral("dark"));
        QCOMPARE(control->selectedIndex(), 2);
        click(control->segments().at(2));
        QCOMPARE(m_fakes->defaults->writeCount(), writes + 2);
        click(control->segments().at(0));
        QCOMPARE(m_fakes->defaults->value(RootView::appearanceKey).toString(), QStringLiteral("system"));
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::light);
        click(control->segments().at(1));
        Appearance::instance().setPortalScheme(1u);
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::light);
    }

    // A choice that cannot be stored still applies; its row says so with the system's reason,
    // while the other row stays as it was. The next choice that is stored takes it along (the
    // store is written whole) and clears the line.
    void aChoiceNotStoredSaysSoUnderItsRow_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << "en"
                                 << "Not saved: No space left on device. This choice lasts until Tarvine quits.";
        QTest::newRow("Polish") << "pl"
                                << "Nie zapisano: No space left on device. Ten wybór obowiązuje do zamknięcia Tarvine.";
    }
    // failWrites makes the fake store refuse every write with that reason. The choice still
    // applies and the model records the failed key. Only the appearance row's detail line appears.
    // The narrower 640-wide window checks that the extra line still fits. Writing again and
    // picking System stores the value and clears both the failure and the line.
    void aChoiceNotStoredSaysSoUnderItsRow() {
        QFETCH(QString, language);
        QFETCH(QString, expected);
        L10n::setLanguage(language);
        SettingsScreen& screen = shown(false, 640, 900);
        TextLabel* appearanceLine = screen.appearanceRow()->label()->detail();
        TextLabel* languageLine = screen.languageRow()->label()->detail();
        QVERIFY(!appearanceLine->isVisible());

        m_fakes->defaults->failWrites(QStringLiteral("No space left on device"));
        click(screen.appearanceControl()->segments().at(2));
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::dark);
        QCOMPARE(m_model->settingFailure()->keys, QStringList{RootView::appearanceKey});
        QVERIFY(appearanceLine->isVisible());
        QCOMPARE(appearanceLine->text(), expected);
        // notStoredDetail is static, so the text can be checked against the shown line without a
        // screen.
        QCOMPARE(SettingsScreen::notStoredDetail(QStringLiteral("No space left on device")), expected);
        QVERIFY(!languageLine->isVisible());
        settle();
        QVERIFY2(textProblems(&screen).isEmpty(), qPrintable(textProblems(&screen).join(u';')));
        saveScreenshot(lightAndDark(screen.generalSection(), 1.0),
                       QStringLiteral("settingsscreen-not-saved-%1").arg(language));

        // nullopt turns write failures off, so the next choice is stored normally.
        m_fakes->defaults->failWrites(std::nullopt);
        click(screen.appearanceControl()->segments().at(0));
        QCOMPARE(m_fakes->defaults->value(RootView::appearanceKey).toString(), QStringLiteral("system"));
        QVERIFY(!m_model->settingFailure());
        QVERIFY(!appearanceLine->isVisible());
    }

    // --- Updates ---

    void versionTitle_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version") << std::optional<QString>("0.4.1") << "en"
                                 << "Tarvine 0.4.1";
        QTest::newRow("version, Polish") << std::optional<QString>("0.4.1") << "pl"
                                         << "Tarvine 0.4.1";
        QTest::newRow("odd version as it stands") << std::optional<QString>("1.0 beta") << "en"
                                                  << "Tarvine 1.0 beta";
        QTest::newRow("development") << std::optional<QString>() << "en"
                                     << "Tarvine (development build)";
        QTest::newRow("development, Polish") << std::optional<QString>() << "pl"
                                             << "Tarvine (wersja deweloperska)";
    }
    // This needs no screen, but the language must still be set, because the development-build
    // wording is translated.
    void versionTitle() {
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, language);
        QFETCH(QString, expected);
        L10n::setLanguage(language);
        QCOMPARE(SettingsScreen::versionTitle(version), expected);
    }

    // Without an updater nothing checks by itself: the row shows the version alone.
    void updatesRow_data() {
        QTest::addColumn<bool>("updater");
        QTest::newRow("no updater") << false;
        QTest::newRow("updater") << true;
    }
    // The title comes from versionTitle(appVersion()), so the case holds for whatever version the
    // build carries. The detail line and exactly one PrimaryButton appear only with an updater.
    // The button's right edge sits 22 pixels in from the row's edge, and the -1 is there because
    // QRect::right() is left + width - 1. On a 900-wide row, right() is 877.
    void updatesRow() {
        QFETCH(bool, updater);
        SettingsScreen& screen = shown(updater);
        SettingRow* row = screen.versionRow();
        QCOMPARE(row->label()->title()->text(), SettingsScreen::versionTitle(appVersion()));
        QCOMPARE(screen.checkNowButton() != nullptr, updater);
        QCOMPARE(row->label()->detail()->isVisible(), updater);
        QCOMPARE(row->findChildren<PrimaryButton*>().size(), updater ? 1 : 0);
        if (updater) {
            PrimaryButton* button = screen.checkNowButton();
            QCOMPARE(button->title(), QStringLiteral("Check now"));
            QCOMPARE(button->style(), PrimaryButton::Style::secondary);
            QVERIFY(!button->showsArrow());
            QVERIFY(button->isVisible() && button->isEnabled());
            QCOMPARE(rectIn(button, row).right(), row->width() - 22 - 1);
            click(button);
            QCOMPARE(m_calls.updateChecks, 1);
        }
    }

    // --- Help ---

    // The removal is offered only while the certificate is trusted, and not while another
    // certificate or protection action runs; its divider comes and goes with it.
    void helpRows_data() {
        QTest::addColumn<std::optional<Status>>("status");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("removable");
        const std::optional<Status> none;
        QTest::newRow("no status") << none << false << 3 << false;
        QTest::newRow("missing") << std::optional(statusWithCertificate(CAStatus::missing)) << false << 3 << false;
        QTest::newRow("untrusted") << std::optional(statusWithCertificate(CAStatus::untrusted)) << false << 3 << false;
        QTest::newRow("ok") << std::optional(statusWithCertificate(CAStatus::ok)) << false << 4 << true;
        QTest::newRow("ok, busy") << std::optional(statusWithCertificate(CAStatus::ok)) << true << 4 << false;
    }
    // The page starts with three rows and two dividers because no status is known yet. Status and
    // busy are set afterwards, so the case checks that the card follows in place. Dividers are
    // always one fewer than rows and one pixel high. A disabled removal row is drawn at half
    // opacity.
    void helpRows() {
        QFETCH(std::optional<Status>, status);
        QFETCH(bool, busy);
        QFETCH(int, rows);
        QFETCH(bool, removable);
        SettingsScreen& screen = shown();
        SettingsSection* help = screen.helpSection();
        QCOMPARE(help->shownRows().size(), 3);
        QCOMPARE(help->shownDividers().size(), 2);
        // The state arrives while the page is up: it follows in place.
        test::AppModelAccess::setStatus(*m_model, status);
        test::AppModelAccess::setBusy(*m_model, busy);
        settle();
        QCOMPARE(help->shownRows().size(), rows);
        QCOMPARE(help->shownDividers().size(), rows - 1);
        for (QWidget* divider : help->shownDividers()) {
            QVERIFY(divider->isVisible());
            QCOMPARE(divider->height(), 1);
        }
        LinkRow* remove = screen.removeCertificateRow();
        QCOMPARE(remove->isVisible(), rows == 4);
        if (rows == 4) {
            QCOMPARE(remove->isEnabled(), removable);
            QCOMPARE(help->shownRows().last(), remove);
            QCOMPARE(remove->drawnOpacity(), removable ? 1.0 : 0.5);
        } else {
            QCOMPARE(help->shownRows().last(), screen.setupRow());
        }
        // The card ends at its last shown row.
        QWidget* last = help->shownRows().last();
        // bottom() equal to height - 1 means the last shown row reaches the card's last pixel row,
        // with no space below it.
        QCOMPARE(rectIn(last, help->card()).bottom(), help->card()->height() - 1);

        // The spy is made before any click, so only busy changes caused by that click are counted.
        // In the busy case the disabled row is clicked too, and zero changes then show that the
        // click started nothing.
        QSignalSpy busyChanges(&m_model->supervision(), &Supervision::busyChanged);
        if (rows == 4) {
            click(remove);
        }
        if (removable) {
            // The call goes to a gateway that is not there: the failure lands in the error line.
            QTRY_VERIFY(m_model->supervision().appError().has_value());
            // By the time the error shows, busy has changed at least twice, which is consistent
            // with going busy and back. The next check waits for busy to end and the row to be
            // enabled again.
            QVERIFY(busyChanges.size() >= 2);
            QVERIFY(m_model->supervision().appError()->startsWith(QStringLiteral("Could not remove the certificate")));
            QTRY_VERIFY(!m_model->supervision().busy());
            QVERIFY(remove->isEnabled());
        } else {
            QCOMPARE(m_model->supervision().busy(), busy);
            QCOMPARE(busyChanges.size(), 0);
            QVERIFY(!m_model->supervision().appError().has_value());
        }
    }

    // The report row files an issue request with category "other" and no row attached. The tour
    // row is hit on its arrow, and the setup row through Space and through Return. The counters
    // show that no link fires another's callback. updateChecks stays 0 in any case, because
    // shown() here passes no updater.
    void helpLinks() {
        SettingsScreen& screen = shown();
        QVERIFY(!m_model->issueRequest().has_value());
        click(screen.reportRow());
        QVERIFY(m_model->issueRequest().has_value());
        QCOMPARE(m_model->issueRequest()->category, QStringLiteral("other"));
        QVERIFY(!m_model->issueRequest()->row.has_value());
        // A click on the arrow, at the far edge, counts like one on the text.
        QTest::mouseClick(screen.tourRow(), Qt::LeftButton, {},
                          rectIn(screen.tourRow()->arrow(), screen.tourRow()).center());
        QCOMPARE(m_calls.tours, 1);
        // The keyboard reaches a link too.
        screen.setupRow()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(screen.setupRow(), Qt::Key_Space);
        QCOMPARE(m_calls.setups, 1);
        QTest::keyClick(screen.setupRow(), Qt::Key_Return);
        QCOMPARE(m_calls.setups, 2);
        QCOMPARE(m_calls.tours, 1);
        QCOMPARE(m_calls.updateChecks, 0);
    }

    // --- Layout and looks ---

    // Controls sit at the trailing edge of their rows, inset like the labels; nothing is cut or
    // overlaps, in either language, down to the narrowest window.
    void geometry_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("English, wide") << "en" << 1000;
        QTest::newRow("English, narrow") << "en" << 560;
        QTest::newRow("Polish, wide") << "pl" << 1000;
        QTest::newRow("Polish, narrow") << "pl" << 560;
    }
    // The certificate is set to ok so the removal link shows, a long login error fills the longest
    // detail line, and an updater adds the button row, giving four setting rows and four links.
    // Each control sits at its size hint, 22 pixels from the trailing edge and at least 16 after
    // its label. It is centred within one pixel: on a 64-tall row, a 24-tall box at top 20 has
    // centre (20+43)/2 = 31 against 32.
    void geometry() {
        QFETCH(QString, language);
        QFETCH(int, width);
        L10n::setLanguage(language);
        test::AppModelAccess::setStatus(*m_model, statusWithCertificate(CAStatus::ok));
        test::AppModelAccess::setLoginItemError(
            *m_model, QStringLiteral("Couldn't change this: the autostart folder could not be written "
                                     "because the disk is full"));
        SettingsScreen& screen = shown(true, width, 1200);
        QCOMPARE(truncatedTexts(&screen), QStringList());
        const QList<SettingRow*> rows = screen.findChildren<SettingRow*>();
        QCOMPARE(rows.size(), 4);
        for (SettingRow* row : rows) {
            const QRect label = rectIn(row->label(), row);
            QCOMPARE(label.left(), 22);
            QVERIFY(label.top() >= 16);
            if (QWidget* control = row->control()) {
                const QRect box = rectIn(control, row);
                QCOMPARE(box.right(), row->width() - 22 - 1);
                QVERIFY2(box.left() >= label.right() + 16, qPrintable(row->label()->title()->text()));
                QCOMPARE(box.size(), control->sizeHint());
                QVERIFY(qAbs(box.center().y() - row->height() / 2) <= 1);
            }
        }
        const QList<LinkRow*> links = screen.findChildren<LinkRow*>();
        QCOMPARE(links.size(), 4);
        for (LinkRow* link : links) {
            QCOMPARE(rectIn(link->arrow(), link).right(), link->width() - 22 - 1);
            // Every link spans the help card's full width, so its arrow's inset is measured from
            // the card's own edge.
            QCOMPARE(link->width(), screen.helpSection()->card()->width());
        }
        // The sections follow one another 28 apart, each card below its label.
        const QList<SettingsSection*> sections{screen.generalSection(), screen.updatesSection(), screen.helpSection()};
        for (qsizetype i = 1; i < sections.size(); ++i) {
            const QWidget* column = screen.page()->content();
            // The -1 turns two edges into a count of the pixels between them. For example, a
            // previous bottom at 199 and a next top at 228 give 228 - 199 - 1 = 28.
            QCOMPARE(rectIn(sections.at(i), column).top() - rectIn(sections.at(i - 1), column).bottom() - 1, 28);
        }
        saveScreenshot(render(&screen, ColorScheme::light),
                       QStringLiteral("settingsscreen-geometry-%1-%2").arg(language).arg(width));
    }

    // The section titles are faint on the page, the cards are the surface colour, the arrows faint.
    void colours_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    // render draws in the given scheme, so both schemes are checked without changing the
    // Appearance singleton. Text edges are blended, which is why the label's tolerance is a wide
    // 40. The card is sampled 4 pixels under its top edge, in its middle, with a tolerance of 3.
    // The arrow only has to leave some ink that differs from the surface colour.
    void colours() {
        QFETCH(ColorScheme, scheme);
        SettingsScreen& screen = shown();
        const QImage image = render(&screen, scheme);
        const QColor background = Theme::background.resolve(scheme);
        SectionLabel* label = screen.helpSection()->titleLabel();
        FERNHOLM_COMPARE_COLOR(mostDistinct(image, rectIn(label, &screen), background), Theme::faint.resolve(scheme),
                               40);
        Surface* card = screen.helpSection()->card();
        const QRect cardBox = rectIn(card, &screen);
        FERNHOLM_COMPARE_COLOR(sample(image, QPointF(cardBox.center().x(), cardBox.top() + 4)),
                               Theme::surface.resolve(scheme), 3);
        const QRect arrow = rectIn(screen.setupRow()->arrow(), &screen);
        QVERIFY(hasInk(image, arrow, Theme::surface.resolve(scheme)));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("Polish") << "pl";
    }
    // The first shot has the certificate trusted, the login item enabled and no updater. The
    // second has the certificate missing and an updater. The old screen is destroyed before the
    // new one is built, so only one screen is shown at a time.
    void screenshots() {
        QFETCH(QString, language);
        L10n::setLanguage(language);
        test::AppModelAccess::setStatus(*m_model, statusWithCertificate(CAStatus::ok));
        m_fakes->loginItem->current = LoginItemState::enabled;
        SettingsScreen& screen = shown(false, 860, 980);
        saveScreenshot(lightAndDark(&screen, 1.0), QStringLiteral("settingsscreen-%1").arg(language));
        // No text is cut or laid over other text, in either language.
        QVERIFY2(textProblems(&screen).isEmpty(), qPrintable(textProblems(&screen).join(u';')));
        test::AppModelAccess::setStatus(*m_model, statusWithCertificate(CAStatus::missing));
        screen.hide();
        m_screen.reset();
        SettingsScreen& withUpdater = shown(true, 860, 980);
        saveScreenshot(lightAndDark(&withUpdater, 1.0), QStringLiteral("settingsscreen-updater-%1").arg(language));
        QVERIFY2(textProblems(&withUpdater).isEmpty(), qPrintable(textProblems(&withUpdater).join(u';')));
    }

    // --- In the main window ---

    // Choosing Polish on the settings page switches the whole window; the settings page comes
    // back, in Polish, with the new language selected.
    void switchingLanguageFromThePage() {
        // Both flags are written into the defaults the window is given before the window exists.
        // linksInTheWindow, set up the same way, finds the tour inactive at first.
        m_fakes->defaults->setValue(RootView::setupKey, true);
        m_fakes->defaults->setValue(Tour::flagKey, true);
        RootView root(*m_model, m_fakes->defaults, {}, {});
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.select(AppTab::settings);
        // A QPointer turns null once the page is deleted. QTRY_VERIFY(!page) therefore waits until
        // the window has thrown away the old page after the change. Unlike the page, the window
        // does store the language key.
        QPointer<SettingsScreen> page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        click(page->languageControl()->segments().at(1));
        QTRY_VERIFY(!page);
        QCOMPARE(L10n::language(), QStringLiteral("pl"));
        QCOMPARE(m_fakes->defaults->value(RootView::languageKey).toString(), QStringLiteral("pl"));
        QCOMPARE(root.selection(), AppTab::settings);
        auto* again = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(again);
        QCOMPARE(again->languageControl()->selection().toString(), QStringLiteral("pl"));
        // A translated section title shows the new page was built in Polish, not merely
        // re-selected.
        QCOMPARE(again->generalSection()->titleLabel()->text(), QStringLiteral("OGÓLNE"));
        settle();
        saveScreenshot(render(&root, ColorScheme::light), QStringLiteral("settingsscreen-window-pl"));

        // The language in use again changes nothing: the same page stays.
        click(again->languageControl()->segments().at(1));
        // Pending events are run before settling, so any rebuild the second click might schedule
        // would already have happened. The page stays the same one, and the epoch stays at 1,
        // counting only the one real change.
        QCoreApplication::processEvents();
        settle();
        QCOMPARE(root.page(), again);
        QCOMPARE(root.languageEpoch(), 1);
    }

    // A language that cannot be stored still switches the window; the settings page, built anew
    // in the new language, says under its row that the choice was not saved.
    void aLanguageNotStoredSaysSoOnTheNewPage() {
        m_fakes->defaults->setValue(RootView::setupKey, true);
        m_fakes->defaults->setValue(Tour::flagKey, true);
        RootView root(*m_model, m_fakes->defaults, {}, {});
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.select(AppTab::settings);
        QPointer<SettingsScreen> page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        m_fakes->defaults->failWrites(QStringLiteral("No space left on device"));
        click(page->languageControl()->segments().at(1));
        QTRY_VERIFY(!page);
        QCOMPARE(L10n::language(), QStringLiteral("pl"));
        auto* again = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(again);
        settle();
        TextLabel* line = again->languageRow()->label()->detail();
        QVERIFY(line->isVisible());
        QCOMPARE(line->text(),
                 QStringLiteral("Nie zapisano: No space left on device. Ten wybór obowiązuje do zamknięcia Tarvine."));
        QVERIFY(!again->appearanceRow()->label()->detail()->isVisible());
    }

    // The links lead where they say inside the window.
    void linksInTheWindow() {
        m_fakes->defaults->setValue(RootView::setupKey, true);
        m_fakes->defaults->setValue(Tour::flagKey, true);
        // The window gets empty callbacks and no updater, so its settings page offers no check
        // button. After the setup link moves to the setup tab, the settings page is fetched again,
        // because the window may have built a new one. The tour link starts the tour at its first
        // step.
        RootView root(*m_model, m_fakes->defaults, {}, {});
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.select(AppTab::settings);
        auto* page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        QVERIFY(!page->checkNowButton());
        click(page->setupRow());
        QCOMPARE(root.selection(), AppTab::setup);
        root.select(AppTab::settings);
        page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        QVERIFY(!root.tour().isActive());
        click(page->tourRow());
        QVERIFY(root.tour().isActive());
        QCOMPARE(root.tour().index(), 0);
    }
};

// QTEST_MAIN supplies main() and the application object the widgets need. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsScreenTest)

#include "tst_settingsscreen.moc"

// The providers page. State cases set the model's status, busy flag and providers by hand on a
// model that never starts; the switch cases run the stand-in gateway as the model launches it,
// flip switches as a user would and read what reached the gateway.
#include "FernholmApp/components/controls/PrimaryButton.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/Page.h"
#include "FernholmApp/components/layout/PageHeader.h"
#include "FernholmApp/components/layout/Surface.h"
#include "FernholmApp/components/text/ProviderLogo.h"
#include "FernholmApp/components/text/SectionLabel.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/model/ProtectionStatus.h"
#include "FernholmApp/model/Supervision.h"
#include "FernholmApp/pages/providers/ProviderRows.h"
#include "FernholmApp/pages/providers/ProvidersScreen.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/theme/Theme.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/PixelProbes.h"
#include "app/support/StandInModel.h"
#include "app/support/TestPlatform.h"
#include "app/support/TextGeometry.h"
#include "app/support/ViewTesting.h"
#include "support/LoopbackPort.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;

// Registers ColorScheme with Qt's meta-type system so colours_data can use it as a QTest column
// and colours can QFETCH it.
Q_DECLARE_METATYPE(fernholm::ColorScheme)

namespace {

// Real launches, possibly under a sanitizer on a busy machine.
constexpr int patienceMs = 30'000;

// Used both as the path half of the "METHOD path" key counted by requestsTo and to match log
// entries and script answers, so it must equal the path the model requests.
const QString providersPath = QStringLiteral("/api/providers");

// Builds one provider with kind fixed to "web"; experimental and note default to absent, and an
// absent experimental flag puts the row in the main list, just as false does.
Provider provider(const QString& name, const QString& display, const QStringList& hosts, bool enabled,
                  std::optional<bool> experimental = std::nullopt, std::optional<QString> note = std::nullopt) {
    Provider p;
    p.name = name;
    p.displayName = display;
    p.kind = QStringLiteral("web");
    p.hosts = hosts;
    p.enabled = enabled;
    p.experimental = experimental;
    p.note = std::move(note);
    return p;
}

// Main on, main off, experimental null, experimental true (with a note).
QList<Provider> fourProviders() {
    // Order matters: grouping expects the main rows in this order, and rowsSurviveChanges edits
    // index 1 and removes index 0 by position.
    return {
        provider("chatgpt", "ChatGPT", {"chatgpt.com", "chat.openai.com"}, true, false),
        provider("claude", "Claude", {"claude.ai"}, false),
        provider("openai_api", "OpenAI API", {"api.openai.com"}, true, std::nullopt),
        provider("spellbook", "Spellbook", {"app.spellbook.legal"}, false, true,
                 QStringLiteral("Uploads are checked, typed text is not yet.")),
    };
}

// An absent protection gives no status at all rather than a status with a default protection,
// which is what the "no status" rows exercise.
std::optional<Status> withProtection(std::optional<Protection> protection) {
    if (!protection) {
        return std::nullopt;
    }
    Status status;
    status.protection = *protection;
    return status;
}

// Maps the widget's origin into the ancestor's coordinates and keeps its size, so offsets from
// nested layouts can be compared directly; a tile placed 22 px into its row gives left() == 22.
QRect rectIn(const QWidget* widget, const QWidget* ancestor) {
    return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
}

// Clicks at the centre of trackRect, rounded by toPoint, rather than at the widget's centre, so
// the press lands on the track itself.
void clickSwitch(VSwitch* toggle) {
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
}

// Collects identifier names, not display names, in row order, so a comparison checks both which
// rows exist and their order.
QStringList names(const QList<ProviderRow*>& rows) {
    QStringList list;
    for (const ProviderRow* row : rows) {
        list << row->provider().name;
    }
    return list;
}

// Only visible labels count, so hidden note labels never report a cut; returning the texts makes a
// failing comparison show which ones were cut.
QStringList truncatedTexts(QWidget* root) {
    QStringList cut;
    for (TextLabel* label : root->findChildren<TextLabel*>()) {
        if (label->isVisible() && label->isTruncated()) {
            cut << label->text();
        }
    }
    return cut;
}

} // namespace

// Each case builds its own model and page through the helpers below, and cleanup tears them down,
// so no state carries over between cases.
class ProvidersScreenTest : public QObject, public StandInModel {
    Q_OBJECT

    std::unique_ptr<ProvidersScreen> m_screen;

    // The page on a model without a gateway.
    ProvidersScreen& offline(int width = 900, int height = 900) {
        // The model is never started, and its link is marked stopped, so a later "Turn on" has no
        // gateway to reach and ends in the model's error line.
        m_model = std::make_unique<AppModel>(quickConfig(), m_fakes->platform());
        test::AppModelAccess::setLink(*m_model, SidecarLink::stopped);
        return shown(width, height);
    }

    // The page on a model whose stand-in gateway is up and polled, with its providers loaded.
    ProvidersScreen& live() {
        // The spy is attached before start so the first pollEnded cannot be missed.
        makeModel();
        QSignalSpy polls(m_model.get(), test::AppModelAccess::pollEnded());
        m_model->start();
        // QVERIFY and QTRY macros expand to a bare return on failure, which cannot compile in a
        // function returning a reference, so they run inside a void lambda; a timeout is still
        // recorded as a failure, but the page is shown afterwards anyway.
        [&] {
            // A finished poll alone is not enough, because the provider list can arrive later; the
            // supervision text is printed if the first poll never ends.
            QTRY_VERIFY2_WITH_TIMEOUT(polls.size() >= 1, qPrintable(supervisionText(*m_model)), patienceMs);
            QTRY_VERIFY_WITH_TIMEOUT(!m_model->protection().providers().isEmpty(), patienceMs);
        }();
        return shown(900, 900);
    }

    ProvidersScreen& shown(int width, int height) {
        // Assigning a new page destroys any previous one; it is built after the model state is
        // set, so it reads that state on creation.
        m_screen = std::make_unique<ProvidersScreen>(*m_model);
        m_screen->resize(width, height);
        m_screen->show();
        // Same lambda wrapping as in live, for the same reason.
        [&] {
            QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
        }();
        settle();
        return *m_screen;
    }

    int requestsTo(const QString& method, const QString& path) const {
        // Counts entries keyed as method, one space, then path, e.g. "POST /api/providers", in the
        // gateway's request record.
        return int(gatewayRequests(*m_model).count(method + u' ' + path));
    }

private Q_SLOTS:
    // Runs once, before the first case.
    void initTestCase() { useBundledResources(); }

    // English is reset before each case because edgeRows, geometry and screenshots switch to
    // Polish; a failed set-up fails the case before it runs.
    void init() {
        L10n::setLanguage(QStringLiteral("en"));
        QVERIFY(setUpStandIn());
    }
    // The page goes first because it holds a reference to the model; shutdown only runs if a case
    // created a model.
    void cleanup() {
        m_screen.reset();
        if (m_model) {
            m_model->shutdown();
        }
        tearDownStandIn();
        L10n::setLanguage(QStringLiteral("en"));
    }

    // The note and its button follow the status and the busy flag; the rows fade unless
    // protection is on, but their switches always work.
    void protectionState_data() {
        // "note" is whether the inactive note is visible; "turnOn" is whether its button is
        // enabled.
        QTest::addColumn<std::optional<Protection>>("protection");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("turnOn");
        // A default optional, so withProtection yields no status at all.
        const std::optional<Protection> none;
        // The table expects the note for every state but on, and the button enabled only when a
        // status exists, it is not on and the model is not busy.
        QTest::newRow("no status") << none << false << true << false;
        QTest::newRow("no status, busy") << none << true << true << false;
        QTest::newRow("off") << std::optional(Protection::off) << false << true << true;
        QTest::newRow("off, busy") << std::optional(Protection::off) << true << true << false;
        QTest::newRow("starting") << std::optional(Protection::starting) << false << true << true;
        QTest::newRow("starting, busy") << std::optional(Protection::starting) << true << true << false;
        QTest::newRow("error") << std::optional(Protection::error) << false << true << true;
        QTest::newRow("error, busy") << std::optional(Protection::error) << true << true << false;
        QTest::newRow("on") << std::optional(Protection::on) << false << false << false;
        QTest::newRow("on, busy") << std::optional(Protection::on) << true << false << false;
    }
    void protectionState() {
        QFETCH(std::optional<Protection>, protection);
        QFETCH(bool, busy);
        QFETCH(bool, note);
        QFETCH(bool, turnOn);
        ProvidersScreen& screen = offline();
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        // The state changes under the page: it follows in place.
        test::AppModelAccess::setStatus(*m_model, withProtection(protection));
        test::AppModelAccess::setBusy(*m_model, busy);
        settle();
        QCOMPARE(screen.inactiveNote()->isVisible(), note);
        if (note) {
            QCOMPARE(screen.turnOnButton()->isEnabled(), turnOn);
            // QRect::bottom() is inclusive, hence the + 1: a header ending at y = 79 with a 16 px
            // section gap puts the note's top at 96.
            QCOMPARE(rectIn(screen.inactiveNote(), screen.page()->content()).top(),
                     rectIn(screen.header(), screen.page()->content()).bottom() + 1 + int(Theme::sectionGap));
        }
        // An absent status compares unequal to on, so it also counts as faded.
        const bool on = protection == Protection::on;
        const QList<ProviderRow*> rows = screen.mainList()->rows() + screen.experimentalList()->rows();
        QCOMPARE(rows.size(), 4);
        for (ProviderRow* row : rows) {
            // Rows fade to exactly 0.7 opacity in every state but on, while their switches stay
            // enabled.
            QCOMPARE(row->drawnOpacity(), on ? 1.0 : 0.7);
            QVERIFY(row->toggle()->isEnabled());
        }
        // Dividers are never faded.
        for (QWidget* divider : screen.mainList()->dividers()) {
            // Dividers carry no graphics effect at all, so fading never reaches them.
            QVERIFY(!divider->graphicsEffect());
        }

        // An enabled button reaches the model; a disabled one must swallow the click.
        if (note && turnOn) {
            // "Turn on" asks the model, which (without a gateway here) fails into its error line.
            QTest::mouseClick(screen.turnOnButton(), Qt::LeftButton);
            // The failure arrives asynchronously, hence the retrying wait before the prefix is
            // checked.
            QTRY_VERIFY(m_model->supervision().appError().has_value());
            QVERIFY(m_model->supervision().appError()->startsWith(QStringLiteral("Toggle failed")));
        } else if (note) {
            // Pending events are processed once, then the model must show no error and an
            // unchanged busy flag.
            QTest::mouseClick(screen.turnOnButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY(!m_model->supervision().appError().has_value());
            QCOMPARE(m_model->supervision().busy(), busy);
        }
    }

    // Main providers (experimental false or absent) in the card, experimental ones in their own
    // group with the badge; each row shows its name, hosts and note as sent.
    void grouping() {
        ProvidersScreen& screen = offline();
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        settle();
        // A false and an absent experimental flag both land in the main card, in the order sent.
        QCOMPARE(names(screen.mainList()->rows()), (QStringList{"chatgpt", "claude", "openai_api"}));
        // Dividers sit only between rows: three rows give two, one row gives none.
        QCOMPARE(screen.mainList()->dividers().size(), 2);
        QCOMPARE(names(screen.experimentalList()->rows()), QStringList{"spellbook"});
        QCOMPARE(screen.experimentalList()->dividers().size(), 0);
        QVERIFY(screen.mainCard()->isVisible());
        QVERIFY(screen.experimentalGroup()->isVisible());
        QCOMPARE(screen.experimentalLabel()->text(), QStringLiteral("EXPERIMENTAL"));

        int badges = 0;
        for (ProviderRow* row : screen.mainList()->rows() + screen.experimentalList()->rows()) {
            // Main rows have no badge object at all, so exactly one badge is found over all four
            // rows.
            badges += row->badge() ? 1 : 0;
            QCOMPARE(row->nameLabel()->text(), row->provider().displayName);
            QCOMPARE(row->toggle()->isOn(), row->provider().enabled);
            // The switch's label is the display name followed by " protection" in English.
            QCOMPARE(row->toggle()->label(), row->provider().displayName + QStringLiteral(" protection"));
            // The tile is keyed by the identifier name, not the display name.
            QCOMPARE(row->tile()->name(), row->provider().name);
            QCOMPARE(row->noteLabel()->isVisible(), row->provider().note.has_value());
        }
        QCOMPARE(badges, 1);
        ProviderRow* chatgpt = screen.mainList()->rowFor("chatgpt");
        // Hosts are joined in the order sent, with a space, a middle dot (U+00B7) and a space
        // between them.
        QCOMPARE(chatgpt->hostsLabel()->text(), QStringLiteral("chatgpt.com \u00B7 chat.openai.com"));
        // Main rows' tiles use Theme::tile; the experimental row's tile uses Theme::surface.
        QCOMPARE(chatgpt->tile()->fill(), Theme::tile);
        ProviderRow* spellbook = screen.experimentalList()->rowFor("spellbook");
        QVERIFY(spellbook->badge() && spellbook->badge()->isVisible());
        QCOMPARE(spellbook->tile()->fill(), Theme::surface);
        QCOMPARE(spellbook->noteLabel()->text(), QStringLiteral("Uploads are checked, typed text is not yet."));

        // Only experimental ones: no main card, the group right below the header and the note.
        test::AppModelAccess::setProviders(*m_model, {fourProviders().last()});
        settle();
        QVERIFY(!screen.mainCard()->isVisible());
        QVERIFY(screen.experimentalGroup()->isVisible());
        // With no main card, the group takes its place one section gap below the inactive note,
        // which shows because no status is set.
        QCOMPARE(rectIn(screen.experimentalGroup(), screen.page()->content()).top(),
                 rectIn(screen.inactiveNote(), screen.page()->content()).bottom() + 1 + int(Theme::sectionGap));
        // Nothing at all: header, note and footer only.
        test::AppModelAccess::setProviders(*m_model, {});
        settle();
        QVERIFY(!screen.mainCard()->isVisible());
        QVERIFY(!screen.experimentalGroup()->isVisible());
        QVERIFY(screen.footer()->isVisible());
    }

    // Odd lists: no hosts, one provider, a name sent twice; the gateway's notes looked up in
    // Polish (one we have, one we do not: that one stays in English).
    void edgeRows() {
        // Set before the page is built so every label is created in Polish.
        L10n::setLanguage(QStringLiteral("pl"));
        ProvidersScreen& screen = offline();
        // All three land in the main list: none is flagged experimental, though the first carries
        // the text "Experimental" as its note; the duplicate name still gives two rows.
        test::AppModelAccess::setProviders(
            *m_model, {provider("solo", "Solo", {}, true, std::nullopt, QStringLiteral("Experimental")),
                       provider("twin", "Twin A", {"a.example"}, true),
                       provider("twin", "Twin B", {"b.example"}, false, false,
                                QStringLiteral("Uploads are checked, typed text is not yet."))});
        settle();
        // QPointer turns null when its row is deleted, so removed rows can be checked without
        // dangling pointers.
        QList<QPointer<ProviderRow>> rows;
        for (ProviderRow* row : screen.mainList()->rows()) {
            rows.append(row);
        }
        QCOMPARE(rows.size(), 3);
        // No hosts gives an empty hosts text.
        QCOMPARE(rows.at(0)->hostsLabel()->text(), QString());
        QCOMPARE(rows.at(0)->noteLabel()->text(), QStringLiteral("Eksperymentalne"));
        QCOMPARE(rows.at(1)->nameLabel()->text(), QStringLiteral("Twin A"));
        QVERIFY(!rows.at(1)->noteLabel()->isVisible());
        QCOMPARE(rows.at(2)->nameLabel()->text(), QStringLiteral("Twin B"));
        QCOMPARE(rows.at(2)->noteLabel()->text(), QStringLiteral("Uploads are checked, typed text is not yet."));
        // The switch label's wording changes with the language, not only its text.
        QCOMPARE(rows.at(2)->toggle()->label(), QStringLiteral("Ochrona: Twin B"));
        // One provider: no divider at all.
        test::AppModelAccess::setProviders(*m_model, {provider("solo", "Solo", {}, true)});
        settle();
        QCOMPARE(screen.mainList()->rows().size(), 1);
        QCOMPARE(screen.mainList()->dividers().size(), 0);
        // The very same row object is kept for the name that stayed.
        QCOMPARE(screen.mainList()->rows().first(), rows.at(0).data());
        // Removed rows may be deleted only once the event loop runs, so this waits for both
        // pointers to clear.
        QTRY_VERIFY(rows.at(1).isNull() && rows.at(2).isNull());
    }

    // A poll that changes the list keeps the rows (and their switches) that stay.
    void rowsSurviveChanges() {
        ProvidersScreen& screen = offline();
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        settle();
        VSwitch* claude = screen.mainList()->rowFor("claude")->toggle();
        claude->setFocus(Qt::TabFocusReason);
        QList<Provider> next = fourProviders();
        // Index 1 is the second main provider; it is turned on before the first is removed,
        // leaving two main rows and so one divider.
        next[1].enabled = true;
        next.removeAt(0);
        test::AppModelAccess::setProviders(*m_model, next);
        settle();
        // Same pointer, new state and kept focus show the row was updated in place rather than
        // rebuilt.
        QCOMPARE(screen.mainList()->rowFor("claude")->toggle(), claude);
        QVERIFY(claude->isOn());
        QVERIFY(claude->hasFocus());
        QCOMPARE(screen.mainList()->dividers().size(), 1);
    }

    // A flip asks the gateway; the switch moves when the gateway's list says so. A refused flip
    // lands in the error line, the list is loaded again and the switch stays where it was.
    void flippingASwitch() {
        // These counts come from the gateway's own list, not fourProviders: four main rows and one
        // experimental.
        ProvidersScreen& screen = live();
        QCOMPARE(screen.mainList()->rows().size(), 4);
        QCOMPARE(screen.experimentalList()->rows().size(), 1);
        VSwitch* chatgpt = screen.mainList()->rowFor("chatgpt")->toggle();
        QVERIFY(chatgpt->isOn());
        clickSwitch(chatgpt);
        // Nothing moves before the gateway answers.
        QVERIFY(chatgpt->isOn());
        // The switch turns off only once the reloaded list says so.
        QTRY_VERIFY_WITH_TIMEOUT(!chatgpt->isOn(), patienceMs);
        QCOMPARE(requestsTo("POST", providersPath), 1);
        const QJsonArray log = gatewayLog(*m_model);
        QJsonObject sent;
        // Scans the whole log; the last matching POST wins, and its body, stored as a string, is
        // parsed as JSON.
        for (const QJsonValue& entry : log) {
            if (entry.toObject().value("method").toString() == QLatin1String("POST") &&
                entry.toObject().value("path").toString() == providersPath) {
                sent = QJsonDocument::fromJson(entry.toObject().value("body").toString().toUtf8()).object();
            }
        }
        // The body names the provider and asks for the opposite of its shown state: on becomes
        // false.
        QCOMPARE(sent, (QJsonObject{{"name", "chatgpt"}, {"enabled", false}}));

        // The next change is refused.
        QVERIFY(scriptGateway(*m_model, providersPath, QJsonArray{QJsonObject{{"status", 404}}}));
        // Snapshot of the load count, so the reload after the refusal can be detected.
        const int loads = requestsTo("GET", providersPath);
        VSwitch* claude = screen.mainList()->rowFor("claude")->toggle();
        QVERIFY(claude->isOn());
        clickSwitch(claude);
        // The refusal surfaces with the HTTP code in the model's error line.
        QTRY_COMPARE_WITH_TIMEOUT(m_model->supervision().appError(),
                                  std::optional<QString>("provider toggle failed: http(404)"), patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo("GET", providersPath) > loads, patienceMs);
        settle();
        // After the reload the switch is still on and still the same object.
        QVERIFY(claude->isOn());
        QCOMPARE(screen.mainList()->rowFor("claude")->toggle(), claude);
    }

    // Every time the page comes into view it loads the list.
    void everyShowLoads() {
        ProvidersScreen& screen = live();
        // Waits for at least two loads before taking a baseline, so loads from start-up do not
        // count against the show below.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("GET", providersPath) >= 2, true, patienceMs);
        const int first = requestsTo("GET", providersPath);
        // Hiding must not load.
        screen.hide();
        QCoreApplication::processEvents();
        QCOMPARE(requestsTo("GET", providersPath), first);
        screen.show();
        // Exactly one more load per show.
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("GET", providersPath), first + 1, patienceMs);
        // A list changed behind the page's back shows after the load.
        QVERIFY(gatewayExchange(*m_model, "POST", providersPath, {{"name", "gemini"}, {"enabled", false}}).ok());
        // A hide and a show are enough to bring it in.
        screen.hide();
        screen.show();
        // The new row exists and its switch is off.
        QTRY_VERIFY_WITH_TIMEOUT(!screen.mainList()->rowFor("gemini")->toggle()->isOn(), patienceMs);
    }

    // Layout: rows inset 22/18, tile then texts then the switch at the trailing edge; nothing is
    // cut, in either language, wide or narrow.
    void geometry_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("English, wide") << "en" << 1000;
        QTest::newRow("English, narrow") << "en" << 560;
        QTest::newRow("Polish, wide") << "pl" << 1000;
        QTest::newRow("Polish, narrow") << "pl" << 560;
    }
    void geometry() {
        QFETCH(QString, language);
        QFETCH(int, width);
        L10n::setLanguage(language);
        // 1000 px tall so all rows fit without scrolling.
        ProvidersScreen& screen = offline(width, 1000);
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        settle();
        // Checked first, for both languages and both widths.
        QCOMPARE(truncatedTexts(&screen), QStringList());
        for (ProviderRow* row : screen.mainList()->rows() + screen.experimentalList()->rows()) {
            const QRect tile = rectIn(row->tile(), row);
            // 22 px leading inset and a 40 × 40 tile.
            QCOMPARE(tile.left(), 22);
            QCOMPARE(tile.size(), QSize(40, 40));
            const QRect toggle = rectIn(row->toggle(), row);
            // right() is inclusive: in an 800 px row the switch ends at x = 777.
            QCOMPARE(toggle.right(), row->width() - 22 - 1);
            // The name starts 16 px after the tile.
            QVERIFY(rectIn(row->nameLabel(), row).left() == tile.right() + 1 + 16);
            QVERIFY(rectIn(row->hostsLabel(), row).right() < toggle.left());
            // 40 px tile plus 18 px above and 18 px below.
            QVERIFY(row->height() >= 40 + 36);
        }
        const QRect turnOn = rectIn(screen.turnOnButton(), screen.inactiveNote());
        // The button sits 10 px in from the note's trailing edge.
        QCOMPARE(turnOn.right(), screen.inactiveNote()->width() - 10 - 1);
        // Saved in the light scheme, named by language and width.
        saveScreenshot(render(&screen, ColorScheme::light),
                       QStringLiteral("providersscreen-geometry-%1-%2").arg(language).arg(width));
    }

    // The faded rows are visibly lighter than full ones; the badge is warning-coloured.
    void colours_data() {
        // Works only because of the meta-type registration at the top.
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void colours() {
        QFETCH(ColorScheme, scheme);
        ProvidersScreen& screen = offline();
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        // Protection on first, so the reference render is unfaded.
        test::AppModelAccess::setStatus(*m_model, withProtection(Protection::on));
        settle();
        const QColor surface = Theme::surface.resolve(scheme);
        ProviderRow* row = screen.mainList()->rowFor("claude");
        const QImage full = render(&screen, scheme);
        // Takes the colour in the second main row's name area that differs most from the surface,
        // i.e. its text, and expects the full ink within 24.
        const QColor ink = mostDistinct(full, rectIn(row->nameLabel(), &screen), surface);
        FERNHOLM_COMPARE_COLOR(ink, Theme::ink.resolve(scheme), 24);
        // Turning protection off fades the same row in place.
        test::AppModelAccess::setStatus(*m_model, withProtection(Protection::off));
        settle();
        const QImage faded = render(&screen, scheme);
        const QColor fadedInk = mostDistinct(faded, rectIn(row->nameLabel(), &screen), surface);
        // Expected fade is the ink at 0.7 alpha composited over the surface: a channel of 0.1 over
        // 0.9 gives 0.7 × 0.1 + 0.3 × 0.9 = 0.34.
        FERNHOLM_COMPARE_COLOR(fadedInk, over(QColor::fromRgbF(ink.redF(), ink.greenF(), ink.blueF(), 0.7f), surface),
                               16);
        ExperimentalBadge* badge = screen.experimentalList()->rowFor("spellbook")->badge();
        const QRect badgeBox = rectIn(badge, &screen);
        // Looks for the muted theme colour in the badge's box in the faded render.
        QVERIFY(hasInk(faded, badgeBox, Theme::muted.resolve(scheme)));
    }

    void screenshots_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("on");
        QTest::newRow("English, on") << "en" << true;
        QTest::newRow("English, off") << "en" << false;
        // No Polish row with protection on.
        QTest::newRow("Polish, off") << "pl" << false;
    }
    void screenshots() {
        QFETCH(QString, language);
        QFETCH(bool, on);
        L10n::setLanguage(language);
        ProvidersScreen& screen = offline(860, 900);
        test::AppModelAccess::setProviders(*m_model, fourProviders());
        // Protection is only on or off here; no other state is shot.
        test::AppModelAccess::setStatus(*m_model, withProtection(on ? Protection::on : Protection::off));
        settle();
        // Rendered at scale 1.0 in both schemes and saved under language and state.
        saveScreenshot(lightAndDark(&screen, 1.0),
                       QStringLiteral("providersscreen-%1-%2").arg(language, on ? "on" : "off"));
        // The page's title is drawn in both schemes, and no text is cut or laid over other text.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // The header's box is tested against each scheme's background colour in a fresh render
            // at scale 1.0.
            QVERIFY(hasInk(render(&screen, scheme, 1.0), rectIn(screen.header(), &screen),
                           Theme::background.resolve(scheme)));
        }
        // The second textProblems call only builds the failure message, joined by semicolons.
        QVERIFY2(textProblems(&screen).isEmpty(), qPrintable(textProblems(&screen).join(u';')));
    }

    // The window shows this page for its providers tab.
    void inTheWindow() {
        // A fresh model, neither started nor given a link.
        m_model = std::make_unique<AppModel>(quickConfig(), m_fakes->platform());
        // Both flags are stored before the root view reads them on construction.
        m_fakes->defaults->setValue(RootView::setupKey, true);
        m_fakes->defaults->setValue(Tour::flagKey, true);
        RootView root(*m_model, m_fakes->defaults, {}, {});
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Selecting the providers tab must leave a ProvidersScreen as the current page.
        root.select(AppTab::providers);
        QVERIFY(qobject_cast<ProvidersScreen*>(root.page()));
    }
};

// Creates the application object and runs every private slot, each data row separately.
QTEST_MAIN(ProvidersScreenTest)

#include "tst_providersscreen.moc"

/*
 * Tests AlertCenter, which sits over a Defaults store and feeds arranged alert layouts with
 * per-alert sighting times and day-long snoozes. layout() records when each alert id is first seen
 * and forgets ids that drop out of the list, while arranged() orders and hides the same way
 * without touching those sightings. snooze() hides a non-critical alert for 86400 seconds, saves
 * the map under snoozeKey and emits snoozesChanged. The constructor reads that map back, and any
 * malformed entry discards the whole map. The last two tests round-trip snoozes through an INI
 * file with SettingsDefaults.
 */
#include "FernholmKit/platform/Defaults.h"
#include "FernholmKit/presentation/AlertCenter.h"

#include "support/MemoryDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm;
using namespace fernholm::test;
using namespace std::chrono_literals;

using Alerts = QList<AppAlert>;

namespace {

// Fixed start instant; every other time in these tests is an offset from it, so the snooze ends
// fall at exact, predictable seconds.
const Time t0 = timeFromSeconds(1'700'000'000);

// Builds a warning whose title is its own id, with an empty body and no optional parts, so only id
// and level matter to the center.
AppAlert warning(const QString& id) {
    return AppAlert{id, AlertLevel::warning, id, QString(), std::nullopt, std::nullopt, std::nullopt};
}

AppAlert critical(const QString& id) {
    AppAlert a = warning(id);
    a.level = AlertLevel::critical;
    return a;
}

Alerts warnings(const QStringList& ids) {
    Alerts out;
    for (const QString& id : ids) {
        out.append(warning(id));
    }
    return out;
}

// Lists only the warnings the layout shows, in order; critical alerts and the count of hidden
// warnings are left out.
QStringList shown(const AlertLayout& layout) {
    QStringList out;
    for (const AppAlert& a : layout.warnings) {
        out.append(a.id);
    }
    return out;
}

} // namespace

class AlertCenterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two warnings are shown here: with a..e all first seen at t0, ties keep list order, so a and
    // b show and the other three go into moreWarnings.
    void newestWarningsOnTop() {
        MemoryDefaults defaults;
        AlertCenter center(defaults);
        QSignalSpy changed(&center, &AlertCenter::snoozesChanged);

        AlertLayout layout = center.layout(warnings({"a", "b", "c", "d", "e"}), t0);
        QCOMPARE(shown(layout), (QStringList{"a", "b"}));
        QCOMPARE(layout.moreWarnings, 3);
        QCOMPARE(layout.badgeCount(), 5);

        // "f" is first seen at t0+10s, later than a..e at t0, so it goes above them; 6 warnings
        // minus 2 shown leaves 4.
        layout = center.layout(warnings({"a", "b", "c", "d", "e", "f"}), t0 + 10s);
        QCOMPARE(shown(layout), (QStringList{"f", "a"}));
        QCOMPARE(layout.moreWarnings, 4);

        // "b" vanishes for one render and comes back as new.
        center.layout(warnings({"a", "c", "d", "e", "f"}), t0 + 20s);
        // Because "b" was missing at t0+20s its sighting was dropped, so it now counts as first
        // seen at t0+30s, newer than f at t0+10s.
        layout = center.layout(warnings({"a", "b", "c", "d", "e", "f"}), t0 + 30s);
        QCOMPARE(shown(layout), (QStringList{"b", "f"}));

        // Seeing the same alerts again changes nothing.
        layout = center.layout(warnings({"a", "b", "c", "d", "e", "f"}), t0 + 40s);
        QCOMPARE(shown(layout), (QStringList{"b", "f"}));

        // Sightings live only in memory: a run of layouts emits no snoozesChanged and writes
        // nothing to the defaults store.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(defaults.writeCount(), 0);
    }

    // A second list arranged from the same sightings (fewer alerts, snoozes in force) leaves
    // them alone: what it leaves out does not count as new when the full list shows it again.
    void arrangingLeavesTheSightingsAlone() {
        MemoryDefaults defaults;
        AlertCenter center(defaults);
        center.layout(warnings({"a", "b"}), t0);
        center.layout(warnings({"a", "b", "c"}), t0 + 10s);
        center.snooze(warning("c"), t0 + 15s);

        // "c" is snoozed until t0+15s+86400s, so only "a" shows, and "b" being left out of this
        // call must not reset its t0 sighting.
        const AlertLayout fewer = center.arranged(warnings({"a", "c"}), t0 + 20s);
        QCOMPARE(shown(fewer), (QStringList{"a"}));

        // "b" kept its t0 sighting, so it ties with "a" and list order holds, while "c" stays
        // snoozed.
        const AlertLayout full = center.layout(warnings({"a", "b", "c"}), t0 + 30s);
        QCOMPARE(shown(full), (QStringList{"a", "b"}));
        // At t0+30s+86400s the snooze that ended at t0+15s+86400s is over, and "c", first seen at
        // t0+10s, is the newest, so it leads even though "b" is listed first.
        QCOMPARE(center.arranged(warnings({"b", "c", "a"}), t0 + 30s + 86400s).warnings.first().id, "c");
    }

    void snoozedWarningReturnsExactlyAtItsEnd() {
        MemoryDefaults defaults;
        AlertCenter center(defaults);
        QSignalSpy changed(&center, &AlertCenter::snoozesChanged);
        const Alerts alerts = warnings({"a", "b", "c"});

        center.layout(alerts, t0);
        // Each accepted snooze costs exactly one write and one signal.
        center.snooze(warning("a"), t0 + 1s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(defaults.writeCount(), 1);

        // At 86399s into the snooze "a" is still hidden, and the badge counts only the two visible
        // warnings, not the snoozed one.
        AlertLayout layout = center.layout(alerts, t0 + 1s + 86399s);
        QCOMPARE(shown(layout), (QStringList{"b", "c"}));
        QCOMPARE(layout.moreWarnings, 0);
        QCOMPARE(layout.badgeCount(), 2);

        // At exactly 86400s the snooze has run out, so "a" (tied at t0, first in the list) is back
        // on top and pushes "c" into moreWarnings.
        layout = center.layout(alerts, t0 + 1s + 86400s);
        QCOMPARE(shown(layout), (QStringList{"a", "b"}));
        QCOMPARE(layout.moreWarnings, 1);
        QCOMPARE(layout.badgeCount(), 3);
        QCOMPARE(defaults.writeCount(), 1); // expiry itself writes nothing
    }

    void criticalCannotBeSnoozed() {
        MemoryDefaults defaults;
        AlertCenter center(defaults);
        QSignalSpy changed(&center, &AlertCenter::snoozesChanged);

        // Snoozing a critical alert is refused before anything is stored or signalled.
        center.snooze(critical("sidecar_stopped"), t0);
        QCOMPARE(defaults.writeCount(), 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(center.snoozes().isEmpty());

        // A stored snooze under a critical alert's id does not hide it either.
        defaults.setValue(AlertCenter::snoozeKey, QVariantMap{{"sidecar_stopped", secondsSince1970(t0 + 1h)}});
        // A snooze loaded from storage under a critical id is still ignored when arranging, so the
        // alert stays in layout.critical.
        AlertCenter restored(defaults);
        const AlertLayout layout = restored.layout({critical("sidecar_stopped")}, t0);
        QCOMPARE(layout.critical.size(), 1);
    }

    void snoozeDropsExpiredEntries() {
        MemoryDefaults defaults;
        defaults.setValue(AlertCenter::snoozeKey,
                          QVariantMap{{"old", secondsSince1970(t0)}, {"live", secondsSince1970(t0 + 2h)}});
        AlertCenter center(defaults);
        // Loading keeps entries even when their end is already past; they are pruned only when the
        // map is next written.
        QCOMPARE(center.snoozes().size(), 2); // loaded as they are

        // By the final write "old", ending at t0, has expired and is gone, and re-snoozing "live"
        // resets it to a day from now even though its stored end, t0+2h, was later.
        center.snooze(warning("live"), t0);
        center.snooze(warning("new"), t0 + 1h);
        const QVariantMap stored = defaults.value(AlertCenter::snoozeKey).toMap();
        QCOMPARE(stored.keys(), (QStringList{"live", "new"}));
        QCOMPARE(stored.value("live").toDouble(), secondsSince1970(t0 + 86400s));
        QCOMPARE(stored.value("new").toDouble(), secondsSince1970(t0 + 1h + 86400s));
    }

    // Rows pair a raw stored value with the ids expected after loading; plain numbers, integers
    // and numeric text all count as seconds since 1970.
    void storedSnoozes_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("loaded");

        const double later = secondsSince1970(t0 + 1h);
        QTest::newRow("absent") << QVariant() << QStringList{};
        QTest::newRow("not a map") << QVariant(QStringLiteral("a")) << QStringList{};
        QTest::newRow("numbers") << QVariant(QVariantMap{{"a", later}, {"b", 1'700'000'000}}) << QStringList{"a", "b"};
        QTest::newRow("numbers as text") << QVariant(QVariantMap{{"a", QString::number(later, 'f', 3)}})
                                         << QStringList{"a"};
        // A single unreadable entry empties the whole map rather than keeping the good one, and
        // the list and NaN rows below go the same way.
        QTest::newRow("one entry not a number")
            << QVariant(QVariantMap{{"a", later}, {"b", QStringLiteral("tomorrow")}}) << QStringList{};
        QTest::newRow("one entry a list")
            << QVariant(QVariantMap{{"a", later}, {"b", QVariantList{later}}}) << QStringList{};
        QTest::newRow("not a moment") << QVariant(QVariantMap{{"a", later}, {"b", qQNaN()}}) << QStringList{};
        // A huge but finite number is a valid end and is kept.
        QTest::newRow("far future is kept") << QVariant(QVariantMap{{"a", 1e300}}) << QStringList{"a"};
    }

    void storedSnoozes() {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, loaded);
        MemoryDefaults defaults;
        if (stored.isValid()) {
            defaults.setValue(AlertCenter::snoozeKey, stored);
        }
        AlertCenter center(defaults);
        QStringList keys = center.snoozes().keys();
        keys.sort();
        QCOMPARE(keys, loaded);
        if (!loaded.isEmpty()) {
            // Every row that loads "a" has it ending after t0, so the only warning is hidden and
            // nothing shows.
            QCOMPARE(center.layout(warnings({"a"}), t0).warnings.size(), 0);
        }
    }

    // The first scope writes through one SettingsDefaults and syncs to the INI file before it is
    // destroyed; a fresh instance must read the same end time back.
    void snoozeSurvivesARestart() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.ini"));
        {
            SettingsDefaults defaults(path);
            AlertCenter center(defaults);
            center.snooze(warning("bypass:bypass:Profile 1"), t0);
            defaults.sync();
        }
        SettingsDefaults defaults(path);
        AlertCenter center(defaults);
        // The end read back from the file equals the written one to the second: t0 plus one day.
        QCOMPARE(center.snoozes().value(QStringLiteral("bypass:bypass:Profile 1")), t0 + 86400s);
        const Alerts alerts = warnings({"bypass:bypass:Profile 1", "other"});
        QCOMPARE(shown(center.layout(alerts, t0 + 86399s)), QStringList{"other"});
        QCOMPARE(shown(center.layout(alerts, t0 + 86400s)), (QStringList{"bypass:bypass:Profile 1", "other"}));
    }

    // A non-number written to the INI file makes the reload drop every snooze, so both warnings
    // show.
    void nonNumberInTheFileDropsAllSnoozes() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("defaults.ini"));
        {
            SettingsDefaults defaults(path);
            defaults.setValue(AlertCenter::snoozeKey,
                              QVariantMap{{"a", secondsSince1970(t0 + 1h)}, {"b", QStringLiteral("soon")}});
            defaults.sync();
        }
        SettingsDefaults defaults(path);
        AlertCenter center(defaults);
        QVERIFY(center.snoozes().isEmpty());
        QCOMPARE(shown(center.layout(warnings({"a", "b"}), t0)), (QStringList{"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(AlertCenterTest)
#include "tst_alertcenter.moc"

// The settings file: each change written whole and read back by the next store as it was
// written, however soon; a write that fails says why, keeps the file as it was and keeps the
// change for the next write that can be made. store() and forget() hold at once, write off the
// caller's thread, the newest change winning and a refused one written again later, and answer as
// setValue does.
#include "FernholmKit/async/WriteBehind.h"
#include "FernholmKit/platform/Defaults.h"
#include "support/FileSizeLimit.h"
#include "support/ReadOnlyFolder.h"
#include "support/StuckWriter.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>

#include <vector>

using namespace fernholm;

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class SettingsDefaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each kind of value the program stores reads back the same through the typed readers, from
    // a store made afresh on the file; so do files QSettings wrote itself.
    void valuesSurviveARestart_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("byQSettings"); // the file was written by QSettings, as before
        const QVariantMap snoozes{{QStringLiteral("bypass:a"), 1.7e9}, {QStringLiteral("b"), 42.5}};
        for (const bool byQSettings : {false, true}) {
            const char* by = byQSettings ? ", written by QSettings" : "";
            QTest::addRow("text%s", by) << "appLanguage" << QVariant(QStringLiteral("pl „ż” ; = \\ \" #x"))
                                        << byQSettings;
            QTest::addRow("Boolean%s", by) << "hasSeenTour" << QVariant(true) << byQSettings;
            QTest::addRow("number%s", by) << "count" << QVariant(2.25) << byQSettings;
            QTest::addRow("map of numbers%s", by) << "snoozes" << QVariant(snoozes) << byQSettings;
            QTest::addRow("in a group%s", by) << "group/key" << QVariant(QStringLiteral("v")) << byQSettings;
        }
    }
    void valuesSurviveARestart() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, byQSettings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/Tarvine.conf"));
        if (byQSettings) {
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QStringLiteral("other"), QStringLiteral("kept"));
            settings.setValue(key, value);
        } else {
            SettingsDefaults defaults(path);
            QCOMPARE(defaults.setValue(QStringLiteral("other"), QStringLiteral("kept")), std::nullopt);
            QCOMPARE(defaults.setValue(key, value), std::nullopt);
            QCOMPARE(defaults.value(key), value);
        }
        const SettingsDefaults again(path);
        QCOMPARE(again.string(QStringLiteral("other")), std::optional<QString>(QStringLiteral("kept")));
        switch (value.typeId()) {
        case QMetaType::Bool:
            QCOMPARE(again.boolean(key), std::optional<bool>(value.toBool()));
            break;
        case QMetaType::Double:
            QCOMPARE(again.number(key), std::optional<double>(value.toDouble()));
            break;
        case QMetaType::QVariantMap:
            QCOMPARE(again.numberMap(key)->value(QStringLiteral("bypass:a")), 1.7e9);
            QCOMPARE(again.numberMap(key)->value(QStringLiteral("b")), 42.5);
            break;
        default:
            QCOMPARE(again.string(key), std::optional<QString>(value.toString()));
        }
    }

    // A store made right after another rewrote the file reads what was written last, however
    // little time went by and though the file kept its size.
    void aFileRewrittenAtOnceReadsAsWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tarvine.conf"));
        SettingsDefaults writer(path);
        for (int i = 0; i < 20; ++i) {
            const QString language = i % 2 == 0 ? QStringLiteral("en") : QStringLiteral("pl");
            QCOMPARE(writer.setValue(QStringLiteral("appLanguage"), language), std::nullopt);
            QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appLanguage")), std::optional<QString>(language));
        }
    }

    void removes() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tarvine.conf"));
        SettingsDefaults defaults(path);
        defaults.setValue(QStringLiteral("a"), 1);
        defaults.setValue(QStringLiteral("a/b"), 2);
        defaults.setValue(QStringLiteral("ab"), 3);
        QCOMPARE(defaults.remove(QStringLiteral("a")), std::nullopt);
        const SettingsDefaults afterRemove(path);
        QVERIFY(!afterRemove.contains(QStringLiteral("a")));
        QVERIFY(!afterRemove.contains(QStringLiteral("a/b")));
        QCOMPARE(afterRemove.number(QStringLiteral("ab")), std::optional<double>(3));

        QCOMPARE(defaults.removeAll(), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!defaults.contains(QStringLiteral("ab")));
        QVERIFY(!SettingsDefaults(path).contains(QStringLiteral("ab")));
        QCOMPARE(defaults.removeAll(), std::nullopt); // nothing left to remove
    }

    // A write cut short, while the bytes go out or at their last flush (where QSettings' own
    // write reports success), leaves the file as it was; the change still holds, and goes out
    // with the next write that can be made.
    void aWriteCutShortKeepsTheFile_data() {
        QTest::addColumn<int>("size"); // of the value written
        QTest::newRow("cut short at the last flush") << 2000;
        QTest::newRow("cut short while written") << 40 * 1024;
    }
    void aWriteCutShortKeepsTheFile() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Tarvine.conf"));
        SettingsDefaults defaults(path);
        QCOMPARE(defaults.setValue(QStringLiteral("appLanguage"), QStringLiteral("en")), std::nullopt);
        const QByteArray before = contents(path);
        const QString long_(size, u'x');

        std::optional<QString> failure;
        {
            test::FileSizeLimit limit(before.size() + 100);
            QVERIFY(limit.active());
            failure = defaults.setValue(QStringLiteral("note"), long_);
        }
        // The limit holds for every file of the process, the text QSettings makes in the temporary
        // folder first included, and QSettings cannot say why that came out short.
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QCOMPARE(contents(path), before);
        QCOMPARE(filesIn(dir.path()), QStringList{"Tarvine.conf"});
        QCOMPARE(defaults.string(QStringLiteral("note")), std::optional<QString>(long_));

        QCOMPARE(defaults.setValue(QStringLiteral("appLanguage"), QStringLiteral("pl")), std::nullopt);
        const SettingsDefaults again(path);
        QCOMPARE(again.string(QStringLiteral("note")), std::optional<QString>(long_));
        QCOMPARE(again.string(QStringLiteral("appLanguage")), std::optional<QString>(QStringLiteral("pl")));
    }

    void aFolderThatCannotBeMadeIsAFailure() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        SettingsDefaults defaults(dir.filePath(QStringLiteral("config/Tarvine.conf")));
        const std::optional<QString> failure = defaults.setValue(QStringLiteral("appLanguage"), QStringLiteral("pl"));
        QVERIFY(failure);
        QVERIFY(!failure->isEmpty());
        QCOMPARE(defaults.string(QStringLiteral("appLanguage")), std::optional<QString>(QStringLiteral("pl")));
    }

    // Changes stored and forgotten one after the other without waiting: each holds at once, each
    // answers, and the file ends with all of them, the newest last.
    void storesAnswerInOrderAndTheNewestIsOnDisk() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/Tarvine.conf"));
        SettingsDefaults defaults(path);
        std::vector<QCoro::Task<std::optional<QString>>> answers;
        answers.push_back(defaults.store(QStringLiteral("appLanguage"), QStringLiteral("en")));
        answers.push_back(defaults.store(QStringLiteral("appAppearance"), QStringLiteral("dark")));
        answers.push_back(defaults.store(QStringLiteral("tourSeen"), true));
        answers.push_back(defaults.forget(QStringLiteral("tourSeen")));
        answers.push_back(defaults.store(QStringLiteral("appLanguage"), QStringLiteral("pl „zażółć” 🛡")));
        QCOMPARE(defaults.string(QStringLiteral("appLanguage")),
                 std::optional<QString>(QStringLiteral("pl „zażółć” 🛡")));
        QVERIFY(!defaults.contains(QStringLiteral("tourSeen")));
        for (auto& answer : answers) {
            QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
        }
        const SettingsDefaults again(path);
        QCOMPARE(again.string(QStringLiteral("appLanguage")),
                 std::optional<QString>(QStringLiteral("pl „zażółć” 🛡")));
        QCOMPARE(again.string(QStringLiteral("appAppearance")), std::optional<QString>(QStringLiteral("dark")));
        QVERIFY(!again.contains(QStringLiteral("tourSeen")));
        // A write on the calling thread after them lands after them.
        QCOMPARE(defaults.setValue(QStringLiteral("appAppearance"), QStringLiteral("light")), std::nullopt);
        QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appAppearance")),
                 std::optional<QString>(QStringLiteral("light")));
    }

    void aStoreThatCannotBeWrittenSaysWhy() {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        SettingsDefaults defaults(dir.filePath(QStringLiteral("config/Tarvine.conf")));
        const std::optional<QString> failure =
            QCoro::waitFor(defaults.store(QStringLiteral("appLanguage"), QStringLiteral("pl")));
        QVERIFY(failure && !failure->isEmpty());
        QCOMPARE(defaults.string(QStringLiteral("appLanguage")), std::optional<QString>(QStringLiteral("pl")));
    }

    // A change stored off the caller's thread: it lands; a refusal is said, the change holds and
    // is written again on its own once the disk takes it; the newest of changes made while one is
    // written wins; and while the disk does not answer, the caller's thread goes on and the way out
    // waits no longer than its bound.
    void aStoreOffTheCallersThread_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("lands, with Polish letters and an emoji") << "lands";
        QTest::newRow("a folder in the file's place: said, written later") << "folder";
        QTest::newRow("a read-only folder: said, written later") << "read-only";
        QTest::newRow("changed again while written: the newest wins") << "changed";
        QTest::newRow("the disk does not answer: the caller goes on") << "stuck";
    }
    void aStoreOffTheCallersThread() {
        QFETCH(QString, how);
        const QString polish = QStringLiteral("pl „zażółć gęślą jaźń” 🛡️");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("Tarvine.conf"));
        SettingsDefaults defaults(path);
        QSignalSpy written(defaults.writes(), &WriteBehind::written);
        QSignalSpy failed(defaults.writes(), &WriteBehind::failed);

        if (how == QLatin1String("lands")) {
            QCOMPARE(QCoro::waitFor(defaults.store(QStringLiteral("appLanguage"), polish)), std::nullopt);
            QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
            QCOMPARE(written.size(), 1);
        } else if (how == QLatin1String("folder") || how == QLatin1String("read-only")) {
            std::unique_ptr<test::ReadOnlyFolder> readOnly;
            if (how == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path));
            } else {
                QCOMPARE(defaults.setValue(QStringLiteral("appAppearance"), QStringLiteral("dark")), std::nullopt);
                readOnly = std::make_unique<test::ReadOnlyFolder>(folder);
                QVERIFY2(readOnly->active(), "the folder could not be made read-only");
            }
            const std::optional<QString> failure =
                QCoro::waitFor(defaults.store(QStringLiteral("appLanguage"), polish));
            QVERIFY(failure && !failure->isEmpty());
            QCOMPARE(defaults.string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
            QVERIFY(failed.wait()); // tried again on its own
            if (readOnly) {
                QVERIFY(!SettingsDefaults(path).contains(QStringLiteral("appLanguage")));
                readOnly.reset();
            } else {
                QVERIFY(QDir(path).removeRecursively());
            }
            QVERIFY(written.wait());
            QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
        } else if (how == QLatin1String("changed")) {
            test::StuckWriter stuck;
            QVERIFY(stuck.active());
            QCoro::Task<std::optional<QString>> first =
                defaults.store(QStringLiteral("appLanguage"), QStringLiteral("en"));
            QCoro::Task<std::optional<QString>> second =
                defaults.store(QStringLiteral("appLanguage"), QStringLiteral("pl"));
            QCoro::Task<std::optional<QString>> third = defaults.store(QStringLiteral("appLanguage"), polish);
            stuck.release();
            QCOMPARE(QCoro::waitFor(std::move(third)), std::nullopt);
            QCOMPARE(QCoro::waitFor(std::move(second)), std::nullopt);
            QCOMPARE(QCoro::waitFor(std::move(first)), std::nullopt);
            QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
            QCOMPARE(written.size(), 1); // the first write, then the newest; the one between never
        } else {
            test::StuckWriter stuck;
            QVERIFY(stuck.active());
            QCoro::Task<std::optional<QString>> answer = defaults.store(QStringLiteral("appLanguage"), polish);
            bool fired = false;
            QTimer::singleShot(0, defaults.writes(), [&fired] { fired = true; });
            QTRY_VERIFY(fired);
            QCOMPARE(defaults.string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
            QVERIFY(!QFile::exists(path));
            QVERIFY(!WriteBehind::finishAll(std::chrono::milliseconds(50)));
            stuck.release();
            QCOMPARE(QCoro::waitFor(std::move(answer)), std::nullopt);
            QCOMPARE(SettingsDefaults(path).string(QStringLiteral("appLanguage")), std::optional<QString>(polish));
        }
    }
};

QTEST_GUILESS_MAIN(SettingsDefaultsTest)
#include "tst_settingsdefaults.moc"

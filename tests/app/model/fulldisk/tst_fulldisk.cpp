// The files the program writes for the user, written onto a home folder that is really full: a
// small tmpfs of the test's own (with-small-home.sh), filled to its last page before each write.
// Each write fails with the system's reason, the window says so where the user acted, and the
// file it was to replace stays as it was, with nothing left beside it. Once there is room again,
// the next write goes through whole.
#include "FernholmApp/components/controls/SegmentedControl.h"
#include "FernholmApp/components/controls/VSwitch.h"
#include "FernholmApp/components/layout/SettingsRows.h"
#include "FernholmApp/components/text/TextLabel.h"
#include "FernholmApp/model/AppModel.h"
#include "FernholmApp/pages/settings/SettingsScreen.h"
#include "FernholmApp/shell/RootView.h"
#include "FernholmApp/studio/DocumentWriter.h"
#include "FernholmApp/theme/Appearance.h"
#include "FernholmKit/platform/Defaults.h"
#include "FernholmKit/platform/XdgAutostart.h"
#include "FernholmKit/presentation/Tour.h"
#include "FernholmKit/supervision/SystemProxyCleaner.h"
#include "FernholmKit/text/L10n.h"
#include "app/support/AppModelAccess.h"
#include "app/support/LayoutTesting.h"
#include "app/support/TestPlatform.h"
#include "app/support/ViewTesting.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTest>

#include <cerrno>
#include <functional>

using namespace fernholm;
using namespace fernholm::test;

namespace {

QString home() {
    return QDir::homePath();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void clickSwitch(VSwitch* toggle) {
    QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->trackRect().center().toPoint());
}

// The home folder filled to its last page, and emptied again.
class FullHome {
public:
    FullHome() : m_path(QDir(home()).filePath(QStringLiteral(".filler"))) {}
    ~FullHome() { empty(); }

    // Whether the home folder took bytes until the system said it was full.
    bool fill() {
        QFile filler(m_path);
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray page(4096, 'f');
        while (filler.write(page) == page.size()) {
        }
        return filler.errorString() == qt_error_string(ENOSPC) && QStorageInfo(home()).bytesAvailable() < 4096;
    }
    void empty() { QFile::remove(m_path); }

private:
    QString m_path;
};

// One of the program's writers: version n of the file it keeps, and a mark found only in that
// version.
struct Writer {
    QString path;
    std::function<std::optional<QString>(int version)> write;
    std::function<QByteArray(int version)> mark;
};

Writer writerFor(const QString& name) {
    if (name == QLatin1String("settings")) {
        const QString path = QDir(home()).filePath(QStringLiteral(".config/Orvendale/Tarvine.conf"));
        auto settings = std::make_shared<SettingsDefaults>(path);
        const auto language = [](int version) {
            return version == 1 ? QStringLiteral("en") : QStringLiteral("pl");
        };
        return {
            path,
            [settings, language](int version) { return settings->setValue(RootView::languageKey, language(version)); },
            [language](int version) {
                return "appLanguage=" + language(version).toLatin1();
            }};
    }
    if (name == QLatin1String("autostart entry")) {
        const QMap<QString, QString> env{{QStringLiteral("HOME"), home()},
                                         {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};
        const QString path = XdgAutostartItem(env, QString()).entryPath();
        return {path,
                [env](int version) {
                    return XdgAutostartItem(env, QStringLiteral("/opt/tarvine-%1/tarvine").arg(version)).registerItem();
                },
                [](int version) {
                    return "/opt/tarvine-" + QByteArray::number(version);
                }};
    }
    const QString path = QDir(home()).filePath(QStringLiteral("Documents/report.txt"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const auto document = [](int version) {
        return "version " + QByteArray::number(version) + QByteArray(3000, 'd');
    };
    // As the studio host saves: on the thread pool.
    return {path, [path, document](int version) { return writeDocumentInBackground(path, document(version)).result(); },
            [](int version) {
                return "version " + QByteArray::number(version);
            }};
}

} // namespace

class FullDiskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Not on the machine's own disk: the test would fill it.
        const QStorageInfo storage(home());
        QVERIFY2(storage.fileSystemType() == "tmpfs" && storage.bytesTotal() <= 16 * 1024 * 1024,
                 "run under fulldisk/with-small-home.sh: the home folder must be a small tmpfs of its own");
        useBundledResources();
    }
    // Each test starts from an empty home folder.
    void init() {
        const QFileInfoList entries =
            QDir(home()).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo& entry : entries) {
            QVERIFY(entry.isDir() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath()));
        }
    }
    void cleanup() {
        L10n::setLanguage(QStringLiteral("en"));
        Appearance::instance().setAppAppearance(QString());
        Appearance::instance().setPortalScheme(std::nullopt);
    }

    void aWriteOntoAFullDiskKeepsTheOldFile_data() {
        QTest::addColumn<QString>("writer");
        QTest::newRow("settings") << "settings";
        QTest::newRow("autostart entry") << "autostart entry";
        QTest::newRow("studio document") << "studio document";
    }
    void aWriteOntoAFullDiskKeepsTheOldFile() {
        QFETCH(QString, writer);
        const Writer w = writerFor(writer);
        QCOMPARE(w.write(1), std::nullopt);
        const QByteArray old = contents(w.path);
        QVERIFY(old.contains(w.mark(1)));
        const QString folder = QFileInfo(w.path).absolutePath();
        const QStringList files = filesIn(folder);

        FullHome full;
        QVERIFY(full.fill());
        QCOMPARE(w.write(2), std::optional<QString>(qt_error_string(ENOSPC)));
        QCOMPARE(contents(w.path), old);
        QCOMPARE(filesIn(folder), files);

        full.empty();
        QCOMPARE(w.write(2), std::nullopt);
        QVERIFY(contents(w.path).contains(w.mark(2)));
        QCOMPARE(filesIn(folder), files);
    }

    // The gateway's parked proxy settings, rewritten with the entries still to restore: on a full
    // disk the file keeps every entry (the restored one is merely restored again next time) and
    // the failure goes to the log, as nothing in the window asked for it.
    void theParkedProxySettingsStayWholeOnAFullDisk() {
        const QString folder = QDir(home()).filePath(QStringLiteral(".local/share/Tarvine"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(QStringLiteral("_proxy_parked.json"));
        // Not a raw string: moc takes the "//" in one for the start of a comment.
        const QByteArray parked(
            "{\"Wired connection 1\":{\"pac_url\":\"http://wpad/a.pac\"},\"Stuck\":{\"wpad_on\":true}}");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(parked), parked.size());
        }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QList<QStringList> ran;
        const SystemProxyCleaner::Runner run = [&ran](const QStringList& arguments) {
            ran.append(arguments);
            return std::optional<QString>(QString());
        };

        FullHome full;
        QVERIFY(full.fill());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QRegularExpression::escape(qt_error_string(ENOSPC)) + "$"));
        SystemProxyCleaner::restoreParked(path, {QStringLiteral("Stuck")}, run);
        QCOMPARE(ran, (QList<QStringList>{{"-setautoproxyurl", "Wired connection 1", "http://wpad/a.pac"}}));
        QCOMPARE(contents(path), parked);
        QCOMPARE(filesIn(folder), QStringList{"_proxy_parked.json"});

        full.empty();
        SystemProxyCleaner::restoreParked(path, {QStringLiteral("Stuck")}, run);
        QCOMPARE(QJsonDocument::fromJson(contents(path)), QJsonDocument::fromJson(R"({"Stuck":{"wpad_on":true}})"));
        const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path) & mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The settings page over the real settings file and autostart entry: each choice made while
    // the disk is full still applies, and its row says it was not saved and why, also on the page
    // built anew in the language just chosen; the files stay as they were. Once there is room
    // again the first choice made saves every one, and the refused login switch is made on its own.
    void theSettingsPageSaysWhatWasNotSaved() {
        Appearance::instance().setPortalScheme(2u);
        const QString settingsPath = QDir(home()).filePath(QStringLiteral(".config/Orvendale/Tarvine.conf"));
        auto settings = std::make_shared<SettingsDefaults>(settingsPath);
        QCOMPARE(settings->setValue(RootView::setupKey, true), std::nullopt);
        QCOMPARE(settings->setValue(Tour::flagKey, true), std::nullopt);
        const QMap<QString, QString> env{{QStringLiteral("HOME"), home()},
                                         {QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")}};
        auto autostart = std::make_shared<XdgAutostartItem>(env, QCoreApplication::applicationFilePath());
        const QString autostartFolder = QFileInfo(autostart->entryPath()).absolutePath();
        TestPlatform fakes;
        Platform platform = fakes.platform();
        platform.defaults = settings;
        platform.loginItem = autostart;
        AppModel model(quickConfig(), platform);
        test::AppModelAccess::setLink(model, SidecarLink::stopped);
        RootView root(model, settings, {}, {});
        root.resize(1100, 760);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        root.select(AppTab::settings);
        QPointer<SettingsScreen> page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        click(page->appearanceControl()->segments().at(1));
        // Written off the GUI thread: on disk a moment later.
        QTRY_VERIFY(contents(settingsPath).contains("appAppearance=light"));
        const QByteArray stored = contents(settingsPath);

        FullHome full;
        QVERIFY(full.fill());
        const QString fullDisk = qt_error_string(ENOSPC);
        click(page->appearanceControl()->segments().at(2));
        QCOMPARE(Appearance::instance().scheme(), ColorScheme::dark);
        QTRY_VERIFY(page->appearanceRow()->label()->detail()->isVisible());
        QCOMPARE(page->appearanceRow()->label()->detail()->text(), SettingsScreen::notStoredDetail(fullDisk));

        clickSwitch(page->loginSwitch());
        // Written off the GUI thread: the error line follows once the write has failed.
        QTRY_COMPARE(model.loginItemError(), std::optional<QString>("Couldn't change this: " + fullDisk));
        QVERIFY(!page->loginSwitch()->isOn());
        QCOMPARE(page->loginRow()->label()->detail()->text(), "Couldn't change this: " + fullDisk);
        QCOMPARE(filesIn(autostartFolder), QStringList{}); // not an empty entry

        click(page->languageControl()->segments().at(1));
        QTRY_VERIFY(!page);
        QCOMPARE(L10n::language(), QStringLiteral("pl"));
        page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        const QString notSaved =
            QStringLiteral("Nie zapisano: %1. Ten wybór obowiązuje do zamknięcia Tarvine.").arg(fullDisk);
        QTRY_COMPARE(page->languageRow()->label()->detail()->text(), notSaved);
        QCOMPARE(page->appearanceRow()->label()->detail()->text(), notSaved);
        QVERIFY(page->appearanceRow()->label()->detail()->isVisible());
        QCOMPARE(contents(settingsPath), stored);
        QCOMPARE(filesIn(QFileInfo(settingsPath).absolutePath()), QStringList{"Tarvine.conf"});
        saveScreenshot(render(&root, ColorScheme::dark), QStringLiteral("fulldisk-settings-pl"));

        full.empty();
        click(page->languageControl()->segments().at(0));
        QTRY_VERIFY(!page);
        page = qobject_cast<SettingsScreen*>(root.page());
        QVERIFY(page);
        settle();
        QTRY_VERIFY(!model.settingFailure());
        QVERIFY(!page->languageRow()->label()->detail()->isVisible());
        QVERIFY(!page->appearanceRow()->label()->detail()->isVisible());
        const SettingsDefaults reread(settingsPath);
        QCOMPARE(reread.string(RootView::languageKey), std::optional<QString>(QStringLiteral("en")));
        QCOMPARE(reread.string(RootView::appearanceKey), std::optional<QString>(QStringLiteral("dark")));
        // The refused switch is made again on its own once the disk has room, after a pause that
        // doubles from a second to a minute.
        QTRY_VERIFY_WITH_TIMEOUT(page->loginSwitch()->isOn(), 70'000);
        QCOMPARE(model.loginItemError(), std::nullopt);
        QCOMPARE(autostart->state(), LoginItemState::enabled);
    }
};

QTEST_MAIN(FullDiskTest)
#include "tst_fulldisk.moc"

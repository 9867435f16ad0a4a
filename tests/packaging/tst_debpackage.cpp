// The Debian package: `cpack -G DEB` of the build tree into a temporary folder, read back with
// dpkg-deb and checked with lintian, against an install of the same tree (DESTDIR, prefix /usr).
#include "InstalledTree.h"
#include "support/BuildTree.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace fernholm::test;

class DebPackageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_package;
    QString m_stage;
    // What lintian says of the package: it unpacks and reads every binary, which takes minutes for
    // a sanitizer build, so it is asked once.
    Run m_lintian;

    // The control fields of the package, as dpkg-deb shows them.
    QString field(const QString& name) const {
        const Run shown = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_package, name});
        return shown.code == 0 ? shown.output.trimmed() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        const QString output = m_root.filePath(QStringLiteral("package"));
        const Run packed = run(QStringLiteral(FERNHOLM_CPACK),
                               {"-G", "DEB", "--config",
                                fernholm::test::buildRoot() + QStringLiteral("/CPackConfig.cmake"), "-B", output});
        QVERIFY2(packed.code == 0, qPrintable(packed.output));
        const QStringList debs = QDir(output).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        m_package = QDir(output).filePath(debs.first());

        m_stage = m_root.filePath(QStringLiteral("stage"));
        const Run installed = install(QStringLiteral("/usr"), m_stage);
        QVERIFY2(installed.code == 0, qPrintable(installed.output));

        m_lintian = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), m_package});
    }

    void theControlFieldsNameThisRelease() {
        const Run architecture = run(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("tarvine"));
        QCOMPARE(field(QStringLiteral("Version")), QStringLiteral(FERNHOLM_VERSION));
        QCOMPARE(field(QStringLiteral("Architecture")), architecture.output.trimmed());
        QVERIFY(QRegularExpression(QStringLiteral(R"(^\S.* <[^@\s]+@[^@\s]+\.\w+>$)"))
                    .match(field(QStringLiteral("Maintainer")))
                    .hasMatch());
        QVERIFY(!field(QStringLiteral("Description")).isEmpty());
    }

    // Computed from what the program and its libraries link, with the versions they need; never
    // a package for its own private libraries.
    void theDependenciesComeFromTheLinkedLibraries_data() {
        QTest::addColumn<QString>("package");
        for (const char* package : {"libc6", "libstdc\\+\\+6", "libqt6core6", "libqt6gui6", "libqt6widgets6",
                                    "libqt6network6", "libqt6dbus6", "libqt6svg6", "libqt6webenginewidgets6",
                                    "libqcoro6core0", "libsecret-1-0", "libglib2\\.0-0", "libicu\\d+"}) {
            QTest::newRow(package) << QString::fromLatin1(package);
        }
    }
    void theDependenciesComeFromTheLinkedLibraries() {
        QFETCH(QString, package);
        const QString depends = field(QStringLiteral("Depends"));
        const QRegularExpression versioned(QStringLiteral(R"((^|, )%1 \(>= [^)]+\)(,|$))").arg(package));
        QVERIFY2(versioned.match(depends).hasMatch(), qPrintable(depends));
        QVERIFY2(!depends.contains(QLatin1String("ernholm"), Qt::CaseInsensitive), qPrintable(depends));
    }

    void theContentsAreTheInstalledFiles() {
        const Run listed = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_package});
        QCOMPARE(listed.code, 0);
        QStringList packaged;
        for (const QString& line : listed.output.split(u'\n', Qt::SkipEmptyParts)) {
            // "-rw-r--r-- root/root 1234 2026-01-01 12:00 ./usr/bin/tarvine"; folders end in "/".
            QString path = line.section(u' ', -1);
            if (line.startsWith(u'd')) {
                continue;
            }
            QVERIFY2(path.startsWith(QLatin1String("./")), qPrintable(line));
            packaged << path.mid(2);
        }
        packaged.sort();
        QStringList installed = filesUnder(m_stage);
        QVERIFY(installed.contains(QStringLiteral("usr/bin/tarvine")));
        QCOMPARE(packaged, installed);
    }

    // Qt's Wayland platform, so that a Wayland session runs the program natively; dbus-run-session,
    // so that the proxy can be put back after the session bus went.
    void itRecommendsWhatItRunsBetterWith_data() {
        QTest::addColumn<QString>("package");
        QTest::newRow("Qt's Wayland platform") << QStringLiteral("qt6-wayland");
        QTest::newRow("dbus-run-session") << QStringLiteral("dbus-bin");
        QTest::newRow("Qt's own texts in Polish") << QStringLiteral("qt6-translations-l10n");
    }
    void itRecommendsWhatItRunsBetterWith() {
        QFETCH(QString, package);
        QVERIFY2(field(QStringLiteral("Recommends")).split(QStringLiteral(", ")).contains(package),
                 qPrintable(field(QStringLiteral("Recommends"))));
    }

    // The libraries are private to the program: no maintainer script runs ldconfig for them.
    void noMaintainerScriptRunsLdconfig() {
        const Run contents =
            run(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("dpkg-deb --ctrl-tarfile '%1' | tar -t").arg(m_package)});
        QCOMPARE(contents.code, 0);
        QVERIFY2(!contents.output.contains(QLatin1String("postinst")) &&
                     !contents.output.contains(QLatin1String("postrm")),
                 qPrintable(contents.output));
        QVERIFY2(!m_lintian.output.contains(QLatin1String("ldconfig")), qPrintable(m_lintian.output));
    }

    void lintianFindsNoErrors() {
        QVERIFY2(m_lintian.code == 0, qPrintable(m_lintian.output));
        QVERIFY2(!QRegularExpression(QStringLiteral("^E: "), QRegularExpression::MultilineOption)
                      .match(m_lintian.output)
                      .hasMatch(),
                 qPrintable(m_lintian.output));
    }
};

QTEST_GUILESS_MAIN(DebPackageTest)

#include "tst_debpackage.moc"

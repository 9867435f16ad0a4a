// The gateway does not outlive the program that launched it, however that program ends: the
// stand-in here sets no parent-death signal of its own (FAKE_GW_DESKTOP_PROXY=1, as the gateway
// does), and its launcher, a small program of its own, is killed under it.
#include "support/BuildTree.h"
#include "support/LoopbackPort.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A process that is gone, or a zombie waiting to be reaped by whoever took it over.
bool isGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class GatewayLifetimeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theGatewayDiesWithItsProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("a crash (SIGABRT)") << int(SIGABRT);
    }
    void theGatewayDiesWithItsProgram() {
        QFETCH(int, signal);
        QTemporaryDir folder;
        const QString checkout = folder.filePath(QStringLiteral("repo"));
        QVERIFY(QDir().mkpath(checkout + QStringLiteral("/.venv/bin")));
        QVERIFY(QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY),
                            checkout + QStringLiteral("/.venv/bin/python")));
        const QString dump = folder.filePath(QStringLiteral("dump.json"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAKE_GW_DESKTOP_PROXY"), QStringLiteral("1"));
        env.insert(QStringLiteral("FAKE_GW_DUMP"), dump);
        QProcess launcher;
        launcher.setProcessEnvironment(env);
        launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        launcher.start(fernholm::test::inBuild(FERNHOLM_LAUNCH_GATEWAY),
                       {checkout, QString::number(fernholm::test::freeLoopbackPort())});
        QVERIFY(launcher.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(launcher.canReadLine() || launcher.state() == QProcess::NotRunning, 30'000);
        QCOMPARE(launcher.readLine().trimmed(), QByteArray("ready"));
        QFile file(dump);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 gateway = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("pid")).toInteger();
        QVERIFY(gateway > 0);
        QVERIFY(!isGone(gateway));

        QCOMPARE(::kill(static_cast<pid_t>(launcher.processId()), signal), 0);
        QVERIFY(launcher.waitForFinished(30'000));
        QCOMPARE(launcher.exitStatus(), QProcess::CrashExit);
        QTRY_VERIFY_WITH_TIMEOUT(isGone(gateway), 30'000);
    }
};

QTEST_GUILESS_MAIN(GatewayLifetimeTest)
#include "tst_gatewaylifetime.moc"

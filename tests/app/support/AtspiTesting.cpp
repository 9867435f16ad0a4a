/*
 * Checks that the session's accessibility bus can be reached and runs pyatspi clients against this
 * process. The client runs while a local event loop spins, so the test process can answer the
 * client's calls into it. The loop ends when the client finishes, fails or runs out of time. The
 * client is then killed if it is still running, so each run leaves no process behind.
 */
#include "app/support/AtspiTesting.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace fernholm::test {

QString startAccessibilityBus() {
    const QDBusReply<QString> address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
    // The address itself is not used: only whether the call succeeded matters, so an empty string
    // means success.
    return address.isValid() ? QString() : address.error().message();
}

AtspiClientRun runAtspiClient(const QString& script, const QStringList& arguments) {
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&client, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&client, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(45'000, &loop, &QEventLoop::quit); // the client gives up after 30 s itself
    client.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{script, QString::number(QCoreApplication::applicationPid())} + arguments);
    // A failed start has already emitted errorOccurred before the loop exists, so entering the
    // loop then would wait out the whole timer.
    if (client.state() != QProcess::NotRunning) {
        loop.exec();
    }
    AtspiClientRun run;
    // A crash, a failed start or a client still running when the timer fired all count as not
    // finished, and exitCode stays -1 for them.
    run.finished = client.state() == QProcess::NotRunning && client.exitStatus() == QProcess::NormalExit &&
                   client.error() != QProcess::FailedToStart;
    run.exitCode = run.finished ? client.exitCode() : -1;
    // Read before any kill, so what a timed-out client printed is still returned.
    run.output = QString::fromUtf8(client.readAllStandardOutput());
    if (client.state() != QProcess::NotRunning) {
        client.kill();
        client.waitForFinished();
    }
    return run;
}

} // namespace fernholm::test

// Launches the stand-in gateway (tests/fakegateway) through the real lookup paths.
#include "FernholmKit/Version.h"
#include "FernholmKit/control/GatewayClient.h"
#include "FernholmKit/platform/Installation.h"
#include "FernholmKit/supervision/BackupScope.h"
#include "FernholmKit/supervision/SidecarProcess.h"
#include "support/BuildTree.h"
#include "support/KitPrinters.h"
#include "support/LoopbackPort.h"
#include "support/SidecarPrinters.h"
#include "support/TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <QCoroTask>
#include <QCoroTimer>

#include <csignal>
#include <memory>

using namespace fernholm;
using namespace std::chrono_literals;

namespace {

using PortProbe = SidecarProcess::PortProbe;

// Bearer token passed to every launch that has secrets; launchContract checks that it reaches the
// child on standard input and never in argv or the environment, and standInServesTheStatus uses
// token.toUpper() as the wrong token.
const QString token = QStringLiteral("c0ffee0123456789abcdef0123456789abcdef0123456789abcdef0123456789");

// Builds a 32-byte key from fixed arithmetic, so every call returns the same bytes; launchContract
// compares its 64-character hex form with what the child read.
QByteArray dataKey() {
    QByteArray key;
    for (int i = 0; i < 32; ++i) {
        key.append(static_cast<char>(0xe0 + i % 16 + (i < 16 ? 0 : -0x60)));
    }
    return key;
}

void placeFake(const QString& path) {
    if (QFileInfo(path).isSymLink()) {
        return;
    }
    // QFile::link does not create parent folders. A failing QVERIFY here returns only from this
    // helper; the test itself goes on.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QVERIFY(QFile::link(fernholm::test::inBuild(FERNHOLM_FAKE_GATEWAY), path));
}

// A probe that always answers false, so a start can never be proven and its outcome must come from
// an exit or the time-out. When calls is given, each probe increments it; the counted int must
// outlive every use of the probe.
PortProbe neverProven(int* calls = nullptr) {
    return [calls](int) -> QCoro::Task<bool> {
        if (calls) {
            ++*calls;
        }
        co_return false;
    };
}

// Runs the start coroutine to its end with QCoro::waitFor. An empty probe, as startOutcomes passes
// for defaultProbe, leaves the choice of probe to SidecarProcess.
SidecarState startAndWait(SidecarProcess& process, Seconds timeout, SidecarProcess::PortProbe probe = {}) {
    return QCoro::waitFor(process.start(timeout, std::move(probe)));
}

// Each test stops a child it launched this way, with a 2s grace, so that the child does not keep
// the port or outlive the test.
void stop(SidecarProcess& process) {
    QCoro::waitFor(process.terminate(2s));
    QVERIFY(!process.isRunning());
}

} // namespace

// Each test function runs in a fresh temporary folder with a fresh loopback port, both set up by
// init.
class SidecarLaunchTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_dump;
    // Control port handed to every SidecarProcess and expected in TARVINE_APP_PORT and in the
    // time-out reasons.
    int m_port = 0;

    // Replaces every '@' with the temporary folder, e.g. "@/repo" becomes "<temp>/repo". Text
    // without '@' comes back unchanged, which lets startOutcomes pass every expected reason
    // through it.
    QString at(QString path) const { return path.replace(QLatin1Char('@'), m_temp->path()); }

    // A checkout at @/repo whose interpreter is the stand-in gateway.
    Runtime checkout() {
        placeFake(at("@/repo/.venv/bin/python"));
        // Only TARVINE_REPO is given, with no resource folder and no executable path, so the
        // checkout route is the one resolved.
        const auto runtime = SidecarProcess::resolveRuntime({{"TARVINE_REPO", at("@/repo")}}, std::nullopt, {}, {});
        // An unresolved runtime becomes a default Runtime, so launchContract's kind comparison
        // fails instead of dereferencing an empty optional.
        return runtime.value_or(Runtime{});
    }

    // An installed build at @/inst whose shipped sidecar is the stand-in gateway.
    Runtime embedded() {
        placeFake(at("@/inst/share/tarvine/sidecar/sidecar"));
        // The resource folder is derived from the path of the installed executable,
        // @/inst/bin/tarvine.
        const auto resources = installedResourceFolder(at("@/inst/bin/tarvine"));
        const auto runtime =
            SidecarProcess::resolveRuntime({{"XDG_DATA_HOME", at("@/xdg")}}, resources, at("@/inst/bin/tarvine"), {});
        // As the model does before the first launch: the data folder made, with its backup marks.
        if (runtime) {
            // Applied only when the lookup succeeded, because workingDir exists only then.
            BackupScope::apply(runtime->workingDir);
        }
        return runtime.value_or(Runtime{});
    }

    // The parent environment of each launch. The keys in more replace the same keys here:
    // launchContract relies on insert overriding, as its TARVINE_NO_BROWSER check shows.
    // FAKE_GW_DUMP is included so checkout launches find the record path.
    Environment inherited(const Environment& more = {}) const {
        Environment env{
            {"PATH", "/usr/bin:/bin"},
            {"HOME", m_temp->path()},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", "C.UTF-8"},
            {"USER", "tester"},
            {"INHERITED_MARKER", "inherited"},
            {"TARVINE_DATA_KEY", "inherited-key"},
            {"TARVINE_NO_BROWSER", "inherited"},
            {"FAKE_GW_DUMP", m_dump},
        };
        // Faults from a test row enter the parent environment this way, which the checkout launch
        // passes on whole.
        env.insert(more);
        return env;
    }

    std::unique_ptr<SidecarProcess> checkoutProcess(const Environment& faults, bool secrets = false) {
        // Without secrets, both key and token are nullopt; launchContract shows that the child
        // then reads two empty lines.
        return std::make_unique<SidecarProcess>(checkout(), m_port, inherited(faults),
                                                secrets ? std::optional(dataKey()) : std::nullopt,
                                                secrets ? std::optional(token) : std::nullopt);
    }

    // The stand-in writes its record just after it starts listening, and a connection to its
    // port may already count as ready: the record is waited for.
    QJsonObject dump() const {
        (void)QTest::qWaitFor([this] { return QFileInfo::exists(m_dump); }, 10000);
        // If the record never appeared, or cannot be read, an empty object comes back and the
        // later comparisons fail.
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so a link placed by one test never leaks
    // into the next.
    void init() {
        m_temp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_temp->isValid());
        m_dump = at("@/dump.json");
        // A port reported free at this moment; the child binds it later.
        m_port = fernholm::test::freeLoopbackPort();
    }

    // Crosses the two lookup routes with and without secrets.
    void launchContract_data() {
        QTest::addColumn<bool>("isEmbedded");
        QTest::addColumn<bool>("secrets");
        QTest::newRow("checkout with secrets") << false << true;
        QTest::newRow("checkout without secrets") << false << false;
        QTest::newRow("embedded with secrets") << true << true;
        QTest::newRow("embedded without secrets") << true << false;
    }
    // Checks what a launched child receives: its environment, standard input, argv and working
    // folder.
    void launchContract() {
        QFETCH(bool, isEmbedded);
        QFETCH(bool, secrets);
        // checkout() and embedded() each return a default Runtime if the lookup failed, and the
        // kind comparison then fails.
        Runtime runtime = isEmbedded ? embedded() : checkout();
        QCOMPARE(runtime.kind, isEmbedded ? RuntimeKind::embedded : RuntimeKind::repoVenv);
        // Extras compete with both the inherited values and the process's own settings.
        // FAKE_GW_DUMP is repeated here because the embedded environment drops it from the parent.
        const Environment extras{
            {"FAKE_GW_DUMP", m_dump},
            {"EXTRA_MARKER", "extra"},
            {"TARVINE_DATA_KEY", "extra-key"},
            {"TARVINE_NO_BROWSER", "extra"},
        };
        runtime.extraEnv.insert(extras);
        const Environment parent = inherited();

        SidecarProcess process(runtime, m_port, parent, secrets ? std::optional(dataKey()) : std::nullopt,
                               secrets ? std::optional(token) : std::nullopt);
        QCOMPARE(startAndWait(process, 10s), SidecarState::ready());
        QTRY_VERIFY(QFileInfo::exists(m_dump));
        const QJsonObject received = dump();
        stop(process);

        // Checkout launches pass the parent through whole, while embedded launches keep only the
        // five keys pinned below, so INHERITED_MARKER and the inherited TARVINE_ keys are dropped.
        Environment expected = isEmbedded ? SidecarProcess::embeddedEnvironment(parent) : parent;
        if (isEmbedded) {
            QCOMPARE(expected.keys(), QStringList({"HOME", "LANG", "LC_ALL", "PATH", "USER"}));
        }
        // The order of these inserts is the precedence: process settings first, then
        // runtime.extraEnv over them (TARVINE_NO_BROWSER "1" becomes "extra"), then
        // TARVINE_DATA_KEY as "stdin" last, so neither "inherited-key" nor "extra-key" survives.
        expected.insert("TARVINE_APP_PORT", QString::number(m_port));
        expected.insert("TARVINE_NO_BROWSER", "1");
        expected.insert("TARVINE_APP_VERSION", QStringLiteral(FERNHOLM_APP_VERSION));
        expected.insert(runtime.extraEnv);
        expected.insert("TARVINE_DATA_KEY", "stdin");
        // Converted so it compares with the JSON object's toVariantMap.
        QVariantMap expectedMap;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            expectedMap.insert(it.key(), it.value());
        }
        QCOMPARE(received.value("env").toObject().toVariantMap(), expectedMap);
        // Confirms that extraEnv won over the process's own "1".
        QCOMPARE(expected.value("TARVINE_NO_BROWSER"), QStringLiteral("extra"));

        const QString keyHex = QString::fromLatin1(dataKey().toHex());
        // 32 key bytes give 64 hex characters.
        QCOMPARE(keyHex.size(), 64);
        const QString input = received.value("stdin").toString();
        // Key line, then token line. Without secrets the child still gets two lines, both empty.
        QCOMPARE(input, secrets ? keyHex + "\n" + token + "\n" : QStringLiteral("\n\n"));

        const QStringList argv = received.value("argv").toVariant().toStringList();
        // argv[0] is the program itself; only the arguments must equal runtime.args.
        QCOMPARE(argv.mid(1), runtime.args);
        // Canonical paths, so that a symlink inside the temporary path does not cause a mismatch.
        QCOMPARE(QFileInfo(received.value("cwd").toString()).canonicalFilePath(),
                 QFileInfo(runtime.workingDir).canonicalFilePath());

        // The secrets travel on standard input only.
        QStringList visible = argv;
        // Every environment value and key, together with argv, is searched for the secrets.
        for (const QJsonValue& value : received.value("env").toObject()) {
            visible << value.toString();
        }
        visible << received.value("env").toObject().keys();
        for (const QString& text : visible) {
            // The key is matched case-insensitively, so a hex form in either case would be caught.
            QVERIFY2(!text.contains(keyHex, Qt::CaseInsensitive) && !text.contains(token), qPrintable(text));
        }
    }

    // The child starts in the checkout, so a root named relative to our current folder must not
    // be looked up again from there.
    void relativeCheckoutRootLaunches() {
        // Placed directly because resolveRuntime below is given a relative root.
        placeFake(at("@/repo/.venv/bin/python"));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_temp->path()));
        // Restores the current folder even when a later QVERIFY returns early.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        // "repo" is relative and the current folder is passed as the fourth argument. Were the
        // root looked up again from the child's working folder, the child would run in
        // @/repo/repo.
        const auto runtime =
            SidecarProcess::resolveRuntime({{"TARVINE_REPO", "repo"}}, std::nullopt, {}, QDir::currentPath());
        QVERIFY(runtime);
        SidecarProcess process(*runtime, m_port, inherited(), dataKey(), token);
        QCOMPARE(startAndWait(process, 10s), SidecarState::ready());
        QCOMPARE(QFileInfo(dump().value("cwd").toString()).canonicalFilePath(),
                 QFileInfo(at("@/repo")).canonicalFilePath());
        stop(process);
    }

    void startOutcomes_data() {
        QTest::addColumn<QString>("layout"); // "fake", "missing", "plain file", "not a program" or "script"
        QTest::addColumn<Environment>("faults");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<bool>("defaultProbe");     // else a probe that never answers yes
        QTest::addColumn<SidecarState>("expected"); // "@" in a reason: the temporary folder, "%port": the port
        QTest::addColumn<bool>("prefixOnly");

        // The same reason covers both a missing interpreter and one that cannot be executed.
        const QString notFound = "python not found at @/repo/.venv/bin/python";
        QTest::newRow("no python") << "missing" << Environment{} << 5.0 << true << SidecarState::failed(notFound)
                                   << false;
        QTest::newRow("python not executable")
            << "plain file" << Environment{} << 5.0 << true << SidecarState::failed(notFound) << false;
        // The reason goes on with the launcher's own error text, so only its prefix is compared,
        // and it must be longer than the prefix.
        QTest::newRow("launch refused") << "not a program" << Environment{} << 5.0 << true
                                        << SidecarState::failed("failed to launch: ") << true;
        // With a probe that never answers yes, the result can only come from the child's exit.
        QTest::newRow("exits with 3") << "fake" << Environment{{"FAKE_GW_EXIT_CODE", "3"}} << 10.0 << false
                                      << SidecarState::exited(3) << false;
        // A shell script that exits 5 without reading its input: start must report the exit code.
        QTest::newRow("exits without reading its input")
            << "script" << Environment{} << 10.0 << false << SidecarState::exited(5) << false;
        QTest::newRow("port in use") << "fake" << Environment{{"FAKE_GW_PORT_IN_USE", "1"}} << 10.0 << true
                                     << SidecarState::exited(1) << false;
        QTest::newRow("never listens") << "fake" << Environment{{"FAKE_GW_NEVER_LISTEN", "1"}} << 1.0 << true
                                       << SidecarState::failed("control port %port did not open within 1s") << false;
        // The port opens but the proof is wrong, so the launch times out just as it does when
        // nothing listens.
        QTest::newRow("wrong proof") << "fake" << Environment{{"FAKE_GW_WRONG_PROOF", "1"}} << 1.0 << true
                                     << SidecarState::failed("control port %port did not open within 1s") << false;
        // Proof after 1700ms against a 1s time-out.
        QTest::newRow("proof later than the probe waits")
            << "fake" << Environment{{"FAKE_GW_SLOW_MS", "1700"}} << 1.0 << true
            << SidecarState::failed("control port %port did not open within 1s") << false;
        QTest::newRow("proof slow but in time")
            << "fake" << Environment{{"FAKE_GW_SLOW_MS", "300"}} << 10.0 << true << SidecarState::ready() << false;
        // The time-out in the reason is cut to whole seconds, not rounded: 1.9 shows as 1. The
        // zero-or-less rows show the same cut toward zero, with -2.7 shown as -2.
        QTest::newRow("time-out 1.9 prints 1")
            << "fake" << Environment{{"FAKE_GW_NEVER_LISTEN", "1"}} << 1.9 << false
            << SidecarState::failed("control port %port did not open within 1s") << false;
    }
    void startOutcomes() {
        QFETCH(QString, layout);
        QFETCH(Environment, faults);
        QFETCH(double, timeout);
        QFETCH(bool, defaultProbe);
        QFETCH(SidecarState, expected);
        QFETCH(bool, prefixOnly);

        const QString python = at("@/repo/.venv/bin/python");
        if (layout == "fake") {
            placeFake(python);
        } else if (layout != "missing") {
            QVERIFY(QDir().mkpath(QFileInfo(python).absolutePath()));
            QFile file(python);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The literal is split so that the E after \x7f is not read as a further hex digit of
            // that escape.
            file.write(layout == "script" ? "#!/bin/sh\nexit 5\n"
                                          : "\x7f"
                                            "ELF but not really\n");
            file.close();
            if (layout != "plain file") {
                QVERIFY(file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
            }
        }
        // E.g. "control port %port did not open within 1s" gets the test's port number. Reasons
        // without either marker stay the same.
        expected.reason = at(expected.reason).replace("%port", QString::number(m_port));

        // checkoutRuntime skips resolveRuntime, so a missing or broken interpreter is first met by
        // start itself.
        SidecarProcess process(SidecarProcess::checkoutRuntime(at("@/repo")), m_port, inherited(faults), dataKey(),
                               token);
        // Seconds takes the fractional value, which is how 1.9 reaches the time-out.
        const SidecarState state = startAndWait(process, Seconds(timeout), defaultProbe ? PortProbe{} : neverProven());
        if (prefixOnly) {
            QCOMPARE(state.kind, expected.kind);
            QVERIFY2(state.reason.startsWith(expected.reason) && state.reason.size() > expected.reason.size(),
                     qPrintable(state.reason));
        } else {
            QCOMPARE(state, expected);
        }
        // An exited state means the child is gone. After ready or a failure it may still run,
        // which is why stop follows for every row.
        if (expected.kind != SidecarState::Kind::ready && expected.kind != SidecarState::Kind::failed) {
            QVERIFY(!process.isRunning());
        }
        if (faults.contains("FAKE_GW_PORT_IN_USE")) {
            QVERIFY2(process.stderrTail().contains("OSError: [Errno 98] Address already in use"),
                     qPrintable(process.stderrTail()));
        }
        // A launch that failed by time-out leaves its child running, as
        // readyTimeOutOfZeroOrLessNeverProbes shows, so it is stopped here too.
        stop(process);
    }

    void readyTimeOutOfZeroOrLessNeverProbes_data() {
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("-0.5") << -0.5 << "0";
        QTest::newRow("-2.7") << -2.7 << "-2";
    }
    // A time-out of zero or less fails at once, with no probe, and does not stop the child.
    void readyTimeOutOfZeroOrLessNeverProbes() {
        QFETCH(double, timeout);
        QFETCH(QString, shown);
        auto process = checkoutProcess({}, true);
        int probes = 0;
        // probes stays at zero only if start never calls the probe.
        const SidecarState state = startAndWait(*process, Seconds(timeout), neverProven(&probes));
        QCOMPARE(state, SidecarState::failed(
                            QStringLiteral("control port %1 did not open within %2s").arg(m_port).arg(shown)));
        QCOMPARE(probes, 0);
        QVERIFY(process->isRunning()); // the caller decides whether to stop it
        stop(*process);
    }

    void stderrTail_data() {
        QTest::addColumn<int>("fillerBytes"); // "x"
        QTest::addColumn<QString>("text");    // after the filler
        QTest::addColumn<QString>("expected");
        const QString lastLine = QStringLiteral("\nOSError: [Errno 98] Address already in use");
        // Below the limit, the whole text is kept.
        QTest::newRow("short") << 0 << "one line\n"
                               << "one line\n";
        // 9000 + 1000 = 10000 bytes. Keeping the last 8192 drops 1808 'x', leaving 7192 'x' and
        // all 1000 'y'.
        QTest::newRow("10,000 bytes keep the last 8192")
            << 9000 << QString(1000, 'y') << QString(7192, 'x') + QString(1000, 'y');
        // 10,043 bytes: the cut falls on the second byte of a two-byte character.
        QTest::newRow("cut inside a character")
            << 0 << QString(5000, QChar(0x0141)) + lastLine << QString(4074, QChar(0x0141)) + lastLine;
        // 8401 bytes: the cut leaves the last three bytes of a four-byte character in front.
        const QString key = QString::fromUtf8("\xF0\x9F\x94\x91");
        // 2100 four-byte characters plus "a" make 8401 bytes. The cut at byte 209 leaves three
        // bytes of character 53, which are dropped: 2047 characters and "a" remain, 8189 bytes.
        QTest::newRow("cut inside a four-byte character")
            << 0 << key.repeated(2100) + QStringLiteral("a") << key.repeated(2047) + QStringLiteral("a");
    }
    void stderrTail() {
        QFETCH(int, fillerBytes);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto process = checkoutProcess({{"FAKE_GW_STDERR_BYTES", QString::number(fillerBytes)},
                                        {"FAKE_GW_STDERR_TEXT", text},
                                        {"FAKE_GW_EXIT_CODE", "0"}});
        QCOMPARE(startAndWait(*process, 10s, neverProven()), SidecarState::exited(0));
        // Retried, because stderr may still be read after the exit has been reported.
        QTRY_COMPARE(process->stderrTail(), expected);
        QVERIFY(process->stderrTail().toUtf8().size() <= SidecarProcess::stderrTailLimit);
    }

    void terminateStopsTheChild_data() {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::addColumn<double>("grace");
        QTest::newRow("ends on SIGTERM") << false << 10.0;
        QTest::newRow("ignores SIGTERM, killed after the grace") << true << 0.3;
    }
    void terminateStopsTheChild() {
        QFETCH(bool, ignoresTerm);
        QFETCH(double, grace);
        // With FAKE_GW_IGNORE_SIGTERM the child outlives SIGTERM, so only the kill after the grace
        // can end it.
        auto process = checkoutProcess(ignoresTerm ? Environment{{"FAKE_GW_IGNORE_SIGTERM", "1"}} : Environment{});
        int exits = 0;
        // Counts how often the exit handler runs; it must run exactly once.
        process->onExit = [&exits] {
            ++exits;
        };
        QCOMPARE(startAndWait(*process, 10s), SidecarState::ready());
        QVERIFY(process->isRunning());

        const auto asked = std::chrono::steady_clock::now();
        QCoro::waitFor(process->terminate(Seconds(grace)));
        // Elapsed time as fractional seconds, for comparison with grace.
        const Seconds took = std::chrono::steady_clock::now() - asked;
        QVERIFY(!process->isRunning());
        if (ignoresTerm) {
            // The grace was honoured before the kill.
            QVERIFY2(took.count() >= grace, qPrintable(QString::number(took.count())));
        }
        // Retried, because onExit may run on a later turn of the event loop than the one that
        // ended terminate.
        QTRY_COMPARE(exits, 1);
    }

    void terminateWithoutAChildReturnsAtOnce() {
        auto unstarted = checkoutProcess({});
        // No child has started, so the returned task must already be finished.
        QVERIFY(unstarted->terminate(5s).isReady());

        auto ended = checkoutProcess({{"FAKE_GW_EXIT_CODE", "0"}});
        QCOMPARE(startAndWait(*ended, 10s, neverProven()), SidecarState::exited(0));
        // The child has already exited, so there is nothing to wait for.
        QVERIFY(ended->terminate(5s).isReady());
    }

    // The blocking stop: the child is gone, and its exit handled, by the time the call returns.
    void terminateNowBlocksUntilTheChildIsGone_data() {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::addColumn<double>("grace");
        // An hour: a call that sat out the grace instead of returning once the child has gone would
        // run into the test's own time-out.
        QTest::newRow("ends on SIGTERM, long before the grace") << false << 3600.0;
        QTest::newRow("ignores SIGTERM, killed after the grace") << true << 0.3;
    }
    void terminateNowBlocksUntilTheChildIsGone() {
        QFETCH(bool, ignoresTerm);
        QFETCH(double, grace);
        auto process = checkoutProcess(ignoresTerm ? Environment{{"FAKE_GW_IGNORE_SIGTERM", "1"}} : Environment{});
        int exits = 0;
        process->onExit = [&exits] {
            ++exits;
        };
        QCOMPARE(startAndWait(*process, 10s), SidecarState::ready());
        // The child's own pid, taken from its record, to check afterwards that it no longer
        // exists.
        const qint64 pid = dump().value(QLatin1String("pid")).toInteger();
        QVERIFY(pid > 0);

        const auto asked = std::chrono::steady_clock::now();
        process->terminateNow(Seconds(grace));
        const Seconds took = std::chrono::steady_clock::now() - asked;
        // No turn of the event loop in between.
        QVERIFY(!process->isRunning());
        QCOMPARE(exits, 1);
        // kill with signal 0 succeeds even on a zombie that has not been reaped, so -1 shows the
        // child was collected.
        QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1); // reaped
        if (ignoresTerm) {
            // The grace was honoured before the kill.
            QVERIFY2(took.count() >= grace, qPrintable(QString::number(took.count())));
        }

        // A second call, with no child left, must not run onExit again.
        process->terminateNow(Seconds(grace));
        QCOMPARE(exits, 1);
    }

    void terminateNowWithoutAChildDoesNothing() {
        auto unstarted = checkoutProcess({});
        unstarted->terminateNow(5s);
        QVERIFY(!unstarted->isRunning());

        auto ended = checkoutProcess({{"FAKE_GW_EXIT_CODE", "0"}});
        QCOMPARE(startAndWait(*ended, 10s, neverProven()), SidecarState::exited(0));
        // Returns at once: with a child to wait for, this grace would outlast the test's time-out.
        ended->terminateNow(1h);
        QVERIFY(!ended->isRunning());
    }

    void onExitIsTheOneSetAtLaunchAndRunsOnce() {
        // The child ends once the launch is proven, ended from outside: a timed exit of its own
        // could come before a busy machine had proven it.
        auto process = checkoutProcess({});
        int first = 0;
        int later = 0;
        process->onExit = [&first] {
            ++first;
        };
        auto starting = process->start(10s);
        process->onExit = [&later] {
            ++later;
        };
        QCOMPARE(QCoro::waitFor(std::move(starting)), SidecarState::ready());
        const qint64 pid = dump().value(QLatin1String("pid")).toInteger();
        QVERIFY(pid > 0);
        // Killed from outside, so the exit reaches the process unasked.
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QTRY_VERIFY(!process->isRunning());
        QCOMPARE(first, 1);
        // terminate after the exit adds no second call to first.
        QCoro::waitFor(process->terminate(1s));
        QCOMPARE(first, 1);
        QCOMPARE(later, 0);
    }

    // The owner may let go of the process while it starts: the launch ends as abandoned, the
    // child goes with the object, and onExit is not called for it.
    void destroyedWhileStarting_data() {
        QTest::addColumn<bool>("duringProbe"); // else during the pause between two probes
        QTest::newRow("during a probe") << true;
        QTest::newRow("between two probes") << false;
    }
    void destroyedWhileStarting() {
        QFETCH(bool, duringProbe);
        // Secrets are passed so the launch is a complete one.
        auto process = checkoutProcess({}, true);
        int exits = 0;
        process->onExit = [&exits] {
            ++exits;
        };
        // Once the child listens, the process is let go of: at once, or once the probe has answered.
        bool letGo = false;
        // Captures process by reference, so it can destroy the object that is running this very
        // probe. letGo makes that happen only once, and the probe always answers false, so start
        // never succeeds.
        const PortProbe probe = [&](int port) -> QCoro::Task<bool> {
            const bool listening = co_await SidecarProcess::portAccepts(port);
            if (listening && !letGo) {
                letGo = true;
                if (duringProbe) {
                    process.reset();
                } else {
                    // Deferred to the next turn of the event loop, so the object dies while start
                    // waits between probes rather than inside one.
                    QTimer::singleShot(0, this, [&process] { process.reset(); });
                }
            }
            co_return false;
        };
        // *process is taken before the probe destroys the object.
        QCOMPARE(startAndWait(*process, 10s, probe), SidecarState::failed("launch abandoned"));
        QVERIFY(!process);
        QCOMPARE(exits, 0);
        // Once the port is closed, the child is known to have gone with the object.
        QVERIFY(!QCoro::waitFor(SidecarProcess::portAccepts(m_port)));
    }

    // The child answers its proof and ends before that answer is taken in, and another listener
    // takes the port: the launch is no success, and the bearer token goes nowhere.
    void proofFromAChildThatEndedIsNotReady() {
        auto process = checkoutProcess({{"FAKE_GW_EXIT_AFTER_HELLO", "1"}}, true);
        bool ended = false;
        process->onExit = [&ended] {
            ended = true;
        };
        fernholm::test::TestHttpServer other;
        bool answered = false;
        bool takenOver = false;
        const PortProbe probe = [&](int port) -> QCoro::Task<bool> {
            // Asks the child, with the real token, whether it is ours; false here means it is not
            // listening yet.
            answered = co_await SidecarProcess::answersAsOurs(port, token, 1s);
            if (!answered) {
                co_return false; // not listening yet
            }
            // The answer is taken in only once the child's end has been seen.
            for (int i = 0; i < 500 && !ended; ++i) {
                co_await QCoro::sleepFor(10ms);
            }
            // A different server now holds the port the child had.
            takenOver = ended && other.listen(static_cast<quint16>(port));
            co_return true;
        };
        const SidecarState state = startAndWait(*process, 10s, probe);
        QVERIFY(answered);
        QVERIFY(takenOver);
        // Although the probe said yes, the exit seen before the answer makes the state exited(0).
        QCOMPARE(state, SidecarState::exited(0));

        // The owner opens the gate for a ready launch only.
        auto gate = std::make_shared<ProofGate>();
        if (state == SidecarState::ready()) {
            gate->proven(Clock::now());
        }
        // The gate stays closed, so the client reports unverified without connecting.
        QCOMPARE(QCoro::waitFor(GatewayClient(m_port, token, gate).status()).error(), GatewayError::unverified());
        // No connection to the other listener means the token was never sent to it.
        QCOMPARE(other.connectionCount(), 0);
    }

    void startsOnlyOnce() {
        auto process = checkoutProcess({});
        QCOMPARE(startAndWait(*process, 10s), SidecarState::ready());
        // A second start on the same object fails; the first child keeps running and is stopped
        // below.
        QCOMPARE(startAndWait(*process, 10s).kind, SidecarState::Kind::failed);
        stop(*process);
    }

    // The stand-in gateway's control API, as the control client sees it.
    void standInServesTheStatus_data() {
        QTest::addColumn<Environment>("faults");
        QTest::addColumn<bool>("rightToken");
        // Empty when the status call must succeed.
        QTest::addColumn<std::optional<GatewayError::Kind>>("failure");
        // HTTP status expected in the error; 0 where none applies.
        QTest::addColumn<int>("code");
        QTest::newRow("status") << Environment{} << true << std::optional<GatewayError::Kind>() << 0;
        QTest::newRow("wrong token") << Environment{} << false << std::optional(GatewayError::Kind::http) << 401;
        QTest::newRow("answers 500") << Environment{{"FAKE_GW_HTTP_500", "1"}} << true
                                     << std::optional(GatewayError::Kind::http) << 500;
        QTest::newRow("broken JSON") << Environment{{"FAKE_GW_BROKEN_JSON", "1"}} << true
                                     << std::optional(GatewayError::Kind::decoding) << 0;
    }
    void standInServesTheStatus() {
        QFETCH(Environment, faults);
        QFETCH(bool, rightToken);
        QFETCH(std::optional<GatewayError::Kind>, failure);
        QFETCH(int, code);
        auto process = checkoutProcess(faults, true);
        QCOMPARE(startAndWait(*process, 10s), SidecarState::ready());

        auto gate = std::make_shared<ProofGate>();
        // The gate is opened directly, since the start above proved the child.
        gate->proven(Clock::now());
        // The upper-cased token differs from the real one, which is the 401 row.
        const GatewayClient client(m_port, rightToken ? token : token.toUpper(), gate);
        const auto status = QCoro::waitFor(client.status());
        QCOMPARE(status.ok(), !failure.has_value());
        if (failure) {
            QCOMPARE(status.error().kind(), *failure);
            QCOMPARE(status.error().statusCode(), code);
        } else {
            QCOMPARE(status.value().protection, Protection::off);
        }
        stop(*process);
    }
};

// Builds a main with a QCoreApplication, with no GUI, to run every test slot.
QTEST_GUILESS_MAIN(SidecarLaunchTest)
#include "tst_sidecarlaunch.moc"

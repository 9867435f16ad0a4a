// launch_gateway CHECKOUT PORT: launches the gateway found in the checkout the way the application
// does, says "ready" on standard output once it has proved itself, and waits to be killed.
#include "FernholmKit/control/GatewayClient.h"
#include "FernholmKit/supervision/SidecarProcess.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

using namespace fernholm;

namespace {

QCoro::Task<> launch(SidecarProcess* process) {
    const SidecarState state = co_await process->start(Seconds(20.0));
    std::puts(state == SidecarState::ready() ? "ready" : "failed");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: launch_gateway CHECKOUT PORT\n", stderr);
        return 2;
    }
    Environment env = SidecarProcess::currentEnvironment();
    env.insert(QStringLiteral("TARVINE_REPO"), args.at(1));
    const auto runtime = SidecarProcess::resolveRuntime(env, std::nullopt, QString(), QString());
    if (!runtime) {
        return 2;
    }
    SidecarProcess process(*runtime, args.at(2).toInt(), env, std::nullopt, GatewayClient::makeToken());
    QTimer::singleShot(0, &app, [&process] { launch(&process); });
    return app.exec();
}

/*
 * Asks the Wayland compositor for an xdg-activation token on a connection of its own, away from
 * the GUI thread. tokenOfOurOwn() runs askForToken() on the blocking-work pool. askForToken()
 * binds the activation global through the registry, requests a token, and dispatches until
 * tokenDone() fills the Globals that both listeners share through their data pointer. No Wayland
 * display, no connection, no activation global or a failed dispatch all answer nothing.
 */
#include "FernholmKit/platform/WaylandActivation.h"

#include "FernholmKit/async/BlockingWork.h"

#include "xdg-activation-v1-client-protocol.h"

#include <QtConcurrent>

#include <QCoroFuture>

#include <wayland-client.h>

#include <cstring>
#include <memory>

namespace fernholm {

namespace {

struct Globals {
    xdg_activation_v1* activation = nullptr;
    std::optional<QString> token;
    bool tokenDone = false;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto* globals = static_cast<Globals*>(data);
    // Binds only the first activation global announced, at version 1.
    if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0 && !globals->activation) {
        globals->activation =
            static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
    }
}
// Removals are ignored: the connection lives for one request.
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registryListener{global, globalRemove};

void tokenDone(void* data, xdg_activation_token_v1*, const char* token) {
    auto* globals = static_cast<Globals*>(data);
    globals->token = QString::fromUtf8(token);
    globals->tokenDone = true;
}
const xdg_activation_token_v1_listener tokenListener{tokenDone};

// Blocking; run on the thread pool. Each call has a connection of its own, closed on return.
std::optional<QString> askForToken(const QString& appId) {
    // Disconnects on every return path.
    const std::unique_ptr<wl_display, void (*)(wl_display*)> display(wl_display_connect(nullptr), [](wl_display* d) {
        if (d) {
            wl_display_disconnect(d);
        }
    });
    if (!display) {
        return std::nullopt;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display.get());
    wl_registry_add_listener(registry, &registryListener, &globals);
    // A failed round trip still destroys what was bound below: the proxies outlive the connection.
    const bool answered = wl_display_roundtrip(display.get()) >= 0;
    std::optional<QString> token;
    if (answered && globals.activation) {
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(globals.activation);
        xdg_activation_token_v1_add_listener(request, &tokenListener, &globals);
        if (!appId.isEmpty()) {
            xdg_activation_token_v1_set_app_id(request, appId.toUtf8().constData());
        }
        xdg_activation_token_v1_commit(request);
        // Ends when the token arrives or the connection fails; a failure leaves the token empty.
        while (!globals.tokenDone && wl_display_dispatch(display.get()) >= 0) {
        }
        token = globals.token;
        xdg_activation_token_v1_destroy(request);
    }
    if (globals.activation) {
        xdg_activation_v1_destroy(globals.activation);
    }
    wl_registry_destroy(registry);
    // Sends the destroy requests before the connection closes.
    wl_display_flush(display.get());
    return token;
}

} // namespace

QCoro::Task<std::optional<QString>> WaylandActivation::tokenOfOurOwn(QString appId) {
    // Without WAYLAND_DISPLAY no connection is attempted.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        co_return std::nullopt;
    }
    // appId is captured by value so the worker keeps its own copy.
    co_return co_await QtConcurrent::run(&blockingWork(), [appId] { return askForToken(appId); });
}

} // namespace fernholm

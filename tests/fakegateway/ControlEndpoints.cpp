// The protection switch and the one-off actions on the certificate, the data key and the
// rules-cleared notice. Each changes the kept status the way the gateway would.
#include "fakegateway/DesktopProxy.h"
#include "fakegateway/FakeGateway.h"
#include "fakegateway/Wire.h"

namespace fernholm::fake {

namespace {

using Request = FakeGateway::Request;
using Reply = FakeGateway::Reply;

// Builds a 400 reply whose message names the expected body, so badBody("an object") answers "the
// body must be an object".
Reply badBody(const char* expected) {
    return FakeGateway::error(400, QStringLiteral("the body must be %1").arg(QLatin1String(expected)));
}

} // namespace

// Sets the three on/off members of the kept status together and rebuilds "sysproxy" whole, so
// switching off leaves only {"enabled": false} in it. The desktop settings and the local listener
// are touched only when desktopproxy::enabled() holds.
void switchProtection(QJsonObject& status, bool on) {
    status.insert(QStringLiteral("protection"), on ? QStringLiteral("on") : QStringLiteral("off"));
    status.insert(QStringLiteral("protected"), on);
    status.insert(QStringLiteral("proxy_alive"), on);
    // Switching either way clears an "error" member left in the status by anything earlier.
    status.remove(QStringLiteral("error"));
    QJsonObject sysproxy{{QStringLiteral("enabled"), on}};
    if (on) {
        sysproxy.insert(QStringLiteral("service"), desktopproxy::service());
        sysproxy.insert(QStringLiteral("host"), QStringLiteral("127.0.0.1"));
        // Copied from the status as it is; when the status has no "proxy_port", Qt's insert of an
        // undefined value leaves "port" out.
        sysproxy.insert(QStringLiteral("port"), status.value(QLatin1String("proxy_port")));
    }
    status.insert(QStringLiteral("sysproxy"), sysproxy);
    if (desktopproxy::enabled()) {
        // A missing or non-numeric "proxy_port" gives 0 here.
        const int port = status.value(QLatin1String("proxy_port")).toInt();
        // The listener is started before takeOver, so connections are already accepted once the
        // desktop points at the port; switching off closes it before the settings are handed back.
        desktopproxy::serveProxyPort(port, on);
        if (on) {
            desktopproxy::takeOver(port);
        } else {
            desktopproxy::handBack(port);
        }
    }
}

namespace {

const EndpointGroup control("control", [](FakeGateway& gateway) {
    gateway.route("POST", "/api/protection", [](const Request& request, GatewayState& state) {
        const auto body = bodyObject(request);
        // Only a JSON Boolean counts: {"on": 1} or {"on": "true"} is refused, and protection is
        // left as it was.
        if (!body || !body->value(QLatin1String("on")).isBool()) {
            return badBody(R"(an object with a Boolean "on")");
        }
        switchProtection(state.status, body->value(QLatin1String("on")).toBool());
        // Answers with the whole status after the switch, not just an acknowledgement.
        return FakeGateway::json(state.statusReply());
    });

    gateway.route("POST", "/api/ca/install", [](const Request& request, GatewayState& state) {
        if (!bodyObject(request)) {
            return badBody("an object");
        }
        // Installing marks the certificate present and drops both the renewal member and the
        // untrusted and renewal notices; the reply is only {"ok": true}.
        state.status.insert(QStringLiteral("ca"), QStringLiteral("ok"));
        state.status.remove(QStringLiteral("ca_renewal"));
        dropDegraded(state.status, {QStringLiteral("ca_untrusted"), QStringLiteral("ca_renewal")});
        return FakeGateway::json({{QStringLiteral("ok"), true}});
    });

    gateway.route("POST", "/api/ca/remove", [](const Request& request, GatewayState& state) {
        if (!bodyObject(request)) {
            return badBody("an object");
        }
        // Removal only sets "ca" to "missing"; it adds or drops no notice.
        state.status.insert(QStringLiteral("ca"), QStringLiteral("missing"));
        return FakeGateway::json({{QStringLiteral("ok"), true}});
    });

    gateway.route("POST", "/api/ca/retire", [](const Request& request, GatewayState& state) {
        if (!bodyObject(request)) {
            return badBody("an object");
        }
        // Retiring empties both lists in the status and drops the two old-root notices, and the
        // reply repeats the now-empty lists.
        state.status.insert(QStringLiteral("old_roots_trusted"), QJsonArray());
        state.status.insert(QStringLiteral("retire_errors"), QJsonArray());
        dropDegraded(state.status, {QStringLiteral("old_root_trusted"), QStringLiteral("old_root_needs_admin")});
        return FakeGateway::json(
            {{QStringLiteral("old_roots_trusted"), QJsonArray()}, {QStringLiteral("errors"), QJsonArray()}});
    });

    // A time stamp records a replaced data key and raises its notice; null dismisses it.
    gateway.route("POST", "/api/data_key_reset", [](const Request& request, GatewayState& state) {
        const auto body = bodyObject(request);
        // A missing body or a missing "at" both become Undefined, which is neither text nor null
        // and so is refused; only an explicit null dismisses.
        const QJsonValue at = body ? body->value(QLatin1String("at")) : QJsonValue(QJsonValue::Undefined);
        if (!at.isString() && !at.isNull()) {
            return badBody(R"(an object whose "at" is a text or null)");
        }
        if (at.isNull()) {
            state.dataKeyResetAt.reset();
            dropDegraded(state.status, {QStringLiteral("data_key_reset")});
        } else {
            state.dataKeyResetAt = at.toString();
            // The time stamp goes into the notice's "detail", the member the body text names as
            // {detail}.
            putDegraded(
                state.status,
                {{QStringLiteral("code"), QStringLiteral("data_key_reset")},
                 {QStringLiteral("severity"), QStringLiteral("warning")},
                 {QStringLiteral("detail"), at},
                 {QStringLiteral("title"),
                  QJsonObject{{QStringLiteral("en"), QStringLiteral("A new data key was made")}}},
                 {QStringLiteral("body"),
                  QJsonObject{{QStringLiteral("en"),
                               QStringLiteral("Placeholders made before {detail} can no longer be restored.")}}}});
        }
        return FakeGateway::json(state.statusReply());
    });

    gateway.route("POST", "/api/rules_cleared/dismiss", [](const Request& request, GatewayState& state) {
        if (!bodyObject(request)) {
            return badBody("an object");
        }
        // One dismissal drops notices under both codes.
        dropDegraded(state.status, {QStringLiteral("rules_cleared"), QStringLiteral("policy_cleared")});
        return FakeGateway::json(state.statusReply());
    });
});

} // namespace

} // namespace fernholm::fake

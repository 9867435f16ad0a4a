/*
 * Points the GNOME desktop's web and secure web proxies at a local port through GSettings and puts
 * them back later. takeOver first records the desktop's automatic setup in a JSON file in the
 * working folder, then writes host, port and manual mode; handBack clears only the entries that
 * still point at that port, lowers the mode, and restores the recorded automatic setup before
 * deleting the file. Both need all three proxy schemas installed, and otherwise return false
 * without writing anything. serveProxyPort keeps a single process-wide listener that closes every
 * connection it accepts.
 */
#include "fakegateway/DesktopProxy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gio/gio.h>

#include <memory>

namespace fernholm::fake::desktopproxy {

namespace {

// Lets a unique_ptr drop the GSettings reference when it goes out of scope.
struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;

// Looks the schema up recursively before creating the settings, because g_settings_new aborts on a
// schema that is not installed; the lookup's own reference is released straight away, since only
// existence matters.
Settings open(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr;
    if (!schema) {
        return {};
    }
    g_settings_schema_unref(schema);
    return Settings(g_settings_new(id));
}

// GLib hands back a fresh copy that must be freed with g_free, so it is converted to a QString
// first.
QString text(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    const QString result = QString::fromUtf8(value);
    g_free(value);
    return result;
}

// Resolved against the current folder at each call, so take-over and hand-back must run from the
// same working folder to find the same file.
QString parkedPath() {
    return QDir::current().filePath(QStringLiteral("_proxy_parked.json"));
}

// What the settings were before the take-over, under the connection's name, unless a take-over
// earlier in this session already parked them.
void park(GSettings* root) {
    if (QFile::exists(parkedPath())) {
        return;
    }
    const QString mode = text(root, "mode");
    // Only an automatic setup is recorded; with "manual" or "none" no file is written, and
    // handBack then has nothing to restore.
    if (mode != QLatin1String("auto")) {
        return;
    }
    QJsonObject entry;
    const QString url = text(root, "autoconfig-url");
    // An automatic mode without a URL is recorded as discovery ("wpad_on"); with a URL, the URL
    // itself is kept.
    if (url.isEmpty()) {
        entry.insert(QStringLiteral("wpad_on"), true);
    } else {
        entry.insert(QStringLiteral("pac_url"), url);
    }
    // QSaveFile replaces the target only on commit, so a half-written file is never left; if it
    // cannot open, nothing is recorded.
    QSaveFile file(parkedPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{service(), entry}}).toJson(QJsonDocument::Compact));
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.commit();
    }
}

} // namespace

bool enabled() {
    // Only the exact value "1" turns the desktop take-over on.
    return qEnvironmentVariable("FAKE_GW_DESKTOP_PROXY") == QLatin1String("1");
}

QString service() {
    return QStringLiteral("Wired connection 1");
}

bool takeOver(int port) {
    const Settings root = open("org.gnome.system.proxy");
    const Settings http = open("org.gnome.system.proxy.http");
    const Settings https = open("org.gnome.system.proxy.https");
    if (!root || !http || !https) {
        return false;
    }
    // Recording happens before any write, while the mode is still the desktop's own.
    park(root.get());
    bool ok = true;
    for (GSettings* kind : {http.get(), https.get()}) {
        // Each call comes before "&& ok", so every setting is attempted even after one has failed;
        // "ok" only reports whether all succeeded.
        ok = g_settings_set_string(kind, "host", "127.0.0.1") && ok;
        ok = g_settings_set_int(kind, "port", port) && ok;
    }
    ok = g_settings_set_string(root.get(), "mode", "manual") && ok;
    g_settings_sync();
    return ok;
}

bool handBack(int port) {
    const Settings root = open("org.gnome.system.proxy");
    const Settings http = open("org.gnome.system.proxy.http");
    const Settings https = open("org.gnome.system.proxy.https");
    if (!root || !http || !https) {
        return false;
    }
    // Only what still points here is handed back: a proxy the user set meanwhile is theirs, and
    // what was parked before it no longer applies.
    bool ok = true;
    bool pointed = false;
    for (GSettings* kind : {http.get(), https.get()}) {
        if (text(kind, "host") == QLatin1String("127.0.0.1") && g_settings_get_int(kind, "port") == port) {
            pointed = true;
            ok = g_settings_set_string(kind, "host", "") && ok;
        }
    }
    // With nothing pointing here, the recorded file is discarded and the call reports success
    // without touching the mode.
    if (!pointed) {
        QFile::remove(parkedPath());
        return true;
    }
    // The mode drops to "none" only when it is manual and both hosts are now empty; a host left on
    // either kind keeps the manual mode.
    if (text(root.get(), "mode") == QLatin1String("manual") && text(http.get(), "host").isEmpty() &&
        text(https.get(), "host").isEmpty()) {
        ok = g_settings_set_string(root.get(), "mode", "none") && ok;
    }
    QFile parked(parkedPath());
    if (parked.open(QIODevice::ReadOnly)) {
        const QJsonObject entry = QJsonDocument::fromJson(parked.readAll()).object().value(service()).toObject();
        parked.close();
        if (entry.value(QLatin1String("pac_url")).isString()) {
            ok = g_settings_set_string(root.get(), "autoconfig-url",
                                       entry.value(QLatin1String("pac_url")).toString().toUtf8().constData()) &&
                 ok;
            // A recorded URL restores both the URL and the automatic mode, overriding the "none"
            // written just above.
            ok = g_settings_set_string(root.get(), "mode", "auto") && ok;
        } else if (entry.value(QLatin1String("wpad_on")).toBool()) {
            ok = g_settings_set_string(root.get(), "mode", "auto") && ok;
        }
        // The file is removed once read, whatever it held; if it cannot be opened it stays.
        QFile::remove(parkedPath());
    }
    g_settings_sync();
    return ok;
}

void serveProxyPort(int port, bool on) {
    // QPointer becomes null once the server is deleted, so deleting when none exists does nothing
    // and a later start builds a new one.
    static QPointer<QTcpServer> server;
    if (!on) {
        delete server;
        return;
    }
    // Repeated starts keep the existing listener rather than opening a second one.
    if (server) {
        return;
    }
    // Parented to the application object, so it goes away with the application.
    server = new QTcpServer(QCoreApplication::instance());
    QObject::connect(server, &QTcpServer::newConnection, server, [] {
        // Every pending connection is taken and closed at once, draining the queue in one signal.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            socket->close();
            socket->deleteLater();
        }
    });
    server->listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}

} // namespace fernholm::fake::desktopproxy

#pragma once

#include "FernholmKit/supervision/UserProxy.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace fernholm {

// What a start found of a proxy that the program's last run left pointing at its gateway with
// nothing behind it: none, switched off now, or still on because switching it off failed.
enum class LeftoverProxy { none, cleared, stillOn };

// Where the gateway pointed the desktop's proxy, and what it replaced there, noted on disk from
// before each launch (with the port the gateway is expected to use and no service yet) until the
// program ends cleanly; the first status makes it the gateway's reported target. A note found at
// the next start means that the program ended without putting the proxy back (killed, crashed,
// its session gone): the start then puts back a proxy still pointing there with nothing behind
// it, the user's own manual proxy and parked settings included.
struct ProxyNote {
    std::optional<QString> service;     // the network service the gateway last reported
    int port = 0;                       // its proxy port on 127.0.0.1
    std::optional<QString> parked;      // the gateway's parked-settings file, when it has one
    std::optional<UserProxy> userProxy; // the user's own manual proxy before the launch

    bool operator==(const ProxyNote&) const = default;

    // The note as its file holds it, and back; nothing when the bytes are not one.
    QByteArray toJson() const;
    static std::optional<ProxyNote> fromJson(const QByteArray& bytes);

    // The note at this path; nothing when there is none or it cannot be read as one.
    static std::optional<ProxyNote> read(const QString& path);
    // Replaces the note at this path whole (owner-only); what went wrong, or nothing when written.
    std::optional<QString> write(const QString& path) const;
    // Whether no note is left at this path.
    static bool remove(const QString& path);
};

} // namespace fernholm

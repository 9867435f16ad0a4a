#pragma once

#include <QString>

#include <optional>

namespace fernholm {

// What a start found of a proxy that the program's last run left pointing at its gateway with
// nothing behind it: none, switched off now, or still on because switching it off failed.
enum class LeftoverProxy { none, cleared, stillOn };

// Where the gateway pointed the desktop's proxy, noted on disk while protection is on and dropped
// when the program ends cleanly. A note found at the next start means that the program ended
// without putting the proxy back (killed, crashed, its session gone): the start then clears a
// proxy still pointing there with nothing behind it, parked settings included.
struct ProxyNote {
    std::optional<QString> service; // the network service the gateway last reported
    int port = 0;                   // its proxy port on 127.0.0.1
    std::optional<QString> parked;  // the gateway's parked-settings file, when it has one

    bool operator==(const ProxyNote&) const = default;

    // The note at this path; nothing when there is none or it cannot be read as one.
    static std::optional<ProxyNote> read(const QString& path);
    // Replaces the note at this path whole (owner-only); whether it was written.
    bool write(const QString& path) const;
    // Whether no note is left at this path.
    static bool remove(const QString& path);
};

} // namespace fernholm

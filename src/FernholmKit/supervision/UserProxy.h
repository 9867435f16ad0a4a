#pragma once

#include <QString>
#include <QStringList>

namespace fernholm {

// A manual proxy of the user's own (a company's, say), as the settings held it before the gateway
// took them over: the gateway parks nothing for it, so the program notes it before each launch
// and puts it back wherever it switches the gateway's proxy off, instead of leaving none.
struct UserProxy {
    struct Server {
        QString host; // empty: that kind of proxy was off
        int port = 0;
        bool operator==(const Server&) const = default;
    };

    Server web;       // http
    Server secureWeb; // https
    QStringList bypassDomains;

    // Whether either kind is on; a reading with neither means the user had no manual proxy.
    bool hasServer() const { return !web.host.isEmpty() || !secureWeb.host.isEmpty(); }
    bool operator==(const UserProxy&) const = default;
};

} // namespace fernholm

#pragma once

#include <QByteArrayView>

namespace fernholm {

// Whether a byte may stand in an HTTP token, such as a header's name (RFC 9110, section 5.6.2).
inline bool isHttpTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

} // namespace fernholm

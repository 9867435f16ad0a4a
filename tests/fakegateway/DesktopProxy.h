#pragma once

#include <QString>

namespace fernholm::fake {

// The desktop's proxy taken over the way the gateway takes it over (FAKE_GW_DESKTOP_PROXY=1):
// the web and secure web proxies set by hand to 127.0.0.1 on the proxy port, through GSettings on
// whichever backend the desktop uses, after the automatic settings they replace were parked in
// "_proxy_parked.json" in the working folder under the connection's name. Switching protection off
// hands the setting back; a gateway that dies or is stopped leaves it as it is, for its program to
// put back.
namespace desktopproxy {

bool enabled();
// The name the gateway reports for the connection whose proxy it took.
QString service();
// Answers whether the settings were written.
bool takeOver(int port);
bool handBack(int port);
// While protection is on, something accepts connections on the proxy port, as the gateway's
// proxy does (it only closes them).
void serveProxyPort(int port, bool on);

} // namespace desktopproxy

} // namespace fernholm::fake

#pragma once

#include "FernholmApp/theme/Appearance.h"

#include <QString>

namespace fernholm {

// The script put into the studio page's main frame before the page's own scripts run: the web
// channel's client, a fetch wrapper that reports how many POST requests are in flight, and the
// message handler through which the page hands back documents. Every message goes to the
// channel object "studio" together with `nonce`, so the host can tell its own script's messages
// from those of anything else in the page.
QString studioScriptSource(const QString& nonce);

// The script put into every frame of the studio's documents, in a world of its own that the page
// cannot reach. While the application's scheme `wanted` differs from the engine's preference
// `engine` (see StudioColorScheme.h), it makes each document look as the engine would draw it
// preferring `wanted`: a `color-scheme` that offers both schemes resolves to `wanted`, and the
// `prefers-color-scheme` conditions of the document's own style sheets have light and dark
// swapped. Only what the page's scripts ask themselves (matchMedia) still hears the engine's
// preference. It defines `studioScheme(scheme)` in its world, which studioSchemeCall() calls.
QString studioSchemeScriptSource(ColorScheme engine, ColorScheme wanted);

// Brings the shown document, and its frames of the same origin, into `wanted`: run in the scheme
// script's world once the application's scheme changed.
QString studioSchemeCall(ColorScheme wanted);

} // namespace fernholm

#pragma once

#include "FernholmApp/theme/Appearance.h"

#include <QString>

namespace fernholm {

// The colour scheme the web engine prefers decides what a page's `prefers-color-scheme` queries
// and its `color-scheme: light dark` resolve to. Qt 6.4's engine follows neither the application's
// palette nor its appearance setting: it takes the preference from its command line, once, as it
// starts. The studio tells it the application's scheme as it starts (StudioEngine.h); a page shown
// after the application changed scheme is brought into the new one by the studio's scheme script.

// `flags` (the engine's extra command line, as QTWEBENGINE_CHROMIUM_FLAGS holds it) with the
// preference for `scheme` among its blink settings; every other flag and setting is kept.
QString flagsPreferring(const QString& flags, ColorScheme scheme);

} // namespace fernholm

#pragma once

namespace fernholm {

// Has assistive technology see the application as Qt shows it, less the top-level windows that
// never reach the screen: Qt counts every parentless window as a top level of the application,
// the window a QQuickWidget renders into off screen ("Offscreen", made by the studio's web view)
// among them, and a screen reader then lists an empty frame of that name beside the real ones.
// Call it before the application object is made: the application's accessible object is made once,
// when assistive technology first asks for it.
void installAccessibleApplication();

} // namespace fernholm

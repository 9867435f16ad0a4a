#pragma once

namespace fernholm {

// The web engine checks, as its library is loaded, whether Qt holds a global OpenGL share context,
// and warns that it "seems to be initialized from a plugin" when there is none: loaded after the
// application object exists, as the studio module is, it never finds the one Qt makes at start.
// The studio draws in software (StudioEngine.h), so the engine never uses such a context: it is
// handed one that is never created, which costs no OpenGL library and no context. To be called
// before the module's libraries are loaded; later calls do nothing.
//
// GUI thread only, with a QGuiApplication.
void provideGlobalShareContext();

} // namespace fernholm

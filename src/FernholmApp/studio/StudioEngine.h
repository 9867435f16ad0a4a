#pragma once

#include "FernholmApp/theme/Appearance.h"

#include <functional>

namespace fernholm {

// Starts the web engine, once per process: `start` makes the first profile, which starts it. What
// the engine reads as it starts is set around that call only (the environment is restored after,
// so that processes started later, such as a browser opening a link, do not inherit it):
//   - `scheme` as its preferred colour scheme (StudioColorScheme.h);
//   - Qt Quick's software renderer for its views. With the OpenGL renderer Qt recreates the main
//     window as an OpenGL window the moment a view joins it: the window was black until the first
//     frame through Mesa (seconds on its software rasterizer), and every later repaint of any
//     page went through OpenGL. The engine then composes its frames in software too, which a page
//     of documents does not notice;
//   - no OpenGL for Qt on X, unless the environment asks for it: nothing in the application draws
//     with it now, yet the engine asks Qt whether OpenGL may be used from several threads, and
//     Qt's X11 integration answers by loading Mesa (and its LLVM) and making a throwaway context,
//     on the GUI thread.
// Later calls run nothing. Answers the scheme the engine prefers: the one it was told when it
// started.
//
// GUI thread only, before anything of the engine is made (a profile, a page, a view).
ColorScheme startEngine(ColorScheme scheme, const std::function<void()>& start);

} // namespace fernholm

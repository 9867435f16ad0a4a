#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace fernholm {

class AppModel;
struct Platform;

// What the studio puts into the root view: its Documents page, its reload in a new language and
// the tour card's sample button. Empty hooks leave the page empty and the button idle.
struct StudioHooks {
    std::function<QWidget*()> page;
    std::function<void()> languageChanged;
    std::function<void()> openSample;
};

// What the studio's library adds to the program: set up before the model is made (it puts its
// sink into the platform and fills the hooks, and returns what must outlive the model), then
// attached to the model.
struct StudioWiring {
    std::function<std::shared_ptr<void>(Platform&, StudioHooks&)> prepare;
    std::function<void(AppModel&)> attach;
};

} // namespace fernholm

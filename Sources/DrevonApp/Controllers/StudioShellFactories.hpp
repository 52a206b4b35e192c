#pragma once
// The studio window and the tray item of the running program, ready to hand to QtShellPlatform:
//   QtShellPlatform platform(scheduler, makeStudioWindow, makeMenuBarStatusItem);

#include <functional>
#include <memory>

#include "DrevonApp/App/ShellPlatform.hpp"

namespace drevon::app {

// The window carries `menu`'s menu bar when there is one.
std::unique_ptr<StudioWindowHost> makeStudioWindow(RedidIvuzuvViewModel& viewModel, vyra::VyraAppMenuController* menu);
// On a desktop without a tray the studio window opens instead, once the event loop runs.
std::unique_ptr<MenuBarHost> makeMenuBarStatusItem(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio);

}  // namespace drevon::app

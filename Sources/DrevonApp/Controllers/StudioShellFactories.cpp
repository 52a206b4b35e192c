/*
 * Builds the window and tray controllers and hands them out as their host interfaces.
 */
#include "DrevonApp/Controllers/StudioShellFactories.hpp"

#include "DrevonApp/App/DesktopTrayPresence.hpp"
#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"

namespace drevon::app {

std::unique_ptr<StudioWindowHost> makeStudioWindow(RedidIvuzuvViewModel& viewModel, vyra::VyraAppMenuController* menu) {
    // The controller keeps a reference to `viewModel`, which must therefore outlive it.
    return std::make_unique<RedidIvuzuvWindowController>(viewModel, menu);
}

std::unique_ptr<MenuBarHost> makeMenuBarStatusItem(RedidIvuzuvViewModel& viewModel, std::function<void()> onOpenStudio) {
    // The controller owns this presence and releases it in tearDown.
    return std::make_unique<MenuBarSmartController>(viewModel, std::move(onOpenStudio),
                                                    std::make_unique<DesktopTrayPresence>());
}

}  // namespace drevon::app

#pragma once
// The studio's menu bar as the kit builds it: File commands, the "Diagnostics" menu of the five tabs, and the
// settings item. Titles follow the view model's language each time a menu opens.

#include <functional>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"

namespace drevon::app {

// `openStudio` brings the studio window forward; the view model must outlive the menu.
vyra::VyraAppMenuSetup drevonMainMenu(RedidIvuzuvViewModel& viewModel, std::function<void()> openStudio);

}  // namespace drevon::app

#pragma once
// The studio's window and tray over a view model as a user meets them: the window shown at 1260×800 under its menu,
// the tray icon present, posted events run.

#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"

namespace testsupport {

struct ShownStudio {
    explicit ShownStudio(drevon::app::RedidIvuzuvViewModel& viewModel);

    vyra::VyraAppMenuController menu;
    drevon::app::RedidIvuzuvWindowController window;
    drevon::app::MenuBarSmartController tray;
};

// Runs posted events and deferred deletions until what they post has run too.
void settleStudio();

}  // namespace testsupport

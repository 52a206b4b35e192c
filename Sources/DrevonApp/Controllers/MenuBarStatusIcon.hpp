#pragma once
// The tray's picture of the fleet summary. A tray item shows no text beside its icon, so the title is painted
// into the icon (a plate over the emblem's foot, red for a critical alert) and repeated in the tooltip. Panels
// are dark or light whatever the desktop's palette says, so the emblem is a white glyph on the program's own
// coloured plate: the glyph reads on a dark panel, the plate on a light one.

#include <string>

#include <QIcon>

#include "DrevonApp/Controllers/MenuBarStatusTitle.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

// The running scan's progress wins only once the scan has reported.
MenuBarFleetState menuBarFleetState(const RedidIvuzuvViewModel& viewModel);
// The emblem alone for an empty title.
QIcon menuBarStatusIcon(const std::string& title);

}  // namespace drevon::app

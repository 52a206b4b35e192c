#pragma once
// The tray item's tooltip: the program's name with the fleet title, over a line saying how the worst drive
// stands, so hovering the icon says which drive the title is about and what is wrong with it.

#include <string>

namespace drevon::app {

class RedidIvuzuvViewModel;

// The drive with the most critical alerts, then the lowest measured health score, then one whose health was not
// measured: "WD Elements (/dev/sda): Critical 41% · 2 critical alerts · 52°C". While the first inspection
// runs, or with no drives, says so.
// In the studio's language.
std::string menuBarWorstDriveText(const RedidIvuzuvViewModel& viewModel);
// "Drevon" followed by the title, then the worst drive's line where there is one.
std::string menuBarTooltip(const std::string& title, const std::string& worstDrive);

}  // namespace drevon::app

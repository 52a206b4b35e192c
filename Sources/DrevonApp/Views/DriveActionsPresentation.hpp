#pragma once
// The texts of the safe-eject blocker inspector and of the drive label editor.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Engine/VolumeBlockerProcess.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Services/DriveUserNote.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The inspector lists no more processes than this.
inline constexpr std::size_t shownBlockerLimit = 8;

// `devicePath` names the drive as the studio does ("/dev/vda (disk0)").
std::string blockerInspectorTitle(const std::string& devicePath, vyra::VyraLanguage language);
// Orange with a lock while anything blocks the eject, the accent with a shield otherwise.
std::string blockerInspectorSymbol(bool blockersPresent);
vyra::VyraColor blockerInspectorTint(bool blockersPresent);
std::string blockerAllClearText(const std::string& displayName, vyra::VyraLanguage language);
std::vector<VolumeBlockerProcess> shownBlockers(const std::vector<VolumeBlockerProcess>& processes);
// "PID 412 · 3 open file(s)"
std::string blockerCountText(const VolumeBlockerProcess& process, vyra::VyraLanguage language);

// Names what the saved note holds, or invites the user to add one when there is none or it is empty.
std::string labelEditorTitle(const std::optional<DriveUserNote>& note, vyra::VyraLanguage language);

}  // namespace drevon::app

#pragma once
// Names for the scratch files and folders that the write tests leave on a volume while they run. A name carries
// the process id of its owner ("<prefix><pid>-<unique part><suffix>"), so scratch that a killed run left behind
// can be told from the scratch of a run still going, and removed by the next run.

#include <string>
#include <string_view>

#include "HostPlatform/ScratchFolder.hpp"

namespace host {

// "<prefix><this process's id>-<uniquePart><suffix>".
std::string ownedScratchName(std::string_view prefix, std::string_view uniquePart, std::string_view suffix = {});

// Removes every entry of the held `folder` named by ownedScratchName with `prefix` whose process no longer exists:
// files, and folders with everything in them, never following a link. Failures are ignored: this is tidying only.
void removeStaleScratch(const ScratchFolder& folder, std::string_view prefix) noexcept;

}  // namespace host

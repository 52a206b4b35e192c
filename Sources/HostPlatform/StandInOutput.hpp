#pragma once
// How a stand-in program hands its answer to whoever ran it.

#include "HostPlatform/DiskUtility/ToolCommand.hpp"

namespace host {

// Writes the answer's standard output and standard error as they are and returns the exit status
// to end with (1 when standard output could not be written).
int printToolAnswer(const ToolAnswer& answer);

}  // namespace host

#pragma once
// Which system a simulated machine stands for, for what only one of them has.

namespace host {

// A simulated machine that stands for a Mac: every one whose machine.json does not say "system": "Linux".
bool isSimulatedMac();

}  // namespace host

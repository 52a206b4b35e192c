#pragma once
// The disk utility's listing of the machine's disks as root's programs see them, once they have probed a disk.
// A listing while another program of the machine probes a disk lists it as not yet probed; tests that read what
// a probe found take the listing again once that probe has ended.

#include <string>
#include <string_view>

#include "HostPlatform/Linux/SysBlock.hpp"

namespace testsupport {

// The attach of the disk `kernelName` present now (the name alone when there is none).
host::DiskAttach presentAttachOf(const std::string& kernelName);

// Whether one of root's programs probes the present attach of the disk `kernelName` now (asked without taking its
// claim).
bool probeRunsOn(const std::string& kernelName);

// Waits (a minute at most) until no program of root's probes the present attach of the disk `kernelName`.
void waitForProbeToEnd(const std::string& kernelName);

// Drops what the kernel keeps in memory of the disk `kernelName`'s blocks (as root), so a listing that read
// the disk would have to ask the disk itself again.
void dropBufferedBlocks(const std::string& kernelName);

// The line `diskutil list` prints for a device (a text such as "/dev/loop3 "); empty when it prints none.
std::string listedLine(const std::string& device);

// The alias `diskutil list`'s text `listing` gives the device `kernelName`; empty when it lists none.
std::string aliasIn(const std::string& listing, const std::string& kernelName);

// The line for `device`, of the disk `kernelName`, once it shows `expected`; a disk that never shows it gives the
// last line taken.
std::string probedLine(const std::string& device, const std::string& kernelName, std::string_view expected);

}  // namespace testsupport

#pragma once
// What a user refused a device node is told to do about it. Where a udev daemon runs, disks belong to the
// "disk" group; where none does, nodes such as /dev/loop0 are root's alone, and advising a group that
// cannot read them sends the user the wrong way.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The group whose members may read `node`: its own group when that grants reading and is not root's;
// none when only root may.
std::optional<std::string> readingGroupOf(const std::filesystem::path& node);

// The same for a device path as the system writes it ("/dev/disk3", "/dev/rdisk3s1"): the node its alias names
// now, else the path itself.
std::optional<std::string> readingGroupOfDevice(std::string_view devicePath);

// "run as root or as a member of the <group> group", or "run as root" where no group may read the node.
std::string readAdviceFor(const std::filesystem::path& node);
std::string readAdviceForDevice(std::string_view devicePath);

}  // namespace host

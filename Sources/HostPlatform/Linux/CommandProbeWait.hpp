#pragma once
// Which running probes a command of the tool waits for, told to every program it starts. A command that shows
// drives alone waits for no disk image's probe, a command about one disk for that disk's alone, and all its
// programs wait until one deadline at most: the disk list it runs and its own look at the disks wait once
// between them, not once each. Told through the environment, which the programs a command starts inherit, and
// marked with a descriptor the telling program made in its user's name and its children inherit: a program takes it
// only when it and its own parent hold that very descriptor, so a variable kept from another user's environment, or
// named by another user's process before it runs a program of root's, steers nothing. What it says can only narrow a wait, never
// lengthen it, so a program that was told nothing, or something it cannot read or may not take, waits as a plain
// listing does.

#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/Linux/DiskContentStore.hpp"

namespace host {

inline constexpr std::string_view kProbeWaitVariable = "DREVON_PROBE_WAIT";

// At a program's start, before any thread: what its parent told it, handed on to the programs it starts; anything
// else (a variable kept from another environment, or one its parent only passed on) dropped.
void takeProbeWaitFromParent();

// For a command that shows drives alone, from now on, for this program and the programs it starts.
void waitForDrivesOnly();

// For a command about the disk `identifier` alone (an alias, of a whole disk or of a partition).
void waitForOneDisk(std::string_view identifier);

// The wait this program was told, with the command's disk found in `aliases`; a plain listing's when none was.
ProbeWait commandProbeWait(const DiskAliasTable& aliases);

// Whether this program is part of a command that shows drives alone.
bool toldDrivesOnly();

// The whole disk's alias ("disk4") when this program is part of a command about that disk alone.
std::optional<std::string> toldOneDisk();

}  // namespace host

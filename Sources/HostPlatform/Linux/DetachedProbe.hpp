#pragma once
// A disk's probe in a process of the disk utility stand-in, left to run to its end whatever becomes of
// the program that started it: it holds the disk's claim while it probes and keeps what it found in the
// probe store of the user it runs as.
//
//   diskutil --probe-content <kernel name> <the attach's sequence number, or "-"> <claim descriptor, or "-">

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

inline constexpr std::string_view kProbeContentOption = "--probe-content";

// How long the probing process waits for one read the disk does not answer before it gives the probe up.
inline constexpr std::chrono::seconds kStuckReadGrace{30};

// The program probes run in: the disk utility stand-in of this bundle; none without a stand-in folder.
std::optional<std::filesystem::path> probeProgram();

// The attach's sequence number as the probing process is given it.
std::string probeArgumentOf(std::optional<std::uint64_t> diskSequence);

// Starts the probing process with the claim handed over (none: it probes unclaimed), in a session of its
// own with nothing of this program's but the claim, and reaps what it started. False when it could not
// be started (no stand-in folder). A listing starts none for a node this user cannot open.
bool startDetachedProbe(const BlockDevice& disk, const DiskProbeClaim* claim);

// The probing process's side, for the stand-in's main: when the arguments ask for a probe, leaves the
// program that started it (so it is not that program's child to reap), probes, keeps what it found and
// ends the process; false for any other command.
bool runHandedOverProbe(int argc, char** argv);

}  // namespace host

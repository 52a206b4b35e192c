#pragma once
// The log tool's "show" command as the stand-in offers it: the kernel's messages of the last
// minutes, hours or days, filtered by a predicate, in compact style.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/KernelLog/KernelLogEntry.hpp"
#include "HostPlatform/KernelLog/LogPredicate.hpp"

namespace host {

struct LogShowRequest {
    std::chrono::seconds last{};  // --last 24h, 30m, 2d
    std::string predicateText;    // empty: every message
    std::optional<LogPredicate> predicate;
};

// "show --last <N>[m|h|d] [--style compact] [--predicate <text>]" in any order after "show";
// nothing for anything else (another style, an unknown option, a predicate that does not parse).
std::optional<LogShowRequest> parseLogShowArguments(const std::vector<std::string>& arguments);

// The compact listing of the entries since `since` that pass the predicate, oldest first, with
// kernel device names in the messages turned into the aliases they stood for when each message was
// written, before the predicate sees them. `entries` may reach back before `since`: the kernel's attach
// lines among them date when a name changed hands (attachLinesNeededSince says how far).
std::string showKernelLog(std::vector<KernelLogEntry> entries, std::chrono::system_clock::time_point since,
                          const LogShowRequest& request, const DiskAliasTable& aliases);

}  // namespace host

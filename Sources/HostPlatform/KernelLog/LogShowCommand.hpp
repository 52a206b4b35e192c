#pragma once
// The log tool's "show" command as the stand-in offers it: the kernel's messages of the last
// minutes, hours or days, filtered by a predicate, in compact style.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/KernelLog/KernelLogEntry.hpp"
#include "HostPlatform/KernelLog/LogPredicate.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"

namespace host {

struct LogShowRequest {
    std::chrono::seconds last{};  // --last 24h, 30m, 2d
    std::string predicateText;    // empty: every message
    std::optional<LogPredicate> predicate;
};

// "show --last <N>[m|h|d] [--style compact] [--predicate <text>]" in any order after "show";
// nothing for anything else (another style, an unknown option, a predicate that does not parse).
std::optional<LogShowRequest> parseLogShowArguments(const std::vector<std::string>& arguments);

// What the kernel's two message sources gave: the journal (journalctl -k) and the ring buffer (/dev/kmsg,
// what dmesg reads). A source is absent when it was refused, failed or is missing.
struct KernelMessageSources {
    std::optional<std::vector<KernelLogEntry>> journal;
    std::optional<std::vector<KernelLogEntry>> ring;
    // The journal shows this caller the system's messages (root, or a member of adm or systemd-journal), so
    // an empty answer is an empty log, not one the caller was kept from: to anyone else journalctl answers
    // with that user's own messages only, and no kernel message is among them.
    bool seesSystemJournal = false;
    // The journal keeps files on this machine. Without any (no journald, or one that keeps nothing) journalctl
    // answers every caller with nothing and success: that is no reading either.
    bool journalHoldsFiles = true;
    // The journal's daemon runs here: a journal that keeps no files could be made to keep them.
    bool journalDaemonRuns = true;
};

// The journal's messages when it gave any, else the ring buffer's; none when neither could be read.
std::optional<std::vector<KernelLogEntry>> readableKernelMessages(KernelMessageSources sources);

// Whether this process may read the system journal: root, or a member of the adm or systemd-journal group.
bool callerSeesSystemJournal();

// Whether the journal keeps any file under `root`, in /run/log/journal or /var/log/journal.
bool systemJournalHoldsFiles(const LinuxRoot& root = {});

// Whether the journal's daemon runs under `root`: it listens at /run/systemd/journal/socket.
bool journalDaemonRuns(const LinuxRoot& root = {});

// The stand-in's exit status and message when no source of the kernel log could be read: why, and what
// would read it on this machine.
inline constexpr int kernelLogRefusedStatus = 77;
inline constexpr std::string_view kernelLogRefusedMessage =
    "log: the kernel log could not be read: the system journal is not open to this user and dmesg was "
    "refused. It is read as root, or as a member of the adm or systemd-journal group.\n";
inline constexpr std::string_view kernelLogWithoutJournalMessage =
    "log: the kernel log could not be read: the system journal keeps no files on this machine and dmesg was "
    "refused. It is read as root, or by a member of the adm or systemd-journal group from a persistent journal "
    "(journald running with Storage=persistent).\n";
inline constexpr std::string_view kernelLogWithoutJournalDaemonMessage =
    "log: the kernel log could not be read: no system journal runs on this machine and dmesg was refused. It is "
    "read as root here; the adm and systemd-journal groups read it only where a system journal keeps files.\n";
std::string_view kernelLogRefusal(const KernelMessageSources& sources);

// The compact listing of the storage stack's entries since `since` that pass the predicate, oldest first, with
// each line's device field followed by the alias it stood for when the line was written, before the predicate
// sees it. The kernel's other lines (about processes, memory, the network) are not listed: they are no storage
// driver's, and a process names itself in them. A listed line about one of the probes' own reads begins with
// kProbeLineMark, which the predicate does not see: `probeReads` is asked only about the listed lines.
// `entries` may reach back before `since`: the kernel's attach lines among them date when a name changed
// hands (attachLinesNeededSince says how far).
std::string showKernelLog(std::vector<KernelLogEntry> entries, std::chrono::system_clock::time_point since,
                          const LogShowRequest& request, const DiskAliasTable& aliases, ProbeReadLines probeReads = {});

}  // namespace host

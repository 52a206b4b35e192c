// The scan of the system log for messages of the storage drivers about failing I/O.

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <map>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/KernelLogRequests.hpp"
#include "HostPlatform/Disks/NotADriveDevices.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/CharacterPrefix.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/KernelLog/KernelStorageLines.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"
#include "HostPlatform/Regex.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace drevon {

namespace {

constexpr const char* kLogTool = "/usr/bin/log";
constexpr std::int64_t kMaxHours = 168;  // one week of log at most
constexpr std::size_t kMaxMessageCharacters = 240;

constexpr const char* kPredicate =
    "(eventMessage CONTAINS[c] 'I/O error' OR eventMessage CONTAINS[c] 'media error' OR eventMessage CONTAINS[c] "
    "'uncorrectable' OR eventMessage CONTAINS[c] 'disk' AND eventMessage CONTAINS[c] 'error') AND (senderImagePath "
    "CONTAINS 'IOStorageFamily' OR senderImagePath CONTAINS 'IONVMeFamily' OR senderImagePath CONTAINS "
    "'IOUSBMassStorage' OR senderImagePath CONTAINS 'apfs' OR senderImagePath CONTAINS 'kernel')";

bool containsAny(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

// The date and time of day that begin a compact log line, and the rest of the line as the message.
struct SplitLine {
    std::string timestamp;
    std::string_view message;
};

// Pieces are separated by runs of blanks; the message is everything after the blank that ends the
// second piece, and a line of fewer than three pieces is its own message.
SplitLine splitTimestamp(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = 0; at < line.size() && pieces.size() < 2; ++at) {
        if (line[at] != ' ') continue;
        if (at > start) pieces.push_back(line.substr(start, at - start));
        start = at + 1;
    }
    const auto rest = line.substr(std::min(start, line.size()));
    const bool hasThirdPiece = pieces.size() == 2 && !rest.empty();
    if (pieces.size() < 2 && !rest.empty()) pieces.push_back(rest);
    if (pieces.size() < 2) return {"", line};
    return {std::string(pieces[0]) + " " + std::string(pieces[1]), hasThirdPiece ? rest : line};
}

// The whole disk of an alias (disk4s2 is disk4's).
std::string wholeDiskOf(std::string_view alias) {
    return std::string(alias.substr(0, alias.find_first_not_of("0123456789", 4)));
}

std::optional<std::string> diskIdentifier(std::string_view message) {
    // The expression is compiled at the first message that could hold a match: a log that names no disk
    // compiles none.
    if (message.find("disk") == std::string_view::npos) return std::nullopt;
    static const auto pattern = host::Regex::compile("disk[0-9]+(?:s[0-9]+)?");
    if (!pattern) return std::nullopt;
    const auto match = pattern->firstMatch(message);
    if (!match) return std::nullopt;
    // A slice (disk4s2) is attributed to its whole disk.
    return wholeDiskOf(match->group().value_or(""));
}

std::vector<std::string> kernelLogArguments(std::int64_t hours) {
    return {"show", "--last", std::to_string(hours) + "h", "--style", "compact", "--predicate", kPredicate};
}

// The kernel's own message in the message part of a compact line ("E  kernel[0:0] I/O error, dev sdb (disk1), …"):
// after the type column and the kernel's sender field, without the mark of a probe's read. Nothing when the line is
// not the kernel's as the log tool prints it.
std::optional<std::string_view> kernelMessageOf(std::string_view message) {
    const auto afterBlanks = [](std::string_view text) {
        return text.substr(std::min(text.find_first_not_of(' '), text.size()));
    };
    auto rest = afterBlanks(message);
    const auto type = rest.find(' ');
    if (type == std::string_view::npos || type > 2) return std::nullopt;
    rest = afterBlanks(rest.substr(type));
    if (!rest.starts_with("kernel[")) return std::nullopt;
    const auto sender = rest.find("] ");
    if (sender == std::string_view::npos) return std::nullopt;
    rest = rest.substr(sender + 2);
    if (rest.starts_with(host::kProbeLineMark)) rest.remove_prefix(host::kProbeLineMark.size());
    return rest;
}

struct Grading {
    SmartAttributeSeverity severity;
    std::optional<std::string> disk;
};

// A line of the storage stack's forms, by its own fields: the status, sense key or error register says how grave it
// is, and the disk is the alias the log tool put after its device field (or the device field itself, where the disk
// goes by its alias there). Nothing when the line reports no failure.
std::optional<Grading> gradingOfForm(std::string_view message, const host::KernelStorageLine& form) {
    if (form.failure == host::KernelStorageFailure::none) return std::nullopt;
    Grading grading{form.failure == host::KernelStorageFailure::medium ? SmartAttributeSeverity::critical
                                                                        : SmartAttributeSeverity::warning,
                    std::nullopt};
    const auto named = form.aliasLength > 0 ? form.alias(message) : form.device(message);
    static const auto alias = host::Regex("^disk[0-9]+(?:s[0-9]+)*$");
    if (alias.test(named)) grading.disk = wholeDiskOf(named);
    return grading;
}

// A line in the words of a log that is not the storage stack's forms (a recorded Mac's drivers say "disk1s2: I/O
// error."): graded by the words of the whole line, the disk looked for in its message. Nothing when they speak of no
// storage error.
std::optional<Grading> gradingOfWords(std::string_view line, std::string_view message) {
    const auto lower = host::lowercased(line);
    if (containsAny(lower, {"sandbox", "entitlement", "tcc"})) return std::nullopt;
    const bool critical = containsAny(lower, {"i/o error", "media error", "uncorrectable", "corrupt"});
    const bool diskTrouble = containsAny(lower, {"disk"}) && containsAny(lower, {"timeout", "reset", "corrupt", "error"});
    if (!containsAny(lower, {"i/o error", "media error", "uncorrectable"}) && !diskTrouble) return std::nullopt;
    return Grading{critical ? SmartAttributeSeverity::critical : SmartAttributeSeverity::warning,
                   diskIdentifier(message)};
}

// One event per line that speaks of a storage error, oldest first. A line the kernel wrote about a process is no
// disk's, whatever its name says.
std::vector<KernelDiskLogEvent> storageErrorLines(std::string_view output) {
    std::vector<KernelDiskLogEvent> events;
    for (const auto& raw : host::splitAtLineBreaks(output)) {
        const auto line = host::trimmingWhitespaceAndNewlines(raw);
        if (line.empty() || line.starts_with("Filtering the log") || line.starts_with("Timestamp")) continue;
        const auto split = splitTimestamp(line);
        const auto kernelMessage = kernelMessageOf(split.message).value_or(split.message);
        if (host::isProcessLine(kernelMessage)) continue;
        const auto form = host::kernelStorageLine(kernelMessage);
        const auto grading = form ? gradingOfForm(kernelMessage, *form) : gradingOfWords(line, split.message);
        if (!grading) continue;
        events.push_back(KernelDiskLogEvent{
            .id = host::Uuid::random(),
            .timestamp = split.timestamp,
            .diskID = grading->disk,
            .severity = grading->severity,
            .message = host::prefixCharacters(split.message, kMaxMessageCharacters),
        });
    }
    return events;
}

// A request on a disk alias is a drive's unless that disk is known to be none; one on a device with a kernel
// name only was named so because it is none; one that names no device is a drive's as far as anyone can tell.
KernelEventSource sourceOfDevice(const std::string& device, const std::set<std::string>& notADriveDisks) {
    if (device.empty()) return KernelEventSource::drive;
    if (!device.starts_with("disk")) return KernelEventSource::notADrive;
    return notADriveDisks.contains(device) ? KernelEventSource::notADrive : KernelEventSource::drive;
}

KernelLogScan assembleScan(std::vector<KernelLogRequest> requests, std::int64_t maxEvents, std::int64_t hours,
                           const std::set<std::string>& notADriveDisks) {
    KernelLogScan scan{{}, hours, true};
    std::map<KernelEventSource, std::int64_t> listed;
    for (auto& request : requests) {
        const auto source = sourceOfDevice(request.device, notADriveDisks);
        auto& count = scan.counted[source][request.device];
        count.events = host::saturatingAdd<std::int64_t>(count.events, 1);
        if (request.event.severity == SmartAttributeSeverity::critical) {
            count.critical = host::saturatingAdd<std::int64_t>(count.critical, 1);
        }
        if (listed[source] >= maxEvents) continue;
        ++listed[source];
        if (source != KernelEventSource::drive) scan.otherSources.emplace(request.event.id, source);
        scan.events.push_back(std::move(request.event));
    }
    return scan;
}

}  // namespace

KernelLogScan KernelDriverTelemetryReader::scanKernelDiskErrorLog(std::int64_t lastHours, std::int64_t maxEvents,
                                                                  const std::set<std::string>& notADriveDisks) const {
    return scanOf(askKernelLog(lastHours), maxEvents, notADriveDisks);
}

KernelDriverTelemetryReader::KernelLogAnswer KernelDriverTelemetryReader::askKernelLog(std::int64_t lastHours) const {
    const auto hours = std::clamp<std::int64_t>(lastHours, 1, kMaxHours);
    const auto tool = logTool_ ? *logTool_ : host::toolPath(kLogTool);
    if (::access(tool.c_str(), X_OK) != 0) return {hours, std::nullopt};
    try {
        // The disks' aliases this command already holds: the tool need not list every disk again for them.
        const auto result = vyra::VyraProcessRunner::run(tool, kernelLogArguments(hours), std::nullopt,
                                                         host::aliasMapHandOver(), true);
        auto listing = result.stdoutString();
        // A tool that failed without a line of log (the log kept from this user) read nothing: its empty
        // listing is no clean log. Lines it printed before failing are kept.
        if (result.exitCode != 0 && storageErrorLines(listing).empty()) return {hours, std::nullopt};
        return {hours, std::move(listing)};
    } catch (const std::exception&) {
        return {hours, std::nullopt};
    }
}

KernelLogScan KernelDriverTelemetryReader::scanOf(const KernelLogAnswer& answer, std::int64_t maxEvents,
                                                  const std::set<std::string>& notADriveDisks) const {
    if (!answer.listing) return KernelLogScan{{}, answer.hours, false};
    try {
        auto lines = storageErrorLines(*answer.listing);
        // The log tool marks the lines about the system's own probe reads: they are no error of the user's,
        // listed apart and never counted.
        const auto own = std::stable_partition(lines.begin(), lines.end(), [](const auto& event) {
            return event.message.find(host::kProbeLineMark) == std::string::npos;
        });
        std::vector<KernelDiskLogEvent> ownProbeEvents(std::make_move_iterator(own),
                                                       std::make_move_iterator(lines.end()));
        lines.erase(own, lines.end());
        std::reverse(ownProbeEvents.begin(), ownProbeEvents.end());
        auto requests = foldIntoRequests(std::move(lines));
        auto notADrive = notADriveDisks;
        const bool namesDisks = std::any_of(requests.begin(), requests.end(),
                                            [](const auto& request) { return request.device.starts_with("disk"); });
        if (namesDisks) notADrive.merge(host::notADriveAliases(aliases_()));
        auto scan = assembleScan(std::move(requests), maxEvents, answer.hours, notADrive);
        scan.ownProbeLineCount = static_cast<std::int64_t>(ownProbeEvents.size());
        if (scan.ownProbeLineCount > maxEvents) {
            ownProbeEvents.resize(static_cast<std::size_t>(std::max<std::int64_t>(maxEvents, 0)));
        }
        scan.ownProbeEvents = std::move(ownProbeEvents);
        return scan;
    } catch (const std::exception&) {
        return KernelLogScan{{}, answer.hours, false};
    }
}

std::vector<KernelDiskLogEvent> KernelDriverTelemetryReader::parseKernelLogOutput(std::string_view output,
                                                                                 std::int64_t maxEvents) {
    std::vector<KernelDiskLogEvent> events;
    for (auto& request : foldIntoRequests(storageErrorLines(output))) {
        if (static_cast<std::int64_t>(events.size()) >= maxEvents) break;
        events.push_back(std::move(request.event));
    }
    return events;
}

}  // namespace drevon

/*
 * Turns the arguments of a "show" request into a listing of the kernel's storage messages.
 * parseLogShowArguments yields the request or nothing; readableKernelMessages decides which of two
 * gathered sources counts as a reading, and kernelLogRefusal picks the message for when neither
 * does. The checks on the socket, the journal files and the caller's groups answer the questions
 * those two decisions turn on. showKernelLog then sorts, filters and prints the entries it is
 * given.
 */
#include "HostPlatform/KernelLog/LogShowCommand.hpp"

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "HostPlatform/KernelLog/KernelAttachDates.hpp"
#include "HostPlatform/KernelLog/KernelDeviceNames.hpp"
#include "HostPlatform/KernelLog/KernelStorageLines.hpp"

namespace host {

namespace {

// The last character is the unit and the rest the count: "30m" splits into 30 and 'm' and gives
// 1800 seconds.
std::optional<std::chrono::seconds> parseSpan(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    std::int64_t count = 0;
    const auto number = text.substr(0, text.size() - 1);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // from_chars stops at the first character it cannot use, so the end check refuses "1x0m"; it
    // accepts a minus sign, hence the lower bound. The upper bound keeps even 100'000 days,
    // 8.64e18 nanoseconds, within a signed 64-bit count.
    if (error != std::errc{} || end != number.data() + number.size() || count < 0 || count > 100'000) {
        return std::nullopt;
    }
    switch (text.back()) {
        case 'm': return std::chrono::minutes(count);
        case 'h': return std::chrono::hours(count);
        case 'd': return std::chrono::hours(24 * count);
        default: return std::nullopt;
    }
}

}  // namespace

std::optional<LogShowRequest> parseLogShowArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments.front() != "show") return std::nullopt;
    LogShowRequest request;
    bool hasLast = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& option = arguments[i];
        // Every option takes a value, so a last word with nothing after it fails the whole parse.
        if (i + 1 >= arguments.size()) return std::nullopt;
        const auto& value = arguments[++i];
        if (option == "--last") {
            const auto span = parseSpan(value);
            if (!span) return std::nullopt;
            request.last = *span;
            hasLast = true;
        } else if (option == "--style") {
            if (value != "compact") return std::nullopt;
        } else if (option == "--predicate") {
            request.predicate = LogPredicate::parse(value);
            if (!request.predicate) return std::nullopt;
            request.predicateText = value;
        } else {
            return std::nullopt;
        }
    }
    // The flag tells a missing --last from "--last 0m", which is accepted.
    if (!hasLast) return std::nullopt;
    return request;
}

// An empty journal proves little, so the ring buffer goes before it, and even an empty ring counts
// as a reading. The empty journal is accepted last, when this caller would have been shown
// messages and there are files to hold them.
std::optional<std::vector<KernelLogEntry>> readableKernelMessages(KernelMessageSources sources) {
    if (sources.journal && !sources.journal->empty()) return std::move(sources.journal);
    if (sources.ring) return std::move(sources.ring);
    if (sources.journal && sources.seesSystemJournal && sources.journalHoldsFiles) return std::move(sources.journal);
    return std::nullopt;
}

std::string_view kernelLogRefusal(const KernelMessageSources& sources) {
    if (sources.journalHoldsFiles) return kernelLogRefusedMessage;
    return sources.journalDaemonRuns ? kernelLogWithoutJournalMessage : kernelLogWithoutJournalDaemonMessage;
}

bool journalDaemonRuns(const LinuxRoot& root) {
    std::error_code error;
    return std::filesystem::is_socket(root / "run/systemd/journal/socket", error);
}

bool systemJournalHoldsFiles(const LinuxRoot& root) {
    // Each machine's (and namespace's) files sit in a folder of their own below either place.
    const auto isJournalFile = [](const std::filesystem::directory_entry& entry) {
        const auto name = entry.path().filename().string();
        std::error_code error;
        return entry.is_regular_file(error) && (name.ends_with(".journal") || name.ends_with(".journal~"));
    };
    for (const char* place : {"run/log/journal", "var/log/journal"}) {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root / place, error), end; !error && it != end;
             it.increment(error)) {
            // Files one folder down are reached, as in var/log/journal/<id>/x.journal, but folders
            // at that depth are not entered.
            if (it.depth() > 0) it.disable_recursion_pending();
            if (isJournalFile(*it)) return true;
        }
    }
    return false;
}

bool callerSeesSystemJournal() {
    if (::geteuid() == 0) return true;
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count) + 1);
    const int filled = ::getgroups(count, groups.data());
    if (filled < 0) return false;
    groups.resize(static_cast<std::size_t>(filled));
    // POSIX leaves open whether getgroups lists the effective group, so it is added; a duplicate
    // does no harm.
    groups.push_back(::getegid());
    return std::any_of(groups.begin(), groups.end(), [](gid_t gid) {
        const auto* group = ::getgrgid(gid);
        if (group == nullptr) return false;
        const std::string_view name = group->gr_name;
        return name == "adm" || name == "systemd-journal";
    });
}

std::string showKernelLog(std::vector<KernelLogEntry> entries, std::chrono::system_clock::time_point since,
                          const LogShowRequest& request, const DiskAliasTable& aliases, ProbeReadLines probeReads) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const KernelLogEntry& a, const KernelLogEntry& b) { return a.time < b.time; });
    // Runs before the loop, while the messages still read as the kernel wrote them, and over
    // entries older than `since` too.
    const auto dated = datedByKernelAttaches(aliases, entries);
    const KernelDeviceNames names(dated);
    std::string out = compactLogHeading(request.predicateText);
    for (auto& entry : entries) {
        if (entry.time < since) continue;
        const auto line = kernelStorageLine(entry.message);
        if (!line) continue;
        // The predicate and the listing get the rewritten message, while `written` keeps the
        // kernel's own text for the probe lookup below.
        const auto written = std::exchange(entry.message, names.rewritten(entry.message, *line, entry.time));
        if (request.predicate &&
            !request.predicate->matches([&](std::string_view field) { return kernelLogField(entry, field); })) {
            continue;
        }
        // Comes after the predicate so that a filter such as BEGINSWITH is not thrown off by the
        // mark.
        if (probeReads.isAboutProbeRead(written, entry.time)) entry.message.insert(0, kProbeLineMark);
        out += compactLogLine(entry);
        out += '\n';
    }
    return out;
}

}  // namespace host

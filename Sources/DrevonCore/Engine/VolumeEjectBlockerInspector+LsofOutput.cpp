// Reading what lsof printed: its field output on standard output, its complaints on standard error.

#include <algorithm>
#include <charconv>
#include <map>

#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

// The cap holds for one parsed run. Further paths are dropped, so a process with 40 open files
// comes back with an open-file count of 25.
constexpr std::size_t kMaxPathsPerProcess = 25;

struct ParsedProcess {
    std::string name;
    std::vector<std::string> paths;
};

// A decimal 32-bit number filling the whole text; a leading "+" is allowed.
std::optional<std::int32_t> parsePID(std::string_view text) {
    // std::from_chars accepts no plus sign, so one is dropped first.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing characters or a value beyond 32 bits give no pid: "412x" is refused, "412" and
    // "+412" both yield 412.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The first character of a line names its field, and n lines belong to the last p line read.
// "p412", "cbash", "n/mnt/usb/a" become pid 412, name bash, one path.
std::vector<VolumeBlockerProcess> VolumeEjectBlockerInspector::parseLsofFieldOutput(
    std::string_view output, std::optional<std::int32_t> excludingPID) {
    std::map<std::int32_t, ParsedProcess> table;
    std::optional<std::int32_t> currentPID;
    std::string currentName;

    for (const auto line : host::splitAtLineBreaks(output)) {
        if (line.empty()) continue;
        const auto value = line.substr(1);
        switch (line.front()) {
            case 'p':
                if (const auto pid = parsePID(value)) {
                    currentPID = pid;
                    const auto known = table.find(*pid);
                    // A pid met again takes back the name it had, since its new block may carry no
                    // c line.
                    currentName = known == table.end() ? std::string() : known->second.name;
                }
                break;
            case 'c':
                currentName = std::string(value);
                // This makes an entry even for a process without paths or for the excluded pid,
                // which is why the closing loop filters both out.
                if (currentPID) table[*currentPID].name = currentName;
                break;
            case 'n': {
                if (!currentPID || currentPID == excludingPID || value.empty()) break;
                auto [entry, added] = table.try_emplace(*currentPID);
                if (added) entry->second.name = currentName.empty() ? "PID " + std::to_string(*currentPID) : currentName;
                auto& paths = entry->second.paths;
                if (paths.size() < kMaxPathsPerProcess && std::find(paths.begin(), paths.end(), value) == paths.end()) {
                    paths.emplace_back(value);
                }
                break;
            }
            default:
                break;
        }
    }

    std::vector<VolumeBlockerProcess> records;
    for (auto& [pid, process] : table) {
        if (pid == excludingPID || process.paths.empty()) continue;
        records.push_back({pid, std::move(process.name), std::move(process.paths)});
    }
    // The table is ordered by pid, so a stable sort by count leaves equal counts by pid.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.openPaths.size() > b.openPaths.size(); });
    return records;
}

// Warnings and their indented follow-up lines are dropped, and other nonblank lines are trimmed
// and joined by newlines. An indented line after a real error is kept, because only a warning can
// be continued.
std::string VolumeEjectBlockerInspector::lsofErrorText(std::string_view standardError) {
    std::string errors;
    bool inWarning = false;
    for (const auto line : host::splitAtLineBreaks(standardError)) {
        // A warning may go on over indented lines ("      Output information may be incomplete.").
        const bool continuesWarning = inWarning && (line.starts_with(' ') || line.starts_with('\t'));
        // The state is renewed on each line, so the first unindented or empty line ends a warning.
        inWarning = line.starts_with("lsof: WARNING: ") || continuesWarning;
        if (inWarning || host::trimmingWhitespaceAndNewlines(line).empty()) continue;
        if (!errors.empty()) errors += '\n';
        errors += host::trimmingWhitespaceAndNewlines(line);
    }
    return errors;
}

}  // namespace drevon

// drevon kernel-errors [--hours 24]: storage errors in the kernel log, one per failed request. A log the user
// may not read prints no count (it would read as zero errors): it is an error that names who may read it.
// Errors of devices that are no drive are listed with their own mark: nothing grades them.

#include <fmt/format.h>

#include <map>

#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCLI/SeverityText.hpp"
#include "DrevonCLI/DrevonCLI.hpp"
#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"

namespace drevon::cli {
namespace {

std::string tagOf(const KernelLogScan& scan, const KernelDiskLogEvent& event) {
    const auto severity = inCapitals(event.severity);
    switch (scan.sourceOf(event)) {
        case KernelEventSource::drive: return severity;
        case KernelEventSource::notADrive: return "NOT GRADED · " + severity;
    }
    return severity;
}

// The drives' events and, apart, those of devices that are no drive: each source lists its own newest ones, so the
// two are counted apart ("40 of 308 event(s) · 6 of 136 not graded …").
std::string countsText(const KernelLogScan& scan) {
    std::map<KernelEventSource, std::int64_t> listed;
    for (const auto& event : scan.events) ++listed[scan.sourceOf(event)];
    const auto counted = [&](KernelEventSource source) { return scan.total(source).events; };
    auto text = fmt::format("{} event(s)", listedOfCountedText(listed[KernelEventSource::drive],
                                                               counted(KernelEventSource::drive)));
    if (counted(KernelEventSource::notADrive) > 0) {
        text += fmt::format(" · {} not graded (devices that are no drive)",
                            listedOfCountedText(listed[KernelEventSource::notADrive],
                                                counted(KernelEventSource::notADrive)));
    }
    return text;
}

}  // namespace

void DrevonCLI::runKernelErrors(const CommandArguments& args) {
    const auto scan = KernelDriverTelemetryReader().scanKernelDiskErrorLog(args.integer("--hours", 24), 40);
    if (!scan.wasRead) exitWithError("", kernelLogNotReadAdvice());
    const auto& events = scan.events;
    printLine(fmt::format("Drevon Kernel Disk I/O Error Radar (last {}h): {}", scan.windowHours, countsText(scan)));
    for (const auto& event : events) {
        printLine(fmt::format("  [{}] {} {}: {}", tagOf(scan, event), event.diskID.value_or("kernel"),
                              event.timestamp, event.message));
    }
    // The system's own probe reads of a failing disk, marked as such by the log tool and counted above as none.
    if (!scan.ownProbeEvents.empty()) {
        printLine(fmt::format("Own probe reads, not counted: {} line(s)",
                              listedOfCountedText(static_cast<std::int64_t>(scan.ownProbeEvents.size()),
                                                  scan.ownProbeLineCount)));
    }
    for (const auto& event : scan.ownProbeEvents) {
        auto message = event.message;
        if (const auto mark = message.find(host::kProbeLineMark); mark != std::string::npos) {
            message.erase(mark, host::kProbeLineMark.size());
        }
        printLine(fmt::format("  {}{} {}: {}", host::kProbeLineMark, event.diskID.value_or("kernel"), event.timestamp,
                              message));
    }
}

}  // namespace drevon::cli

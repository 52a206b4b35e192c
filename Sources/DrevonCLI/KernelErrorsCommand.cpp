// drevon kernel-errors [--hours 24]: storage errors in the kernel log, one per failed request. A log the user
// may not read prints no count (it would read as zero errors): it is an error that names who may read it.
// Errors of devices that are no drive are listed with their own mark: nothing grades them.

#include <fmt/format.h>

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

}  // namespace

void DrevonCLI::runKernelErrors(const CommandArguments& args) {
    const auto scan = KernelDriverTelemetryReader().scanKernelDiskErrorLog(args.integer("--hours", 24), 40);
    if (!scan.wasRead) exitWithError("", kernelLogNotReadAdvice());
    const auto& events = scan.events;
    printLine(fmt::format("Drevon Kernel Disk I/O Error Radar (last {}h): {} event(s)", scan.windowHours,
                          listedOfCountedText(static_cast<std::int64_t>(events.size()), scan.eventCount())));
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

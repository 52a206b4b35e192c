#pragma once
// The kernel writes several lines for one failed read or write: the block layer's line (a readahead's
// "flags 0x80700" and then the retry of the single page, "flags 0x0", both at the same sector), the buffer
// layer's "Buffer I/O error … logical block", and before them a SCSI disk's sense lines under one command tag.
// Counting lines would count one failure three or four times: they are folded into one event per request.

#include <string>
#include <vector>

#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon {

struct KernelLogRequest {
    KernelDiskLogEvent event;  // its first line, with the gravest severity of all its lines
    // The disk it names, else the kernel's name of a device that is no drive, else "" (the lines name none).
    std::string device;
};

// `lines`: one event per qualifying log line, oldest first. The requests come out newest first.
std::vector<KernelLogRequest> foldIntoRequests(const std::vector<KernelDiskLogEvent>& lines);

}  // namespace drevon

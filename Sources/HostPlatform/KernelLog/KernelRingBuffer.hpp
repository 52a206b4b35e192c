#pragma once
// The kernel's ring buffer as /dev/kmsg gives it, one record per read: "6,1234,8953123456,-;message",
// then lines of " KEY=value" about the device. Only the kernel's own records are taken (facility 0, as
// dmesg --kernel), not what programs wrote into it.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "HostPlatform/KernelLog/KernelLogEntry.hpp"

namespace host {

// One record: its level, its stamp in microseconds of the kernel's clock from `origin`, and its message
// with the kernel's \xNN escapes (non-printable bytes and the backslash) turned back into their bytes. Nothing
// for a record of another facility or one that is not of this form.
std::optional<KernelLogEntry> parseKernelRecord(std::string_view record, std::chrono::system_clock::time_point origin);

// Every kernel record the buffer holds, oldest first, read until it has none newer. Nothing when the buffer
// cannot be opened or read: where dmesg is restricted, only root (CAP_SYSLOG) may read it.
std::optional<std::vector<KernelLogEntry>> readKernelRingBuffer(std::chrono::system_clock::time_point origin,
                                                                const std::filesystem::path& device = "/dev/kmsg");

}  // namespace host

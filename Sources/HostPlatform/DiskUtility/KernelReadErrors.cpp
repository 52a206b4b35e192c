#include "HostPlatform/DiskUtility/KernelReadErrors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "HostPlatform/KernelLog/KernelStorageLines.hpp"

namespace host {
namespace {

// A kernel record is at most this long (the printk limit, with its header and dictionary).
constexpr std::size_t kRecordBytes = 8192;

}  // namespace

std::optional<std::string> readErrorOf(std::string_view kmsgRecord, const std::vector<std::string>& kernelNames) {
    const auto header = kmsgRecord.find(';');
    if (header == std::string_view::npos) return std::nullopt;
    auto message = kmsgRecord.substr(header + 1);
    message = message.substr(0, message.find('\n'));
    // The block layer's line for a failed request and the buffer cache's for a failed block, by their device field
    // alone: a process's line may carry the same words under a name of its choosing.
    const auto line = kernelStorageLine(message);
    const bool failedRead = line && (line->kind == KernelStorageLineKind::failedRequest ||
                                     line->kind == KernelStorageLineKind::failedBlock);
    if (!failedRead) return std::nullopt;
    const auto device = line->device(message);
    if (std::find(kernelNames.begin(), kernelNames.end(), device) != kernelNames.end()) return std::string(message);
    return std::nullopt;
}

KernelReadErrorWatch::KernelReadErrorWatch(std::vector<std::string> kernelNames)
    : kernelNames_(std::move(kernelNames)) {
    if (kernelNames_.empty()) return;
    log_.reset(::open("/dev/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (log_.isOpen() && ::lseek(log_.get(), 0, SEEK_END) < 0) log_.reset();
}

std::optional<std::string> KernelReadErrorWatch::firstReadError() const {
    if (!log_.isOpen()) return std::nullopt;
    std::optional<std::string> found;
    std::array<char, kRecordBytes> record{};
    // Each read gives one record; EPIPE says older records were overwritten meanwhile, and reading goes on.
    for (;;) {
        const auto got = ::read(log_.get(), record.data(), record.size());
        if (got < 0 && (errno == EPIPE || errno == EINTR)) continue;
        if (got <= 0) break;
        if (!found) found = readErrorOf(std::string_view(record.data(), static_cast<std::size_t>(got)), kernelNames_);
    }
    return found;
}

}  // namespace host

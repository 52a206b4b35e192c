#pragma once
// The kernel's own word that a read of a device failed, logged while a checker read it: a checker may stop at
// a read the medium refused with words of its own that say nothing of the medium, and the kernel's line tells
// the two apart. Lines come from /dev/kmsg, which only the kernel log's readers (root) may open; for anyone
// else the watch sees nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

// The message of one /dev/kmsg record ("3,1234,56789,-;I/O error, dev loop19, sector 68 …\n SUBSYSTEM=…"),
// when it says that a read of one of `kernelNames` failed ("I/O error, dev loop19, …", "Buffer I/O error on dev
// loop19p1, …").
std::optional<std::string> readErrorOf(std::string_view kmsgRecord, const std::vector<std::string>& kernelNames);

class KernelReadErrorWatch {
public:
    // Watches from now on; a partition's failed reads are also logged under its disk's name.
    explicit KernelReadErrorWatch(std::vector<std::string> kernelNames);

    // Whether the kernel log could be opened: without it, no line below says anything of the run.
    bool watching() const { return log_.isOpen(); }

    // The first line about a failed read of the devices logged since the watch began; none when there was none,
    // or when the kernel log cannot be read.
    std::optional<std::string> firstReadError() const;

private:
    std::vector<std::string> kernelNames_;
    FileDescriptor log_;
};

}  // namespace host

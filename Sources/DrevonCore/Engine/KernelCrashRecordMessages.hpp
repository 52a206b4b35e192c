#pragma once
// The storage messages of a Linux crash record (pstore, systemd-pstore, kdump): the kernel log that led up to the
// crash. That log also holds lines about processes ("name[pid]: segfault at …"), whose names their owners choose, so
// a line counts only when it has the whole form the storage stack prints.

#include <optional>
#include <string_view>

namespace drevon {

enum class KernelCrashStorageLayer { controller, blockLayer, fileSystem };

struct KernelCrashStorageMessage {
    KernelCrashStorageLayer layer;
    std::string_view line;  // the record's line that holds it
};

// The storage message a crash record is about: the controller's before the block layer's before a file system's,
// then a hung task that waited on the disk.
std::optional<KernelCrashStorageMessage> kernelCrashStorageMessage(std::string_view record);

}  // namespace drevon

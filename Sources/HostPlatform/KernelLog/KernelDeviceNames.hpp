#pragma once
// Kernel device names in the kernel's messages and the aliases they stood for when each message was written.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "HostPlatform/Disks/DiskAliasTable.hpp"

namespace host {

// The table's lookup of a name at a time, asked only about the words that can be a name of the table: a disk's
// kernel name, a word that begins with one (a partition's names do), or a partition's own name. Most words of a
// kernel log are none of these, and the test costs less than the lookup. Holds on to the table, which must
// outlive it.
class KernelDeviceNames {
public:
    explicit KernelDeviceNames(const DiskAliasTable& table);

    // `message`, written at `time`, with each kernel device name (sdb, sdb1, nvme0n1p2) followed by the alias it
    // stood for then ("sdb (disk1)", "nvme0n1p2 (disk2s2)"), so the message names disks as the system does while
    // keeping the kernel's own words, which a user finds again in dmesg. Only whole words that name a disk of
    // the table, or a partition of one, get an alias.
    std::string rewritten(std::string_view message, std::chrono::system_clock::time_point time) const;

private:
    bool mayName(std::string_view word) const;

    KernelNameIndex index_;
    std::unordered_set<std::string_view> names_;  // of the table's disks and partitions
    std::vector<std::size_t> nameLengths_;        // the lengths among them, each once
};

}  // namespace host

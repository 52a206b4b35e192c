#pragma once
// Aliases of the disks as they stand at one moment: which alias names which kernel device, which
// disks are present, and the lookups in both directions.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct AliasedPartition {
    std::string alias;         // disk2s3
    std::string kernelName;    // sdb3
    std::string deviceNumber;  // "major:minor"; empty on a simulated machine
    int number = 0;
};

struct AliasedDisk {
    std::string alias;         // disk2
    std::string kernelName;    // sdb (on a simulated machine the alias itself)
    std::string deviceNumber;  // "major:minor"; empty on a simulated machine
    bool present = true;       // false for a disk that was seen earlier in this boot session and is gone
    std::vector<AliasedPartition> partitions;  // of a present disk, by number
    // When the disk was first seen, and first seen gone; none where nobody watched (a simulated machine).
    std::optional<std::chrono::system_clock::time_point> appeared;
    std::optional<std::chrono::system_clock::time_point> removed;
    // Whether `appeared` is the kernel's own attach line: then the name was not this disk's before it.
    bool arrivalFromKernel = false;
};

// The device node an alias names now.
struct DiskNode {
    std::string kernelName;
    std::string deviceNumber;
};

struct DiskAliasTable {
    std::vector<AliasedDisk> disks;  // by alias number; removed disks too, except in a listing's table

    const AliasedDisk* disk(std::string_view alias) const;

    // The alias of a kernel name or its /dev path, of a whole disk or a partition ("sdb", "/dev/sdb3"):
    // present disks first, then disks that are gone (so their removal can be reported). None for a
    // device that has no alias (device-mapper volumes, zram) or was never seen.
    std::optional<std::string> aliasOf(std::string_view kernelNameOrPath) const;

    // The alias a kernel name stood for at `time`: of the disks that had the name, in the order they
    // appeared, the first not yet seen gone by then; none when that disk's kernel-dated arrival is later,
    // or when all of them were gone by then (the name then belonged to a disk nobody saw). Kernel names
    // are reused (a disk image attached to a freed loop device, a drive swapped into the same port), so a
    // kernel message is attributed to the disk that had the name when it was written.
    std::optional<std::string> aliasAt(std::string_view kernelNameOrPath,
                                       std::chrono::system_clock::time_point time) const;

    // The node behind an alias in any of its forms (disk2s1, /dev/disk2s1, /dev/rdisk2s1); none when
    // the alias is unknown or its disk or partition is not present now.
    std::optional<DiskNode> nodeOf(std::string_view aliasOrPath) const;

    // What a user typed as a disk: kernel names and their /dev paths become aliases, everything else
    // (aliases, mount points, image paths) comes back unchanged.
    std::string canonicalIdentifier(std::string_view userText) const;

private:
    // Of the disks that had a name, in the order they appeared, the one a lookup stands for.
    using HolderRule = std::function<const AliasedDisk*(const std::vector<const AliasedDisk*>&)>;
    std::optional<std::string> aliasBy(std::string_view kernelNameOrPath, const HolderRule& holder) const;
};

// The table's aliasAt for many names at once (every word of a kernel log): the disks are sorted by kernel
// name once, so each lookup costs a search, not a pass over every disk the boot session has seen (a
// machine where images come and go collects hundreds). Holds on to the table, which must outlive it.
class KernelNameIndex {
public:
    explicit KernelNameIndex(const DiskAliasTable& table);

    std::optional<std::string> aliasAt(std::string_view kernelNameOrPath,
                                       std::chrono::system_clock::time_point time) const;

private:
    std::map<std::string, std::vector<const AliasedDisk*>, std::less<>> holders_;  // in the order they appeared
    std::map<std::string, std::string, std::less<>> presentPartitions_;  // kernel name to alias
};

}  // namespace host

#pragma once
// The folders of an exFAT volume, read as its checker reads them. fsck.exfat says "failed to read directory
// entries" wherever a folder fails to read and names no place; the folders read again tell whether the medium
// failed, for root and for anyone else who may read the disk, without the kernel's log.

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "HostPlatform/DiskUtility/RecordRegions.hpp"

namespace host {

struct ExFatFolder {
    std::uint64_t firstCluster = 0;
    std::uint64_t length = 0;
    bool contiguous = false;  // its clusters follow each other, with no chain in the table
};

// The folders named by the entries of a folder's cluster, up to its end-of-folder entry.
std::vector<ExFatFolder> exfatSubfolders(std::string_view folderBytes);

// Reads `folders` and every folder below them, each cluster once; the clusters in `passed` (the root folder's)
// were read already. A folder is read no further than an exFAT folder may reach (256 MiB).
void readExFatFolders(Records& records, const ClusterTable& table, std::vector<ExFatFolder> folders,
                      std::unordered_set<std::uint64_t> passed);

}  // namespace host

#pragma once
// The folders of an exFAT volume, read as its checker reads them. fsck.exfat says "failed to read directory
// entries" wherever a folder fails to read and names no place, and where a folder's clusters are lost to it, it
// may leave the folder out and count the rest as whole; the folders read again tell whether the medium failed, and
// how many folders and files the volume holds, for root and for anyone else who may read the disk.

#include <cstdint>
#include <string>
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

// The entries of one folder, given cluster by cluster in the folder's order, up to its end-of-folder entry: the
// folders they name, and how many folders and files (a file's entry whose stream entry opens the next cluster
// included).
class ExFatFolderEntries {
public:
    void add(std::string_view cluster);
    bool ended() const { return ended_; }
    const std::vector<ExFatFolder>& folders() const { return folders_; }
    std::uint64_t files() const { return files_; }

private:
    void addEntry(std::string_view entry);

    std::vector<ExFatFolder> folders_;
    std::uint64_t files_ = 0;
    std::string fileEntry_;  // a folder's file entry, waiting for its stream entry
    bool ended_ = false;
};

// Reads `folders` and every folder below them, each cluster once; the clusters in `passed` (the root folder's)
// were read already. A folder is read no further than an exFAT folder may reach (256 MiB). Adds the folders and
// files they hold to `count`.
void readExFatFolders(Records& records, const ClusterTable& table, std::vector<ExFatFolder> folders,
                      std::unordered_set<std::uint64_t> passed, FolderCount& count);

}  // namespace host

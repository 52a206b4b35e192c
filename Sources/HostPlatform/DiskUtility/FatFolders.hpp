#pragma once
// The folders of a FAT12/16/32 volume, read as fsck.fat reads them: every entry of every cluster of each folder's
// chain, past an end-of-folder entry too. A checker that passes a volume vouches only for the folders it read, and
// the tool's own read of them tells whether the medium gives them all back and how many entries they hold.

#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "HostPlatform/DiskUtility/RecordRegions.hpp"

namespace host {

// The entries of one folder, given a cluster (or the FAT12/16 root region) at a time: the first clusters of the
// folders they name, and how many folders and other entries (files and the volume's label, as fsck.fat counts
// them; never a long name's pieces, a deleted entry or a folder's "." and "..").
class FatFolderEntries {
public:
    explicit FatFolderEntries(bool fat32) : fat32_(fat32) {}
    void add(std::string_view bytes);
    const std::vector<std::uint64_t>& folders() const { return folders_; }
    std::uint64_t files() const { return files_; }

private:
    bool fat32_;
    std::vector<std::uint64_t> folders_;
    std::uint64_t files_ = 0;
};

// Reads the folders whose chains start at `folders`, and every folder below them, each cluster once; the clusters
// in `passed` (the root folder's) were read already. A folder is read no further than a FAT folder may reach
// (65,536 entries). Adds the folders and files they hold to `count`.
void readFatFolders(Records& records, const ClusterTable& table, bool fat32, std::vector<std::uint64_t> folders,
                    std::unordered_set<std::uint64_t> passed, FolderCount& count);

}  // namespace host

#pragma once
// The records a file system cannot be read without, found where its boot sector (or superblock) says they are,
// and read again past the kernel's cache: exFAT's boot regions (the backup too), allocation tables, root folder,
// allocation bitmap and up-case table; FAT's tables and root folder, and FAT32's boot region and its backup;
// ext2/3/4's superblock, group descriptors (in each meta group too), their backups and the groups' bitmaps; and,
// asked for, every folder of exFAT and FAT. A checker that says it failed to read one of them may mean the medium
// refused it, or that what it found there did not add up; reading the records settles which, where the kernel's
// own word is not to be had.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/DiskUtility/DeviceRangeReads.hpp"

namespace host {

struct RecordReads {
    enum class Outcome {
        allRead,     // every record that lies on the volume was read whole
        failed,      // the medium refused one of them
        notLocated,  // the boot sector does not say where they are (or the device could not be opened)
    };
    Outcome outcome = Outcome::notLocated;
    std::string failedRead;  // when failed: "reading the allocation bitmap failed at byte 2121728: Input/output error"
    // What lies on the volume, named by its records, that neither the read nor a checker reads: "the inode tables
    // of 4085 unused inodes (1021 KiB)". Empty when nothing is left out.
    std::vector<std::string> notRead = {};
    // The folders and files the folders read hold (exFAT and FAT, when their folders were read whole; FAT's files
    // take in its volume label, as fsck.fat counts it).
    std::optional<FolderCount> count = std::nullopt;
};

// How the records are read: a few bytes kept (a boot sector, a folder's cluster, a table entry), and a whole
// region read through for its first failure. Each gives none when the device could not be opened. Nothing is
// asked of it past `size`, its bytes. `pastCache` is false where the reads went through the kernel's cache, whose
// copy may hold what the medium no longer gives.
struct RecordDevice {
    std::uint64_t size = 0;
    std::function<std::optional<RangeBytes>(DeviceByteRange)> bytesOf;
    std::function<std::optional<std::optional<std::string>>(DeviceByteRange)> firstFailedRead;
    bool pastCache = true;
};

// The device or image at `path`.
RecordDevice recordDeviceAt(const std::string& path);

// Reads the records of a file system of `fileSystemType` (as lsblk names it: "exfat", "vfat", "ext4"); a record
// whose place lies off the volume (a broken pointer) is no read of the medium and is left out. However the
// medium states its sizes and chains, the bytes asked of the device stay within a few times its size.
// What is read: the records a checker needs before anything else, or those and every folder below the root (of
// exFAT and FAT; ext2/3/4 gives its records alone).
enum class RecordScope { records, recordsAndFolders };

RecordReads readFileSystemRecords(std::string_view fileSystemType, const RecordDevice& device,
                                  RecordScope scope = RecordScope::records);

}  // namespace host

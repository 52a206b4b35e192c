#pragma once
// The readers of each file system's records, one per family (see FileSystemRecords.hpp).

#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"

namespace host {

// exFAT: its boot regions, tables, bitmaps, up-case table and root folder, and with `scope` every folder below.
RecordReads readExFatRecords(const RecordDevice& device, RecordScope scope);
// FAT12/16/32: its boot sector and FAT32's backup of it, its tables and its root folder, and with `scope` every
// folder below.
RecordReads readFatRecords(const RecordDevice& device, RecordScope scope);
// ext2/3/4: its superblock and their backups, group descriptors and bitmaps.
RecordReads readExtRecords(const RecordDevice& device);

}  // namespace host

#pragma once
// Disk images for the host layer's tests, built byte by byte where no tool on the machine makes them.

#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// A disk of `diskBytes` with a GPT of one entry per file system of `fileSystems`, each a Linux file system
// named "data" from 1 MiB on, one after the other, as large as its file system (whole MiB). Only the primary
// table is written: a probe that needs no more does not read the end.
void makeGptDisk(const std::filesystem::path& disk, const std::vector<std::string>& fileSystems,
                 std::uint64_t diskBytes = 16 << 20);

// A 40 MiB disk whose GPT holds eight 4 MiB partitions of ext4, FAT and exFAT in turn, partition i (from 0)
// labelled eightPartitionLabel(i). `scratch`: a folder for the file systems made on the way.
void makeEightPartitionDisk(const std::filesystem::path& disk, const std::filesystem::path& scratch);
inline constexpr std::uint64_t kEightPartitionDiskBytes = 40 << 20;
std::string eightPartitionLabel(int index);
std::string eightPartitionFileSystem(int index);  // as lsblk names it: "ext4", "vfat", "exfat"
std::uint64_t eightPartitionStart(int index);

}  // namespace sample

#pragma once
// What a disk's own content says about it: its partition table and the entries in it, and the file
// system of the whole disk or of each partition, read with libblkid through one read-only descriptor
// of the whole disk. A partition is read at its offset and size, so no device node of the partition is
// needed (machines without udev, and containers, have none), and partitions the kernel did not make (an
// image attached without partition scanning, a kernel without partition parsers) are read from the table.
//
// The probe stays away from the end of the disk unless the partition table itself leads there (a GPT
// whose primary header is damaged): signatures kept at the end (RAID members, ZFS labels) are not looked
// for, and the first file system found is taken. A failing sector at the end of a dying disk is thus not
// read at every look, and a failed read elsewhere hides nothing but what lies in it: the other probers
// still look.

#include <functional>
#include <string>
#include <vector>

#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/Linux/Lsblk.hpp"
#include "HostPlatform/Linux/ProbeReads.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"

namespace host {

struct ProbedContent {
    // The disk itself ("disk") and each of its partitions ("part") in lsblk's form, with the facts found.
    // The partitions are the kernel's where it made any, else the entries of the partition table, named as
    // the kernel would name them (loop1p1) and carrying their number and offset. Nothing when the disk's
    // node cannot be opened for reading (no privileges) or is not that disk.
    std::vector<LsblkDevice> devices;
    // False when a read failed or the probe stopped before the end: what the other reads found is there all
    // the same.
    bool complete = true;
    bool diskFailed = false;  // whether the disk failed a read
    // Partitions the probe stopped before (its bounds were spent), by kernel name: what is listed of them is
    // the table's entry alone, and a later probe reads them.
    std::vector<std::string> unreached;
    // The reads of this probe that failed or crawled (the kernel may have logged them).
    std::vector<ProbeRead> troubledReads;
    // Whether the probe gave way to another probe of the disk before the end: what it found is not to be kept.
    bool gaveWay = false;

    // Whether the disk could be opened but showed nothing, because its reads failed or ran out of bounds.
    bool isUnreadable() const;
};

// Whether the disk's node can be opened for reading here (the probe reads nothing without it).
bool canOpenDisk(const LinuxRoot& root, const BlockDevice& disk);

// `earlier`: what an earlier probe of the disk found, which stopped before the end; the partitions it reached
// are taken from it, and only the others are read. `giveWay`: asked before each read of the disk whether another
// probe is to read it instead; once it says so, the probe reads no more (see ProbeReads).
ProbedContent probeDiskContent(const LinuxRoot& root, const BlockDevice& disk, ProbeReadBounds bounds = {},
                               const ProbedContent* earlier = nullptr, std::function<bool()> giveWay = {});

}  // namespace host

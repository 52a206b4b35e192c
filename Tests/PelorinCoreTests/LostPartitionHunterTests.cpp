/*
 * Builds small disk images byte by byte, hunts them for volumes and compares the candidates found
 * with the expected ones, often field by field. Helpers write single boot sectors, superblocks and
 * GPT tables into an in-memory image; the fixture saves that image to a temporary directory and
 * passes its path to the hunter. The cases cover the partition tables, the fixed offsets and the
 * scan grid that lead to a volume, and what happens when a table or a primary superblock is wiped.
 * Expected lists are in order of byte offset, so comparing them checks the order as well. The last
 * test covers the candidate's JSON form and status labels.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/ExFATDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/Ext4DeletedEntryScanner.hpp"
#include "PelorinCore/Engine/LittleEndianWriter.hpp"
#include "PelorinCore/Engine/LostPartitionHunter.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"
#include "Support/RawValueChecks.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace hunter = pelorin::LostPartitionHunter;
namespace le = pelorin::LittleEndianWriter;
using pelorin::DiscoveredVolumeCandidate;
using pelorin::VolumeDiscoveryStatus;
using scansupport::bytesOf;
using Image = std::vector<std::uint8_t>;
using Candidates = std::vector<DiscoveredVolumeCandidate>;

// Sizes and offsets are built from this unit; in 512-byte sectors it is LBA 2048, where the
// fixtures' partitions begin.
constexpr std::uint64_t mebibyte = 1'048'576;

// Copies the bytes to the offset and overwrites what is there. The image grows with zeros when
// they reach past its end and never shrinks, so pieces can be placed in any order as long as they
// do not overlap.
void place(Image& disk, std::uint64_t at, const Image& bytes) {
    if (disk.size() < at + bytes.size()) disk.resize(at + bytes.size(), 0);
    std::ranges::copy(bytes, disk.begin() + static_cast<std::ptrdiff_t>(at));
}

// Fills in just the BPB fields these tests depend on. 512 bytes per sector times 8 sectors per
// cluster gives the 4,096-byte cluster in the notes, and the default 512 sectors give an estimate
// of 512 * 512 = 262,144 bytes. The label field at 71 is 11 bytes long, so callers pad their
// labels with spaces to that length.
Image fat32BootSector(std::string_view label, std::uint32_t totalSectors = 512) {
    Image sector(512, 0);
    le::writeUInt16LE(sector, 11, 512);
    sector[13] = 8;
    le::writeUInt32LE(sector, 32, totalSectors);
    std::ranges::copy(label, sector.begin() + 71);
    std::ranges::copy(std::string_view("FAT32   "), sector.begin() + 82);
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

// The container size is block size times block count: 4,096 * 100 = 409,600 bytes. The buffer
// stays 4,096 bytes long even when a larger block size is written into it.
Image apfsSuperblock(std::uint32_t blockSize) {
    Image block(4096, 0);
    std::ranges::copy(std::string_view("NXSB"), block.begin() + 32);
    le::writeUInt32LE(block, 36, blockSize);
    le::writeUInt64LE(block, 40, 100);
    return block;
}

// The volume header lies 1,024 bytes into the volume and its numbers are big-endian, so they are
// set byte by byte instead of with the little-endian writers. 50 blocks of 4,096 bytes make the
// 204,800 bytes the cases expect.
Image hfsHeader(char kind, std::uint16_t version) {
    Image header(2048, 0);
    header[1024] = 'H';
    header[1025] = static_cast<std::uint8_t>(kind);
    header[1026] = static_cast<std::uint8_t>(version >> 8);
    header[1027] = static_cast<std::uint8_t>(version);
    header[1064 + 2] = 0x10;  // 4,096-byte blocks, big-endian
    header[1068 + 3] = 50;    // 50 blocks
    return header;
}

// The bytes of a fixture's partition, without the partition table before it.
Image fixtureVolume(const std::filesystem::path& image, std::size_t length) {
    // The slice starts at 1 MiB, where the fixture's partition begins; the image must hold at
    // least `length` bytes after that point, as the iterators are not checked.
    const Image disk = scansupport::readImage(image);
    return Image(disk.begin() + mebibyte, disk.begin() + static_cast<std::ptrdiff_t>(mebibyte + length));
}

// Both LBAs belong to the partition: 2048 to 2303 is 256 sectors, or 131,072 bytes of 512-byte
// sectors.
struct GptPartition {
    std::uint64_t firstLBA;
    std::uint64_t lastLBA;
    std::u16string name;
};

// One GPT header of 128 entries of 128 bytes at `headerOffset`, its entries at `entriesLBA`.
void writeGPTTable(Image& disk, std::uint64_t headerOffset, std::uint64_t entriesLBA, std::uint64_t sectorSize,
                   const std::vector<GptPartition>& partitions) {
    // 128 entries of 128 bytes take 16,384 bytes: 32 sectors of 512 bytes, or 4 of 4,096.
    Image entries(128 * 128, 0);
    for (std::size_t k = 0; k < partitions.size(); ++k) {
        const auto entry = std::span(entries).subspan(128 * k, 128);
        // An all-zero type GUID marks an unused entry, so any non-zero filler makes this one count
        // as a partition.
        std::fill_n(entry.begin(), 16, 0xA5);
        le::writeUInt64LE(entry, 32, partitions[k].firstLBA);
        le::writeUInt64LE(entry, 40, partitions[k].lastLBA);
        // Names are UTF-16LE from byte 56 to the end of the entry, which leaves room for 36 code
        // units; a longer name would run past the span.
        for (std::size_t i = 0; i < partitions[k].name.size(); ++i) {
            le::writeUInt16LE(entry, 56 + 2 * i, partitions[k].name[i]);
        }
    }
    Image header(92, 0);
    std::ranges::copy(std::string_view("EFI PART"), header.begin());
    le::writeUInt64LE(header, 72, entriesLBA);
    le::writeUInt32LE(header, 80, 128);
    le::writeUInt32LE(header, 84, 128);
    // The header's place is given in bytes but that of the entries in sectors, so one image can
    // carry tables for different sector sizes.
    place(disk, headerOffset, header);
    place(disk, entriesLBA * sectorSize, entries);
}

// A GPT of 512-byte sectors with its protective MBR: the primary table after the MBR, the backup
// table at the end of the disk.
void writeGPT(Image& disk, const std::vector<GptPartition>& partitions) {
    // The disk must already have its final size, because the backup table's place is worked out
    // from its end. For 4 MiB the last LBA is 8191: the backup header goes there and its 32
    // sectors of entries fill LBA 8159 to 8190.
    const std::uint64_t lastLBA = disk.size() / 512 - 1;
    // The first MBR entry starts at byte 446; its type byte is at 450, its first LBA at 454 and
    // its sector count at 458. Type 0xEE covers the disk from LBA 1 on.
    disk[450] = 0xEE;
    le::writeUInt32LE(disk, 454, 1);
    le::writeUInt32LE(disk, 458, static_cast<std::uint32_t>(lastLBA));
    disk[510] = 0x55;
    disk[511] = 0xAA;
    writeGPTTable(disk, 512, 2, 512, partitions);
    writeGPTTable(disk, lastLBA * 512, lastLBA - 32, 512, partitions);
}

// Each test gets its own directory and simulated medium. Members are destroyed in reverse order,
// so the seam goes before the medium it was built with; keep them declared in this order.
class LostPartitionHunterTest : public ::testing::Test {
protected:
    std::string write(const Image& image, const std::string& name = "disk.img") {
        const auto path = dir / name;
        scansupport::writeImage(path, image);
        return path.string();
    }

    // By default the scan limit is the largest 64-bit value, so the grid covers the whole source.
    // A limit of 0 switches the grid off and leaves the partition tables and the fixed offsets.
    static Candidates hunt(
        const std::string& path, std::uint64_t maxScanBytes = ~std::uint64_t{0},
        const std::function<bool()>& cancel = [] { return false; }) {
        return hunter::hunt(path, std::nullopt, maxScanBytes, cancel);
    }

    // Keeps the order of the candidates. An id joins a prefix for the kind of find to the byte
    // offset, so comparing ids checks both.
    static std::vector<std::string> ids(const Candidates& candidates) {
        std::vector<std::string> result;
        for (const auto& candidate : candidates) result.push_back(candidate.id);
        return result;
    }

    testsupport::TempDir dir{"pelorin-hunter"};
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam{medium};
};

// The volume at 1 MiB can be reached through its MBR entry and also by a probe at that offset, yet
// it must be reported once, with the label and status the partition table gives it.
TEST_F(LostPartitionHunterTest, NTFSFixtureIsTheActivePartitionSizedByItsSlice) {
    const auto path = pelorin::NTFSDeletedEntryScanner::createSyntheticDeletedNTFSImage(dir / "ntfs.img", "Contracts",
                                                                                        "a.pdf", "b.txt");
    const Candidates candidates = hunt(path.string());
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0], (DiscoveredVolumeCandidate{"ntfs-1048576", "NTFS", "MBR Partition 1 (0x07)", mebibyte,
                                                        81'920, VolumeDiscoveryStatus::activePartition,
                                                        "NTFS VBR (Cluster 4096 B \u00B7 $MFT @ cluster 4)"}));
}

// Each case puts the same 81,920-byte volume at another offset, with no partition table, and
// varies the scan limit to tell the fixed offsets from the grid.
TEST_F(LostPartitionHunterTest, LostVolumesAreFoundOnlyWhereAProbeFalls) {
    struct Case {
        std::int64_t lostOffset;
        std::uint64_t maxScanBytes;
        std::optional<DiscoveredVolumeCandidate> expected;
    };
    const auto lost = [](std::uint64_t offset, std::string label) {
        return DiscoveredVolumeCandidate{fmt::format("ntfs-{}", offset),
                                         "NTFS",
                                         std::move(label),
                                         offset,
                                         81'920,
                                         VolumeDiscoveryStatus::lostDeleted,
                                         "NTFS VBR (Cluster 4096 B \u00B7 $MFT @ cluster 4)"};
    };
    auto atZero = lost(0, "Offset 0");
    atZero.id = "ntfs-0";
    atZero.status = VolumeDiscoveryStatus::activePartition;  // the whole-source slice
    // 20,480 is found with a limit of 0, so it is a fixed offset, while 3 MiB needs the grid. A
    // probe there needs 4,096 bytes within the limit, so a limit of 3 MiB + 4,095 is one byte
    // short. A volume 512 bytes off the grid is missed even without a limit.
    const Case cases[] = {
        {32'256, ~std::uint64_t{0}, lost(32'256, "Lost Volume @ 0x7E00")},
        {20'480, 0, lost(20'480, "Lost Volume @ 0x5000")},
        {3 * mebibyte, ~std::uint64_t{0}, lost(3 * mebibyte, "Lost Volume @ 0x300000")},
        {3 * mebibyte, 3 * mebibyte + 4095, std::nullopt},  // the grid ends before it
        {3 * mebibyte, 0, std::nullopt},
        {3 * mebibyte + 512, ~std::uint64_t{0}, std::nullopt},
        {0, 0, atZero},
    };
    for (const auto& c : cases) {
        // The cases share one path, and some images are smaller than the one before, so the size
        // check also shows that nothing of a longer image is left behind.
        const auto path = hunter::createSyntheticLostNTFSPartitionImage(dir / "lost/lost.img", c.lostOffset);
        EXPECT_EQ(std::filesystem::file_size(path), static_cast<std::uint64_t>(c.lostOffset) + 81'920);
        const Candidates candidates = hunt(path.string(), c.maxScanBytes);
        if (!c.expected) {
            EXPECT_TRUE(candidates.empty()) << c.lostOffset << " " << c.maxScanBytes;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.lostOffset;
        EXPECT_EQ(candidates[0], *c.expected);
    }
    EXPECT_THROW(hunter::createSyntheticLostNTFSPartitionImage(dir / "negative.img", -1), std::invalid_argument);
}

TEST_F(LostPartitionHunterTest, TheLastWellKnownOffsetNeedsTheSourceToReachBeyondIt) {
    const Image bootSector = scansupport::readImage(hunter::createSyntheticLostNTFSPartitionImage(dir / "v.img", 0));
    // The offset 209,735,680 is 200 MiB + 20,480. Adding the 4,096 bytes a probe needs gives
    // 209,739,776, the smallest size at which the volume is found; one byte less and it is not.
    for (const std::uint64_t size : {209'739'776u, 209'739'775u}) {
        const auto path = dir / "sparse.img";
        testsupport::writeFile(path, "");
        std::filesystem::resize_file(path, size);  // sparse: costs nothing
        {
            // Opening for both reading and writing keeps the file's length; output mode alone
            // would truncate it and undo the resize.
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(209'735'680);
            file.write(reinterpret_cast<const char*>(bootSector.data()), 512);
        }
        EXPECT_EQ(ids(hunt(path.string(), 0)).size(), size == 209'739'776u ? 1u : 0u) << size;
    }
}

TEST_F(LostPartitionHunterTest, BackupGPTBringsBackPartitionsOfADamagedPrimaryTable) {
    const auto ext4Image = pelorin::Ext4DeletedEntryScanner::createSyntheticDeletedExt4Image(
        dir / "ext4.img", "Docs", "a.txt", bytesOf("a"), bytesOf("b"));
    Image disk(4 * mebibyte, 0);
    place(disk, mebibyte, fixtureVolume(ext4Image, 131'072));
    place(disk, 2 * mebibyte, fat32BootSector("NO NAME    "));
    place(disk, 20'480, fat32BootSector("  SPARE\n   ", 40));  // a lost volume before the partitions
    // With 512-byte sectors the three partitions begin at 1, 2 and 3 MiB. The third has neither a
    // header nor a name, so only a table can lead to it. The primary entries end before LBA 34,
    // which leaves the lost volume at LBA 40 (20,480) untouched.
    writeGPT(disk, {{2048, 2303, u"Linux data"}, {4096, 4607, u"Camera"}, {6144, 6655, u""}});

    // The volume's own label wins over the table's "Linux data".
    const auto ext4 = [](VolumeDiscoveryStatus status) {
        return DiscoveredVolumeCandidate{"ext4-1048576",
                                         "ext4",
                                         "LinuxBackup",
                                         mebibyte,
                                         131'072,
                                         status,
                                         "Linux ext4 Superblock (Block 4096 B \u00B7 64 inodes)"};
    };
    // "NO NAME" is FAT's way of saying that there is no label, so the name from the table is used
    // instead.
    const auto fat = [](VolumeDiscoveryStatus status) {
        return DiscoveredVolumeCandidate{
            "fat32-2097152", "FAT32", "Camera", 2 * mebibyte, 262'144, status, "FAT32 BPB (Cluster 4096 B)"};
    };
    // The label comes out without its surrounding spaces and line break, and the size is 40 * 512
    // = 20,480 bytes.
    const DiscoveredVolumeCandidate lostFAT{"fat32-20480",
                                            "FAT32",
                                            "SPARE",
                                            20'480,
                                            20'480,
                                            VolumeDiscoveryStatus::lostDeleted,
                                            "FAT32 BPB (Cluster 4096 B)"};
    // The size comes from the table entry, LBA 6144 to 6655, which is 512 sectors or 262,144
    // bytes. The number in the label is the entry's position counted from 1.
    const auto unrecognised = [](std::string label) {
        return DiscoveredVolumeCandidate{"bgpt-3145728",
                                         "GPT",
                                         std::move(label),
                                         3 * mebibyte,
                                         262'144,
                                         VolumeDiscoveryStatus::backupGPT,
                                         "Recovered from Backup GPT at end of disk"};
    };

    // The partition the primary table names but no header marks comes back from the backup table.
    EXPECT_EQ(hunt(write(disk)),
              (Candidates{lostFAT, ext4(VolumeDiscoveryStatus::activePartition),
                          fat(VolumeDiscoveryStatus::activePartition), unrecognised("Backup GPT Partition 3")}));

    std::fill_n(disk.begin() + 512, 8, 0);  // the primary header's signature
    // The candidates and their order stay the same; what changes is the status of the two
    // recognised partitions, now known from the backup table.
    EXPECT_EQ(hunt(write(disk)),
              (Candidates{lostFAT, ext4(VolumeDiscoveryStatus::backupGPT), fat(VolumeDiscoveryStatus::backupGPT),
                          unrecognised("Backup GPT Partition 3")}));

    // Cancelled after probing the whole source: no other place is read.
    int polls = 0;
    // The first poll answers false (1 > 1) and the second true (2 > 1). Offset 0 holds just the
    // protective MBR, so the list is still empty at that point.
    EXPECT_EQ(ids(hunt(write(disk), ~std::uint64_t{0}, [&] { return ++polls > 1; })), std::vector<std::string>{});

    // Without either table the volumes are still found where the probes fall.
    std::fill_n(disk.end() - 512, 8, 0);
    // The third partition is gone because no header marks it. With a limit of 0 the FAT32 volume
    // goes too: 2 MiB is on the grid but is not a fixed offset, while 1 MiB is both.
    EXPECT_EQ(ids(hunt(write(disk))), (std::vector<std::string>{"fat32-20480", "ext4-1048576", "fat32-2097152"}));
    EXPECT_EQ(ids(hunt(write(disk), 0)), (std::vector<std::string>{"fat32-20480", "ext4-1048576"}));
}

// The image carries two backup headers, one for each sector size, in its last 4,096 and last 512
// bytes. Their partitions start at 256 * 4,096 = 1 MiB and 4096 * 512 = 2 MiB, so the id shows
// which table was used. Just one candidate is expected each time: the tables are not merged.
TEST_F(LostPartitionHunterTest, BackupTableOfTheDevicesSectorSizeIsTriedFirst) {
    Image disk(4 * mebibyte, 0);
    writeGPTTable(disk, disk.size() - 4096, 768, 4096, {{256, 287, u"Four K"}});
    writeGPTTable(disk, disk.size() - 512, 5000, 512, {{4096, 4351, u"Five Twelve"}});
    const std::string path = write(disk);
    EXPECT_EQ(ids(hunt(path)), std::vector<std::string>{"bgpt-2097152"});
    // The same file now counts as a device with 4,096-byte sectors, which puts the other table
    // first.
    medium.presentAsDevice(4096);
    const Candidates candidates = hunt(path);
    ASSERT_EQ(ids(candidates), std::vector<std::string>{"bgpt-1048576"});
    EXPECT_EQ(candidates[0].label, "Four K");
    EXPECT_EQ(candidates[0].estimatedBytes, 32u * 4096);
}

TEST_F(LostPartitionHunterTest, HeadersOfEachFileSystem) {
    const auto exfatImage = pelorin::ExFATDeletedEntryScanner::createSyntheticDeletedExFATMBRImage(
        dir / "exfat.img", "a.txt", bytesOf("a"));
    // The superblock starts at byte 1,024 of the volume. Clearing its incompatible-feature word
    // removes the extents flag that sets ext4 apart, and clearing the name makes the label fall
    // back to the offset.
    Image ext2 = fixtureVolume(
        pelorin::Ext4DeletedEntryScanner::createSyntheticDeletedExt4Image(dir / "e.img", "D", "a", {}, {}), 4096);
    le::writeUInt32LE(ext2, 1024 + 96, 0);          // no extents
    std::fill_n(ext2.begin() + 1024 + 120, 16, 0);  // no volume name

    struct Case {
        const char* what;
        Image header;
        std::optional<std::string> id;  // absent: not recognised
        std::string fileSystem;
        std::string label;
        std::uint64_t estimatedBytes;
        std::string notes;
    };
    // The rest of the disk after the header, 1,048,576 - 32,256 = 1,016,320 bytes, is the size
    // expected for the exFAT case.
    const std::uint64_t fallback = mebibyte - 32'256;
    // Sizes read from a header may exceed what was placed: the ext2/3 case holds 4,096 bytes but
    // reports 131,072. HFSX is reported as HFS+, and ext2/3 keeps the "ext4" id prefix. A label
    // with a byte outside ASCII is dropped for the offset label, not shown in part.
    const Case cases[] = {
        {"exFAT", fixtureVolume(exfatImage, 512), "exfat-32256", "ExFAT", "Lost Volume @ 0x7E00", fallback,
         "ExFAT VBR (Cluster 4096 B \u00B7 16 clusters)"},
        {"FAT32 with a label", fat32BootSector("HOLIDAY    "), "fat32-32256", "FAT32", "HOLIDAY", 262'144,
         "FAT32 BPB (Cluster 4096 B)"},
        {"FAT32 label not ASCII", fat32BootSector("CAF\xC9      "), "fat32-32256", "FAT32", "Lost Volume @ 0x7E00",
         262'144, "FAT32 BPB (Cluster 4096 B)"},
        {"APFS", apfsSuperblock(4096), "apfs-32256", "APFS", "Lost Volume @ 0x7E00", 409'600,
         "APFS Container Superblock (NXSB \u00B7 4096 B blocks)"},
        {"APFS of 16 KiB blocks", apfsSuperblock(16'384), std::nullopt, "", "", 0, ""},
        {"HFS+", hfsHeader('+', 4), "hfs-32256", "HFS+", "Lost Volume @ 0x7E00", 204'800, "Mac OS Extended (HFS+ v4)"},
        {"HFSX", hfsHeader('X', 5), "hfs-32256", "HFS+", "Lost Volume @ 0x7E00", 204'800, "Mac OS Extended (HFS+ v5)"},
        {"HFS+ version 6", hfsHeader('+', 6), std::nullopt, "", "", 0, ""},
        {"ext2/3", ext2, "ext4-32256", "ext2/3", "Lost Volume @ 0x7E00", 131'072,
         "Linux ext2/3 Superblock (Block 4096 B \u00B7 64 inodes)"},
    };
    for (const auto& c : cases) {
        Image disk(mebibyte, 0);
        place(disk, 32'256, c.header);
        // 32,256 is a fixed offset, so a limit of 0 is enough and no grid probe can add a second
        // candidate.
        const Candidates candidates = hunt(write(disk), 0);
        if (!c.id) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        EXPECT_EQ(candidates[0], (DiscoveredVolumeCandidate{*c.id, c.fileSystem, c.label, 32'256, c.estimatedBytes,
                                                            VolumeDiscoveryStatus::lostDeleted, c.notes}))
            << c.what;
    }
}

TEST_F(LostPartitionHunterTest, BackupSuperblocksStandForTheirVolumeAndAreNoVolumesOfTheirOwn) {
    // 1 KiB blocks put the copies of block groups 1 and 3 at 8 MiB + 1 KiB and 24 MiB + 1 KiB into
    // the volume, where probes fall when the volume begins on a whole mebibyte.
    const auto volumePath = dir / "volume.img";
    testsupport::writeFile(volumePath, "");
    std::filesystem::resize_file(volumePath, 40 * mebibyte);
    ASSERT_NO_FATAL_FAILURE(scansupport::runTool("mkfs.ext4", {"-q", "-F", "-b", "1024", volumePath.string()}));
    const Image volume = scansupport::readImage(volumePath);

    Image disk(mebibyte, 0);
    place(disk, mebibyte, volume);
    // The probe at 9 MiB finds the copy of group 1 exactly where a primary superblock would lie, 1
    // KiB further on. It must not become a volume of its own.
    EXPECT_EQ(ids(hunt(write(disk))), std::vector<std::string>{"ext4-1048576"});
    // Without its primary superblock the first copy still names the volume where it begins.
    std::fill_n(disk.begin() + mebibyte + 1024, 1024, 0);
    // The copy seen from 9 MiB belongs to group 1, which begins 8 MiB into the volume, so the
    // start is 9 - 8 = 1 MiB.
    const Candidates withoutPrimary = hunt(write(disk));
    ASSERT_EQ(ids(withoutPrimary), std::vector<std::string>{"ext4-1048576"});
    EXPECT_EQ(withoutPrimary[0].label, "Lost Volume @ 0x100000");
    EXPECT_EQ(withoutPrimary[0].estimatedBytes, 40 * mebibyte);

    // On a source above 4 GiB the probes lie 16 MiB apart: a volume at 9 MiB is missed, but the copy
    // of its group 1 at 17 MiB leads to it.
    const auto large = dir / "large.img";
    {
        std::ofstream out(large, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(9 * mebibyte));
        out.write(reinterpret_cast<const char*>(volume.data()), static_cast<std::streamsize>(volume.size()));
    }
    // The stream is closed by its scope before the file is extended; the zeros before and after
    // the volume need not take up disk space.
    std::filesystem::resize_file(large, 4 * 1024 * mebibyte + 64 * mebibyte);
    // One step of 16 MiB after 17 MiB lies 33 MiB, where the copy of group 3 sits (9 + 24). Both
    // copies lead to 9 MiB, and the volume is still expected once.
    const Candidates found = hunt(large.string());
    ASSERT_EQ(ids(found), std::vector<std::string>{"ext4-9437184"});
    EXPECT_EQ(found[0].status, VolumeDiscoveryStatus::lostDeleted);
    EXPECT_EQ(found[0].estimatedBytes, 40 * mebibyte);
}

// 4,096 bytes is the smallest source that is probed: one byte less gives nothing, although the
// boot sector is intact. A path that cannot be opened gives an empty list, not an exception.
TEST_F(LostPartitionHunterTest, SmallSourcesAndUnopenablePaths) {
    Image disk = fat32BootSector("TINY       ");
    disk.resize(4096, 0);
    EXPECT_EQ(ids(hunt(write(disk))), std::vector<std::string>{"fat32-0"});
    disk.resize(4095);
    EXPECT_TRUE(hunt(write(disk)).empty());
    EXPECT_TRUE(hunt((dir / "missing.img").string()).empty());
}

TEST(DiscoveredVolumeCandidate, JsonFormAndStatusLabels) {
    const DiscoveredVolumeCandidate candidate{
        "hfs-4096", "HFS+", "Archive", 4096, 204'800, VolumeDiscoveryStatus::backupGPT, "Mac OS Extended (HFS+ v4)"};
    const std::string json = host::encodeJson(candidate, host::JsonStyle::compact);
    // The keys are in alphabetical order. The raw strings need the delimiter j because the notes
    // contain a parenthesis followed by a quote, which would end a plain raw string.
    const std::string expected =
        R"j({"byteOffset":4096,"estimatedBytes":204800,"fileSystem":"HFS+","id":"hfs-4096","label":"Archive",)j"
        R"j("notes":"Mac OS Extended (HFS+ v4)","status":"backupGPT"})j";
    EXPECT_EQ(json, expected);
    EXPECT_EQ(host::decodeJson<DiscoveredVolumeCandidate>(json), candidate);
    std::string unknown = json;
    // 9 is the length of "backupGPT". A status name that is not known must be refused, not mapped
    // to a default, and so must an object that lacks fields.
    unknown.replace(unknown.find("backupGPT"), 9, "mirrored");
    EXPECT_THROW(host::decodeJson<DiscoveredVolumeCandidate>(unknown), host::JsonDecodeError);
    EXPECT_THROW(host::decodeJson<DiscoveredVolumeCandidate>(R"({"id":"x"})"), host::JsonDecodeError);

    testsupport::expectRawValuesRoundTrip<VolumeDiscoveryStatus>();
    EXPECT_EQ(labelEN(VolumeDiscoveryStatus::lostDeleted), "Lost / Deleted");
    EXPECT_EQ(labelTR(VolumeDiscoveryStatus::lostDeleted), "Kay\u0131p / Silinmi\u015F");
    EXPECT_EQ(labelTR(VolumeDiscoveryStatus::backupGPT), "Yedek GPT");
    EXPECT_EQ(labelEN(VolumeDiscoveryStatus::activePartition), "Active");
}

}  // namespace

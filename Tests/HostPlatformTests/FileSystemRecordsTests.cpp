// Reading a file system's own records again, on images the test formats and a device over them that fails where
// the test says.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <algorithm>
#include <future>

#include <fmt/format.h>

#include "FileSystemLayouts.hpp"
#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"
#include "HostPlatform/DiskUtility/RecordRegions.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::DeviceByteRange;
using Outcome = host::RecordReads::Outcome;

bool overlaps(DeviceByteRange range, sample::ByteRange failing) {
    return range.offset < failing.first + failing.second && failing.first < range.offset + range.length;
}

// The image at `path`, whose reads touching `failing` fail as a failing medium's do.
host::RecordDevice failingAt(const fs::path& path, std::optional<sample::ByteRange> failing) {
    const auto device = host::recordDeviceAt(path.string());
    const auto failure = [failing](DeviceByteRange range) -> std::optional<std::string> {
        if (!failing || !overlaps(range, *failing)) return std::nullopt;
        return fmt::format("byte {}: Input/output error", std::max(range.offset, failing->first));
    };
    return {device.size,
            [=](DeviceByteRange range) -> std::optional<host::RangeBytes> {
                if (auto why = failure(range)) return host::RangeBytes{"", why};
                return device.bytesOf(range);
            },
            [=](DeviceByteRange range) -> std::optional<std::optional<std::string>> {
                if (auto why = failure(range)) return std::optional(why);
                return device.firstFailedRead(range);
            }};
}

// Each record fails in turn and is named; a failure in a file's data, which is no record, leaves the records read.
TEST(FileSystemRecords, EachRecordTheBootSectorNamesIsReadAgain) {
    testsupport::TempDir dir("drevon-records");
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-L", "CARD"});
    const auto fat = testsupport::formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "16"});
    const auto fat32 = testsupport::formattedImage(dir / "big.img", "/usr/sbin/mkfs.vfat", {"-F", "32"}, 64);
    const auto ext4 = testsupport::formattedImage(dir / "ext.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096"});
    // Two meta groups of 16 groups: each keeps its block of descriptors in its first group, and backups of it in
    // its second and last.
    const auto metaGroups = testsupport::formattedImage(
        dir / "meta.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-O", "meta_bg,^resize_inode", "-b", "1024", "-g", "1024"}, 32);
    // Blocks of 4 KiB and 256 groups in two meta groups, their descriptors of 64 bytes.
    const auto wideMeta = testsupport::formattedImage(
        dir / "wide-meta.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-O", "meta_bg,^resize_inode,64bit", "-b", "4096", "-g", "256"}, 256);
    const auto wideMetaBlock = [&](std::uint64_t group, const std::string& record) {
        return sample::ByteRange{sample::extGroupPlace(wideMeta, group, record).value_or(0) * 4096 + 3584, 512};
    };
    const auto metaBlock = [&](std::uint64_t group, const std::string& record) {
        return sample::ByteRange{sample::extGroupPlace(metaGroups, group, record).value_or(0) * 1024, 1024};
    };
    struct Case {
        std::string name;
        fs::path image;
        std::string type;
        std::optional<sample::ByteRange> failing;
        std::string failedRead;  // empty when every record reads
    };
    std::vector<Case> cases{
        {"exFAT, whole", exfat, "exfat", std::nullopt, ""},
        {"exFAT, a file's cluster", exfat, "exfat", sample::ByteRange{15 << 20, 4096}, ""},
        {"FAT16, its root folder", fat, "vfat", sample::fatRootFolder(fat), "the root folder"},
        {"FAT16, its second table", fat, "vfat",
         sample::ByteRange{sample::fatRootFolder(fat).first - 512, 512}, "the allocation tables"},
        {"FAT16, whole", fat, "vfat", std::nullopt, ""},
        {"FAT32, whole", fat32, "vfat", std::nullopt, ""},
        {"ext4, its group descriptors", ext4, "ext4", sample::ByteRange{4096, 4096}, "the group descriptors"},
        {"ext4, its superblock", ext4, "ext4", sample::ByteRange{1024, 512}, "the superblock"},
        {"ext4, whole", ext4, "ext4", std::nullopt, ""},
        {"exFAT, its backup boot region", exfat, "exfat", sample::ByteRange{17 * 512, 512}, "the backup boot region"},
        {"FAT32, its backup boot region", fat32, "vfat", sample::ByteRange{8 * 512, 512}, "the backup boot region"},
        {"ext4, a block bitmap", ext4, "ext4", sample::ByteRange{sample::extPlaces(ext4).at("Block bitmap") * 4096, 4096},
         "the block bitmaps"},
        {"ext4, an inode bitmap", ext4, "ext4", sample::ByteRange{sample::extPlaces(ext4).at("Inode bitmap") * 4096, 4096},
         "the inode bitmaps"},
        {"ext4 meta groups, whole", metaGroups, "ext4", std::nullopt, ""},
        {"ext4 meta groups, the second's descriptors", metaGroups, "ext4", metaBlock(16, "Group descriptor"),
         "the group descriptors of group 16"},
        {"ext4 meta groups, the first's backup in group 1", metaGroups, "ext4", metaBlock(1, "Group descriptor"),
         "the backup group descriptors of group 1"},
        {"ext4 meta groups, the second's backup in its last group", metaGroups, "ext4", metaBlock(31, "Group descriptor"),
         "the backup group descriptors of group 31"},
        {"ext4 meta groups, a backup superblock", metaGroups, "ext4", metaBlock(9, "Backup superblock"),
         "the backup superblock of group 9"},
        // Named by a descriptor of the second meta group.
        {"ext4 meta groups, group 20's block bitmap", metaGroups, "ext4", metaBlock(20, "Block bitmap"),
         "the block bitmaps"},
        {"ext4 wide meta groups, whole", wideMeta, "ext4", std::nullopt, ""},
        {"ext4 wide meta groups, a backup superblock", wideMeta, "ext4", wideMetaBlock(243, "Backup superblock"),
         "the backup superblock of group 243"},
        {"ext4 wide meta groups, the second's descriptors", wideMeta, "ext4", wideMetaBlock(64, "Group descriptor"),
         "the group descriptors of group 64"},
        {"ext4 wide meta groups, the last's backup in its last group", wideMeta, "ext4",
         wideMetaBlock(255, "Group descriptor"), "the backup group descriptors of group 255"},
    };
    for (const auto& [name, range] : sample::exfatRecords(exfat)) {
        cases.push_back({"exFAT, its " + name, exfat, "exfat", range, "the " + name});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = host::readFileSystemRecords(c.type, failingAt(c.image, c.failing));
        if (c.failedRead.empty()) {
            EXPECT_EQ(read.outcome, Outcome::allRead) << read.failedRead;
            continue;
        }
        EXPECT_EQ(read.outcome, Outcome::failed);
        EXPECT_TRUE(read.failedRead.starts_with("reading " + c.failedRead + " failed at byte ")) << read.failedRead;
        EXPECT_TRUE(read.failedRead.ends_with(": Input/output error")) << read.failedRead;
    }
}

// Whatever regions the records name, a stretch read before is not read again, and nothing past the volume's end
// (the file system's own, before the device's) is asked for.
TEST(FileSystemRecords, ARegionIsReadOnlyWhereItWasNotReadBefore) {
    std::vector<DeviceByteRange> asked;
    const host::RecordDevice device{1000, [](DeviceByteRange) { return std::optional<host::RangeBytes>(); },
                                    [&](DeviceByteRange range) {
                                        asked.push_back(range);
                                        return std::optional<std::optional<std::string>>(std::optional<std::string>());
                                    }};
    host::Records records(device);
    records.endAt(900);
    for (const auto range : {DeviceByteRange{0, 100}, DeviceByteRange{50, 100}, DeviceByteRange{300, 100},
                             DeviceByteRange{0, 400}, DeviceByteRange{850, 1000}, DeviceByteRange{950, 10}}) {
        records.readThrough({"the region", range});
    }
    const std::vector<DeviceByteRange> expected{{0, 100}, {100, 50}, {300, 100}, {150, 150}, {850, 50}};
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(records.result().outcome, Outcome::allRead);
}

// A record longer than one read of the device gives (an exFAT folder's cluster of 32 MiB) and a region longer than
// one read reaches (two FAT32 tables of 272 MiB each, clusters of 512 bytes on a volume of 34 GiB) are read to
// their last byte on a failing loop device: their last sectors were never asked for, and a pass vouched for them.
TEST(FileSystemRecords, ARecordIsReadToItsLastByteHoweverLong) {
    testsupport::TempDir dir("drevon-records-long");
    constexpr std::uint64_t kMiB = 1 << 20;
    testsupport::FailingMediumDevice medium(dir.path(), 576 * kMiB);
    if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
    const auto path = "/dev/" + medium.kernelName();
    const auto device = host::recordDeviceAt(path);
    struct Case {
        std::string name;
        DeviceByteRange range;
        bool kept;  // its bytes are kept (a folder's cluster), else read through for a failure (a table)
    };
    const Case cases[] = {
        {"a folder", {32 * kMiB, 32 * kMiB}, true},
        {"the allocation tables", {kMiB, 544 * kMiB}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lastSector = c.range.offset + c.range.length - 512;
        const auto read = [&](host::Records& records) {
            ASSERT_EQ(testsupport::runProgram("/usr/sbin/blockdev", {"--flushbufs", path}).exitCode, 0);
            if (!c.kept) return records.readThrough({c.name, c.range});
            const auto bytes = records.bytes(c.name, c.range);
            if (bytes) {
                EXPECT_EQ(bytes->size(), c.range.length);
            }
        };
        medium.injectFaults({{lastSector, 512}});
        host::Records failing(device);
        read(failing);
        EXPECT_EQ(failing.result().failedRead,
                  fmt::format("reading {} failed at byte {}: Input/output error", c.name, lastSector));
        // One byte past it, the record reads whole.
        medium.injectFaults({{lastSector + 512, 512}});
        host::Records whole(device);
        read(whole);
        EXPECT_EQ(whole.result().outcome, Outcome::allRead) << whole.result().failedRead;
    }
}

// fsck.exfat names no place where a folder failed to read: the folders below the root are read when asked for.
TEST(FileSystemRecords, ExFatFoldersAreReadWhenAskedFor) {
    testsupport::TempDir dir("drevon-records-folders");
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {});
    const auto folder = sample::exfatWithFolder(exfat, dir / "folder.img");
    const auto device = failingAt(dir / "folder.img", folder);
    EXPECT_EQ(host::readFileSystemRecords("exfat", device).outcome, Outcome::allRead);
    const auto read = host::readFileSystemRecords("exfat", device, host::RecordScope::recordsAndFolders);
    EXPECT_EQ(read.outcome, Outcome::failed);
    EXPECT_EQ(read.failedRead, fmt::format("reading a folder failed at byte {}: Input/output error", folder.first));
    // Read whole, the folders are counted as fsck.exfat counts them: the root folder and "A".
    const auto whole = host::readFileSystemRecords("exfat", failingAt(dir / "folder.img", std::nullopt),
                                                   host::RecordScope::recordsAndFolders);
    EXPECT_EQ(whole.outcome, Outcome::allRead);
    EXPECT_EQ(whole.count, (host::FolderCount{2, 0}));
}

// fsck.fat reads every folder's chain; the tool's own read of them, asked for, follows each chain (C's cluster
// parts B's), names the first byte of B's last cluster that fails, and counts the entries as fsck.fat does: the
// label, A, B, C and 101 files (mtools writes no long names for these).
TEST(FileSystemRecords, FatFoldersAreWalkedWhenAskedFor) {
    testsupport::TempDir dir("drevon-records-fat-folders");
    struct Case {
        const char* name;
        std::vector<std::string> format;
        std::uintmax_t megabytes;
    };
    const Case cases[] = {
        {"FAT12", {"-F", "12", "-s", "4", "-n", "STICK"}, 4},
        {"FAT16", {"-F", "16", "-s", "4", "-n", "STICK"}, 16},
        {"FAT32", {"-F", "32", "-s", "1", "-n", "STICK"}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = testsupport::formattedImage(dir / (std::string(c.name) + ".img"), "/usr/sbin/mkfs.vfat",
                                                       c.format, c.megabytes);
        const auto withFolders = dir / (std::string(c.name) + "-folders.img");
        const auto last = sample::fatWithFolders(image, withFolders);
        const sample::ByteRange lastSector{last.first + last.second - 512, 512};
        EXPECT_EQ(host::readFileSystemRecords("vfat", failingAt(withFolders, lastSector)).outcome, Outcome::allRead);
        const auto read = host::readFileSystemRecords("vfat", failingAt(withFolders, lastSector),
                                                      host::RecordScope::recordsAndFolders);
        EXPECT_EQ(read.outcome, Outcome::failed);
        EXPECT_EQ(read.failedRead,
                  fmt::format("reading a folder failed at byte {}: Input/output error", lastSector.first));
        const auto whole = host::readFileSystemRecords("vfat", failingAt(withFolders, std::nullopt),
                                                       host::RecordScope::recordsAndFolders);
        EXPECT_EQ(whole.outcome, Outcome::allRead) << whole.failedRead;
        EXPECT_EQ(whole.count, (host::FolderCount{4, 102}));
    }
}

// A chain that comes back on itself was followed 65,536 times, each of its clusters read again each time (a
// crafted medium of 200 MiB had 594 GB read), and an entry's stated 2^62 bytes were taken: a chain is followed
// once round, no further than its record can reach (a bitmap of the volume's clusters, a folder's 65,536 entries).
TEST(FileSystemRecords, CraftedChainsAreReadOnceAndNoFurtherThanTheRecordReaches) {
    testsupport::TempDir dir("drevon-records-loops");
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {"-c", "4K"});
    const auto fat32 = testsupport::formattedImage(dir / "big.img", "/usr/sbin/mkfs.vfat", {"-F", "32", "-s", "8"}, 64);
    struct Case {
        std::string name;
        fs::path image;
        std::string type;
        host::RecordScope scope = host::RecordScope::records;
    };
    using sample::CraftedChain;
    sample::exfatWithFolder(exfat, dir / "7.img", CraftedChain::loop);
    const std::vector<Case> cases{
        {"exFAT bitmap, a loop", sample::exfatWithCraftedChain(exfat, 0x81, CraftedChain::loop, dir / "1.img"), "exfat"},
        {"exFAT bitmap, every cluster",
         sample::exfatWithCraftedChain(exfat, 0x81, CraftedChain::throughEveryCluster, dir / "2.img"), "exfat"},
        {"exFAT up-case table, a loop", sample::exfatWithCraftedChain(exfat, 0x82, CraftedChain::loop, dir / "3.img"),
         "exfat"},
        {"exFAT up-case table, every cluster",
         sample::exfatWithCraftedChain(exfat, 0x82, CraftedChain::throughEveryCluster, dir / "4.img"), "exfat"},
        {"FAT32 root folder, a loop", sample::fat32WithCraftedRoot(fat32, CraftedChain::loop, dir / "5.img"), "vfat"},
        {"FAT32 root folder, every cluster",
         sample::fat32WithCraftedRoot(fat32, CraftedChain::throughEveryCluster, dir / "6.img"), "vfat"},
        {"exFAT folder, a loop", dir / "7.img", "exfat", host::RecordScope::recordsAndFolders},
        {"FAT32 root folder walked, a loop", dir / "5.img", "vfat", host::RecordScope::recordsAndFolders},
        {"FAT32 root folder walked, every cluster", dir / "6.img", "vfat", host::RecordScope::recordsAndFolders},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = host::recordDeviceAt(c.image.string());
        std::uint64_t asked = 0;
        int reads = 0;
        const auto count = [&](DeviceByteRange range) {
            asked += range.length;
            ++reads;
        };
        const host::RecordDevice counted{file.size,
                                         [&](DeviceByteRange range) {
                                             count(range);
                                             return file.bytesOf(range);
                                         },
                                         [&](DeviceByteRange range) {
                                             count(range);
                                             return file.firstFailedRead(range);
                                         }};
        EXPECT_EQ(host::readFileSystemRecords(c.type, counted, c.scope).outcome, Outcome::allRead);
        EXPECT_LE(asked, fs::file_size(c.image) / 4);
        EXPECT_LT(reads, 4096);
    }
}

// Where the device takes no reads past the kernel's cache, what read well may be the cache's copy alone: a read
// that found no failure names the records as not read from the medium; one that found a failure stands as it is.
TEST(FileSystemRecords, RecordsReadThroughTheCacheAreNotTakenForTheMediums) {
    testsupport::TempDir dir("drevon-records-cached");
    const auto ext4 = testsupport::formattedImage(dir / "ext.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "4096"});
    const auto cacheNoted = [](const host::RecordReads& read) {
        return std::any_of(read.notRead.begin(), read.notRead.end(),
                           [](const std::string& what) { return what.find("kernel's cache") != std::string::npos; });
    };
    auto device = host::recordDeviceAt(ext4.string());
    ASSERT_TRUE(device.pastCache);
    EXPECT_FALSE(cacheNoted(host::readFileSystemRecords("ext4", device)));
    device.pastCache = false;
    const auto cached = host::readFileSystemRecords("ext4", device);
    EXPECT_EQ(cached.outcome, Outcome::allRead);
    EXPECT_TRUE(cacheNoted(cached));

    auto failing = failingAt(ext4, sample::ByteRange{1024, 1024});
    failing.pastCache = false;
    const auto failed = host::readFileSystemRecords("ext4", failing);
    EXPECT_EQ(failed.outcome, Outcome::failed);
    EXPECT_FALSE(cacheNoted(failed));
}

// Nothing says where the records of an unknown or blank volume are, and a device that cannot be opened was never
// read: neither is "all read".
TEST(FileSystemRecords, RecordsThatCannotBeFoundAreNotLocated) {
    testsupport::TempDir dir("drevon-records-none");
    testsupport::writeFile(dir / "blank.img", std::string(1 << 20, '\0'));
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {});
    for (const auto* type : {"exfat", "vfat", "ext4", "xfs"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(host::readFileSystemRecords(type, host::recordDeviceAt((dir / "blank.img").string())).outcome,
                  Outcome::notLocated);
        EXPECT_EQ(host::readFileSystemRecords(type, host::recordDeviceAt((dir / "missing.img").string())).outcome,
                  Outcome::notLocated);
    }
    // An exFAT volume read as FAT or ext4 is not taken for one.
    for (const auto* type : {"vfat", "ext4"}) {
        EXPECT_EQ(host::readFileSystemRecords(type, host::recordDeviceAt(exfat.string())).outcome, Outcome::notLocated);
    }
}

// A FIFO put where the image was is neither read nor waited on for a writer that never comes.
TEST(FileSystemRecords, AFifoInTheImagesPlaceIsNotWaitedOn) {
    testsupport::TempDir dir("drevon-records-fifo");
    const auto pipe = dir / "card.img";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    auto reading = std::async(std::launch::async, [&] {
        return host::readFileSystemRecords("exfat", host::recordDeviceAt(pipe.string())).outcome;
    });
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        // A writer lets the waiting open go, so the test ends.
        const host::FileDescriptor writer(::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ADD_FAILURE() << "the read waited on the FIFO";
    }
    EXPECT_EQ(reading.get(), Outcome::notLocated);
}

// An image cut short after its size was taken (truncated under the read) ends before its records do: what lay
// past the cut was never read, and the read names the byte where the device ended.
TEST(FileSystemRecords, ADeviceThatEndsBeforeItsRecordsIsNotAllRead) {
    testsupport::TempDir dir("drevon-records-cut");
    const auto exfat = testsupport::formattedImage(dir / "card.img", "/usr/sbin/mkfs.exfat", {});
    const auto boot = testsupport::readFile(exfat).substr(0, 512);
    const auto exfatTable = host::littleEndian(boot, 80, 4) << host::littleEndian(boot, 108, 1);
    const auto fat32 = testsupport::formattedImage(dir / "big.img", "/usr/sbin/mkfs.vfat", {"-F", "32"}, 64);
    const auto fatBoot = testsupport::readFile(fat32).substr(0, 512);
    const auto rootFolder =
        (host::littleEndian(fatBoot, 14, 2) + host::littleEndian(fatBoot, 16, 1) * host::littleEndian(fatBoot, 36, 4)) * 512;
    struct Case {
        const char* type;
        fs::path image;
        std::uint64_t cut;  // inside a record, which fails from there
        host::RecordScope scope = host::RecordScope::records;
    };
    const auto fat16 = testsupport::formattedImage(dir / "stick.img", "/usr/sbin/mkfs.vfat", {"-F", "16", "-s", "4"}, 16);
    const auto lastFolderCluster = sample::fatWithFolders(fat16, dir / "folders.img");
    const Case cases[] = {
        // Inside the backup superblock of the second group.
        {"ext4", testsupport::formattedImage(dir / "ext.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-b", "1024"}, 16),
         8193 * 1024 + 512},
        // Inside the first table, which starts at sector 32.
        {"vfat", fat32, 64 << 10},
        // Inside the root folder, past the tables.
        {"vfat", fat32, rootFolder + 256},
        // Inside a folder's last cluster, past the root folder.
        {"vfat", dir / "folders.img", lastFolderCluster.first + 256, host::RecordScope::recordsAndFolders},
        // Inside the allocation table.
        {"exfat", exfat, exfatTable + 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fmt::format("{} cut at {}", c.type, c.cut));
        fs::copy_file(c.image, dir / "cut.img", fs::copy_options::overwrite_existing);
        const auto device = host::recordDeviceAt((dir / "cut.img").string());
        ASSERT_EQ(host::readFileSystemRecords(c.type, device, c.scope).outcome, Outcome::allRead);
        fs::resize_file(dir / "cut.img", c.cut);
        const auto cut = host::readFileSystemRecords(c.type, device, c.scope);
        EXPECT_EQ(cut.outcome, Outcome::failed);
        EXPECT_NE(cut.failedRead.find(fmt::format("failed at byte {}: ", c.cut)), std::string::npos) << cut.failedRead;
    }
}

}  // namespace

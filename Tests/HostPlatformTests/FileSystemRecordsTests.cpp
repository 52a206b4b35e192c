// Reading a file system's own records again, on images the test formats and a device over them that fails where
// the test says.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "FileSystemLayouts.hpp"
#include "HostPlatform/DiskUtility/FileSystemRecords.hpp"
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
    return {[=](DeviceByteRange range) -> std::optional<host::RangeBytes> {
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

}  // namespace

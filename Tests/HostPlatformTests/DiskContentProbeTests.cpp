#include <gtest/gtest.h>

#include <fstream>

#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"
#include "HostPlatform/Linux/BlockReport.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FakeLinuxTree.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
namespace key = host::DiskDescriptionKey;
using host::PropValue;

constexpr std::uint64_t MiB = 1 << 20;

void makeFile(const fs::path& file, std::uint64_t size) {
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
}

void format(const std::string& tool, std::vector<std::string> arguments, const fs::path& file) {
    arguments.push_back(file.string());
    const auto made = testsupport::runProgram(tool, arguments);
    ASSERT_EQ(made.exitCode, 0) << made.standardError;
}

// A disk with an MBR: partition 1 (type 0x0c, 1 MiB to 5 MiB) holds a FAT file system, partition 2
// (type 0x83) nothing yet.
void makeMbrDisk(const fs::path& disk, const fs::path& scratch) {
    makeFile(scratch, 4 * MiB);
    format("/usr/sbin/mkfs.vfat", {"-n", "PHOTOS"}, scratch);
    const auto fat = testsupport::readFile(scratch);
    std::string bytes(8 * MiB, '\0');
    const auto entry = [&](int index, unsigned char type, std::uint32_t start, std::uint32_t sectors) {
        auto* at = bytes.data() + 446 + 16 * index;
        at[4] = static_cast<char>(type);
        for (int i = 0; i < 4; ++i) {
            at[8 + i] = static_cast<char>(start >> (8 * i));
            at[12 + i] = static_cast<char>(sectors >> (8 * i));
        }
    };
    entry(0, 0x0c, 2048, 8192);
    entry(1, 0x83, 10240, 4096);
    bytes[510] = '\x55';
    bytes[511] = '\xaa';
    bytes.replace(MiB, fat.size(), fat);
    testsupport::writeFile(disk, bytes);
}

// Disks of a machine without udev, whose content is read from their nodes.
struct UnrecordedDisks : ::testing::Test {
    void SetUp() override {
        tree.addDisk({"sdb", "8:16", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", 8 * MiB, {}},
                     {{"sdb1", "8:17", 1, 1 * MiB, 4 * MiB}, {"sdb2", "8:18", 2, 5 * MiB, 2 * MiB}});
        ASSERT_NO_FATAL_FAILURE(makeMbrDisk(tree.root() / "dev/sdb", dir / "fat.img"));
        tree.addDisk({"sdc", "8:32", "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", 8 * MiB, {}});
        makeFile(tree.root() / "dev/sdc", 8 * MiB);
        ASSERT_NO_FATAL_FAILURE(format("/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "media"}, tree.root() / "dev/sdc"));
        // udev knows sdd; its record stands, whatever the disk holds.
        tree.addDisk({"sdd", "8:48", "pci0000:00/0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0", 8 * MiB, {}});
        fs::copy_file(tree.root() / "dev/sdc", tree.root() / "dev/sdd", fs::copy_options::overwrite_existing);
        testsupport::writeFile(tree.root() / "run/udev/data/b8:48", "E:ID_FS_TYPE=exfat\nE:ID_FS_LABEL=CARD\n");
        // sde has nothing to read.
        tree.addDisk({"sde", "8:64", "pci0000:00/0000:00:17.0/ata5/host4/target4:0:0/4:0:0:0", 8 * MiB, {}});
    }

    testsupport::TempDir dir{"drevon-probe"};
    testsupport::FakeLinuxTree tree{dir / "root"};
};

TEST_F(UnrecordedDisks, ContentIsReadThroughTheWholeDiskAtEachPartitionsPlace) {
    const host::LinuxRoot root{tree.root()};
    const auto report = host::readBlockReport(root, host::scanSysBlock(root));
    const struct {
        const char* name;
        const char* fileSystem;
        const char* label;
        const char* partitionType;
        const char* table;
    } expected[] = {
        {"sdb", "", "", "", "dos"},
        {"sdb1", "vfat", "PHOTOS", "0x0c", ""},
        {"sdb2", "", "", "0x83", ""},
        {"sdc", "ext4", "media", "", ""},
        {"sdd", "exfat", "CARD", "", ""},
        {"sde", "", "", "", ""},
    };
    for (const auto& e : expected) {
        const auto* device = report.find(e.name);
        ASSERT_NE(device, nullptr) << e.name;
        EXPECT_EQ(device->fileSystemType, e.fileSystem) << e.name;
        EXPECT_EQ(device->label, e.label) << e.name;
        EXPECT_EQ(device->partitionType, e.partitionType) << e.name;
        EXPECT_EQ(device->partitionTableType, e.table) << e.name;
    }
    EXPECT_EQ(report.find("sdb1")->fileSystemVersion, "FAT12");
    EXPECT_EQ(report.find("sdc")->uuid.size(), 36u);
}

TEST_F(UnrecordedDisks, DescriptionsNameTheSchemeAndTheVolumes) {
    host::BlockDeviceScan scan;
    host::DiskAliasTable aliases;
    const auto catalog = host::currentDiskCatalog(host::LinuxRoot{tree.root()}, dir / "aliases.json", scan, aliases);
    const auto describe = [&](const char* kernelName) {
        return host::describeCatalogDisk(catalog, scan, aliases.aliasOf(kernelName).value()).value();
    };
    EXPECT_EQ(describe("sdb").at(key::mediaContent), PropValue("FDisk_partition_scheme"));
    const auto photos = describe("sdb1");
    EXPECT_EQ(photos.at(key::mediaContent), PropValue("DOS_FAT_32"));
    EXPECT_EQ(photos.at(key::volumeKind), PropValue("msdos"));
    EXPECT_EQ(photos.at(key::volumeName), PropValue("PHOTOS"));
    EXPECT_EQ(describe("sdc").at(key::volumeName), PropValue("media"));
}

}  // namespace

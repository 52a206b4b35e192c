#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string_view>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"
#include "HostPlatform/DiskUtility/DiskOperationPlan.hpp"
#include "HostPlatform/DiskUtility/DiskUtilityDocuments.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/BlockReport.hpp"
#include "HostPlatform/Linux/DiskContentProbe.hpp"
#include "HostPlatform/Linux/DetachedProbe.hpp"
#include "HostPlatform/Linux/DiskProbeClaim.hpp"
#include "HostPlatform/Linux/RootProbeProcess.hpp"
#include "SampleDiskImages.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMedium.hpp"
#include "Support/FakeLinuxTree.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace {

namespace fs = std::filesystem;
namespace key = host::DiskDescriptionKey;
using host::PropValue;
using testsupport::formattedImage;

constexpr std::uint64_t MiB = 1 << 20;

// A disk with an MBR: partition 1 (type 0x0c, 1 MiB to 5 MiB) holds a FAT file system, partition 2
// (type 0x83) nothing yet.
void makeMbrDisk(const fs::path& disk, const fs::path& scratch) {
    formattedImage(scratch, "/usr/sbin/mkfs.vfat", {"-n", "PHOTOS"}, 4);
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
        formattedImage(tree.root() / "dev/sdc", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "media"}, 8);
        // udev knows sdd; its record stands, whatever the disk holds.
        tree.addDisk({"sdd", "8:48", "pci0000:00/0000:00:17.0/ata4/host3/target3:0:0/3:0:0:0", 8 * MiB, {}});
        fs::copy_file(tree.root() / "dev/sdc", tree.root() / "dev/sdd", fs::copy_options::overwrite_existing);
        testsupport::writeFile(tree.root() / "run/udev/data/b8:48", "E:ID_FS_TYPE=exfat\nE:ID_FS_LABEL=CARD\n");
        // sde has nothing to read.
        tree.addDisk({"sde", "8:64", "pci0000:00/0000:00:17.0/ata5/host4/target4:0:0/4:0:0:0", 8 * MiB, {}});
    }

    // What `store` lists of the disks `names`, counting in `ownProbes` the probes the listing starts itself.
    std::vector<host::DiskContent> listThrough(const host::DiskContentStore& store,
                                               std::initializer_list<std::string_view> names) {
        const host::LinuxRoot root{tree.root()};
        const auto scan = host::scanSysBlock(root);
        std::vector<const host::BlockDevice*> disks;
        for (const auto name : names) disks.push_back(scan.device(name));
        return store.contentOf(root, scan, disks, [this, root](const host::BlockDevice& disk, const host::ProbedContent*) {
            ++ownProbes;
            return host::probeDiskContent(root, disk);
        });
    }

    testsupport::TempDir dir{"drevon-probe"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    std::atomic<int> ownProbes{0};
};

TEST_F(UnrecordedDisks, ContentIsReadThroughTheWholeDiskAtEachPartitionsPlace) {
    const host::LinuxRoot root{tree.root()};
    const auto report = host::readBlockReport(root, host::scanSysBlock(root), host::DiskContentStore::forThisUser(root));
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

// A file system made on a whole disk whose boot sector ends in 55AA, as exFAT's and FAT's do, reads to libblkid
// as a DOS table too; the kernel made no partitions of it. A table without entries, or that the file system's own
// signature in its sector contradicts, is no table: the disk holds the file system, and can be mounted and checked.
TEST_F(UnrecordedDisks, AFileSystemOnTheWholeDiskIsNoPartitionTable) {
    const std::string ata = "pci0000:00/0000:00:17.0/ata6/host5/target5:0:0/5:0:0:0";
    tree.addDisk({"sdf", "8:80", ata, 8 * MiB, {}});
    formattedImage(tree.root() / "dev/sdf", "/usr/sbin/mkfs.exfat", {"-L", "CAMERA"}, 8);
    tree.addDisk({"sdg", "8:96", ata, 8 * MiB, {}});
    formattedImage(tree.root() / "dev/sdg", "/usr/sbin/mkfs.vfat", {"-I", "-n", "STICK"}, 8);

    const host::LinuxRoot root{tree.root()};
    const auto report = host::readBlockReport(root, host::scanSysBlock(root), host::DiskContentStore::forThisUser(root));
    const struct {
        const char* name;
        const char* fileSystem;
        const char* label;
        const char* table;
    } expected[] = {{"sdf", "exfat", "CAMERA", ""}, {"sdg", "vfat", "STICK", ""}, {"sdb", "", "", "dos"}};
    for (const auto& e : expected) {
        const auto* device = report.find(e.name);
        ASSERT_NE(device, nullptr) << e.name;
        EXPECT_EQ(device->fileSystemType, e.fileSystem) << e.name;
        EXPECT_EQ(device->label, e.label) << e.name;
        EXPECT_EQ(device->partitionTableType, e.table) << e.name;
    }

    host::BlockDeviceScan scan;
    host::DiskAliasTable aliases;
    const auto catalog = host::currentDiskCatalog(root, dir / "aliases.json", scan, aliases);
    const auto described = host::describeCatalogDisk(catalog, scan, aliases.aliasOf("sdf").value()).value();
    EXPECT_EQ(described.at(key::volumeName), PropValue("CAMERA"));
    EXPECT_NE(described.at(key::mediaContent), PropValue("FDisk_partition_scheme"));
}

// One failing 4 KiB where other file systems keep their signatures hides nothing else: the ext4 label in the
// superblock at 1 KiB, which reads fine, is found, and the probe says it is incomplete.
TEST(FailingReads, AnEarlyFailingSectorHidesNoLabel) {
    for (const std::uint64_t at : {32 << 10, 64 << 10, 512 << 10, 1 << 20, 4 << 20}) {
        testsupport::TempDir dir{"drevon-early-fault"};
        formattedImage(dir / "fs.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "intact"}, 8);
        testsupport::FailingMedium medium(dir / "served", 8 * MiB, std::chrono::milliseconds(0), dir / "fs.img");
        if (medium.unavailable()) GTEST_SKIP() << *medium.unavailable();
        medium.injectFaults({{at, 4096}});
        // The medium stands in for the disk's node.
        fs::create_directory(dir / "root");
        fs::create_directory_symlink(medium.mountPoint(), dir / "root/dev");
        host::BlockDevice disk;
        disk.kernelName = "medium";
        disk.deviceNumber = "7:40";
        disk.sizeBytes = 8 * MiB;

        const auto probed = host::probeDiskContent(host::LinuxRoot{dir / "root"}, disk);
        ASSERT_EQ(probed.devices.size(), 1u) << at;
        EXPECT_EQ(probed.devices.front().fileSystemType, "ext4") << at;
        EXPECT_EQ(probed.devices.front().label, "intact") << at;
        EXPECT_FALSE(probed.complete) << at;
    }
}

// A disk image served by a failing medium, standing in for the node of a disk "medium".
struct ServedDisk {
    explicit ServedDisk(const fs::path& image, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& faults)
        : medium(dir / "served", 8 * MiB, std::chrono::milliseconds(0), image) {
        if (medium.unavailable()) return;
        medium.injectFaults(faults);
        fs::create_directory(dir / "root");
        fs::create_directory_symlink(medium.mountPoint(), dir / "root/dev");
        disk.kernelName = "medium";
        disk.deviceNumber = "7:40";
        disk.sizeBytes = 8 * MiB;
    }
    host::ProbedContent probe() const { return host::probeDiskContent(host::LinuxRoot{dir / "root"}, disk); }

    testsupport::TempDir dir{"drevon-served"};
    testsupport::FailingMedium medium;
    host::BlockDevice disk;
};

// Where an exFAT file system keeps its root directory (and in it, its label), from its boot sector.
std::uint64_t exfatRootDirectoryOffset(const std::string& bootSector) {
    const auto le32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bootSector[at + i]);
        return value;
    };
    const auto sectorShift = static_cast<unsigned char>(bootSector[108]);
    const auto clusterShift = static_cast<unsigned char>(bootSector[109]);
    const std::uint64_t heapSector = le32(88), rootCluster = le32(96);
    return (heapSector + ((rootCluster - 2) << clusterShift)) << sectorShift;
}

// Every prober needs a disk's first 4 KiB: when they fail, the disk is asked for them in one read (and the
// block alone once more), not once per prober, and the probe says the disk could not be read.
TEST(FailingReads, AFailingHeadIsReadOncePerProbe) {
    testsupport::TempDir images{"drevon-failing-head"};
    formattedImage(images / "fs.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "head"}, 8);
    const ServedDisk served(images / "fs.img", {{0, 4096}});
    if (served.medium.unavailable()) GTEST_SKIP() << *served.medium.unavailable();

    const auto probed = served.probe();
    EXPECT_TRUE(probed.isUnreadable());
    EXPECT_LE(served.medium.readsTouching(0, 4096), 2);
    EXPECT_LE(served.medium.reads().size(), static_cast<std::size_t>(host::ProbeReadBounds{}.slowReads));
}

// libblkid drops an exFAT file system whose label, kept in its root directory, cannot be read; its boot
// sector still proves the type, so the disk is no DOS table and no blank disk: exFAT, label unread.
TEST(FailingReads, AnExfatDiskWhoseRootDirectoryFailsKeepsItsType) {
    testsupport::TempDir images{"drevon-exfat-root"};
    formattedImage(images / "fs.img", "/usr/sbin/mkfs.exfat", {"-L", "CAMERA"}, 8);
    const auto root = exfatRootDirectoryOffset(testsupport::readFile(images / "fs.img").substr(0, 512));
    ASSERT_GE(root, 4096u);
    const ServedDisk served(images / "fs.img", {{root, 4096}});
    if (served.medium.unavailable()) GTEST_SKIP() << *served.medium.unavailable();

    const auto probed = served.probe();
    ASSERT_EQ(probed.devices.size(), 1u);
    const auto& whole = probed.devices.front();
    EXPECT_EQ(whole.fileSystemType, "exfat");
    EXPECT_EQ(whole.label, "");
    EXPECT_EQ(whole.partitionTableType, "");
    EXPECT_FALSE(probed.complete);
    EXPECT_FALSE(probed.isUnreadable());
}

// Listing the disks is no reason to read them: a disk is probed once per attach, and again when the kernel
// changes it (a new attach or medium, a new size, new partitions) or in a new boot session.
TEST_F(UnrecordedDisks, ADiskIsProbedOncePerAttach) {
    const host::LinuxRoot root{tree.root()};
    const host::DiskContentStore store(dir / "store/disk-content.json");
    const auto labelOf = [&](const char* name) {
        const auto report = host::readBlockReport(root, host::scanSysBlock(root), store);
        const auto* device = report.find(name);
        return device != nullptr ? device->label : std::string();
    };
    EXPECT_EQ(labelOf("sdc"), "media");
    // Nothing is read again: the nodes may as well be gone.
    fs::remove(tree.root() / "dev/sdb");
    fs::remove(tree.root() / "dev/sdc");
    for (int listing = 0; listing < 3; ++listing) {
        EXPECT_EQ(labelOf("sdc"), "media");
        EXPECT_EQ(labelOf("sdb1"), "PHOTOS");
    }

    const std::string ata = "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0";
    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"attached anew", [&] { tree.addDisk({"sdc", "8:32", ata, 8 * MiB, {{"diskseq", "7\n"}}}); }},
        {"resized", [&] { tree.addDisk({"sdc", "8:32", ata, 12 * MiB, {{"diskseq", "7\n"}}}); }},
        {"partitioned", [&] {
             tree.addDisk({"sdc", "8:32", ata, 12 * MiB, {{"diskseq", "7\n"}}}, {{"sdc1", "8:33", 1, MiB, MiB}});
         }},
        {"a new boot", [&] {
             tree.addDisk({"sdc", "8:32", ata, 12 * MiB, {{"diskseq", "7\n"}}}, {{"sdc1", "8:33", 1, MiB, MiB}});
             tree.setBootId("5f0c6a3e-0c2b-4d0e-9d64-2a0f3e9c1b77");
         }},
    };
    for (const auto& c : changes) {
        tree.removeDisk("sdc");
        c.make();
        formattedImage(tree.root() / "dev/sdc", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", c.change}, 8);
        EXPECT_EQ(labelOf("sdc"), c.change);
        // The other disk is not read again, except in a new boot (and its node is gone by now).
        EXPECT_EQ(labelOf("sdb1"), c.change == std::string_view("a new boot") ? "" : "PHOTOS") << c.change;
    }
}

// A file system written over a disk in place (same size, same partitions, same attach) is news the kernel keeps
// on the node written through: the next listing reads that disk again, once, and no other disk.
TEST_F(UnrecordedDisks, ADiskRewrittenInPlaceIsProbedOnceAfterTheWrite) {
    const host::LinuxRoot root{tree.root()};
    const host::DiskContentStore store(dir / "store/disk-content.json");
    std::map<std::string, int> probes;
    std::mutex probesCounted;  // the two disks are probed on threads of their own, at once
    const auto labelOf = [&](const char* name) {
        const auto scan = host::scanSysBlock(root);
        std::vector<const host::BlockDevice*> disks{scan.device("sdb"), scan.device("sdc")};
        const auto contents = store.contentOf(root, scan, disks, [&](const host::BlockDevice& disk, const host::ProbedContent*) {
            {
                const std::lock_guard lock(probesCounted);
                ++probes[disk.kernelName];
            }
            return host::probeDiskContent(root, disk);
        });
        for (const auto& content : contents) {
            for (const auto& device : content.devices) {
                if (device.kernelName == name) return device.label;
            }
        }
        return std::string();
    };
    for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(labelOf("sdc"), "media");
    EXPECT_EQ(probes, (std::map<std::string, int>{{"sdb", 1}, {"sdc", 1}}));

    formattedImage(tree.root() / "dev/sdc", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "archive"}, 8);
    for (int listing = 0; listing < 3; ++listing) EXPECT_EQ(labelOf("sdc"), "archive");
    EXPECT_EQ(probes, (std::map<std::string, int>{{"sdb", 1}, {"sdc", 2}}));

    // A write through a partition's node is the disk's news too.
    std::ofstream(tree.root() / "dev/sdb2", std::ios::binary) << "written";
    EXPECT_EQ(labelOf("sdb1"), "PHOTOS");
    EXPECT_EQ(labelOf("sdb1"), "PHOTOS");
    EXPECT_EQ(probes, (std::map<std::string, int>{{"sdb", 2}, {"sdc", 2}}));
}

// A disk image made anew on its file while attached (another file system on the file itself, not through the node)
// is read again by the next listing, once, though the loop device counts writes from an earlier attach and the
// node's modification time was left as it was: the file's inode changed.
TEST_F(UnrecordedDisks, AnImageMadeAnewOnItsFileIsProbedOnceAfterTheChange) {
    const host::LinuxRoot root{tree.root()};
    const auto image = tree.root() / "home/ada/card.img";
    fs::create_directories(image.parent_path());
    formattedImage(image, "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "FASTA"}, 8);
    tree.addDisk({"loop4", "7:4", "virtual", 8 * MiB,
                  {{"loop/backing_file", "/home/ada/card.img\n"}, {"diskseq", "40\n"},
                   {"stat", "12 0 96 4 7 0 56 3 0 8 7 0 0 0 0 0 0\n"}}});
    // The node reads what the file holds.
    fs::remove(tree.root() / "dev/loop4");
    fs::create_hard_link(image, tree.root() / "dev/loop4");
    const host::DiskContentStore store(dir / "store/disk-content.json");
    int probes = 0;
    const auto labelOfLoop4 = [&] {
        const auto scan = host::scanSysBlock(root);
        return store.contentOf(root, scan, {scan.device("loop4")},
                               [&](const host::BlockDevice& disk, const host::ProbedContent*) {
                                   ++probes;
                                   return host::probeDiskContent(root, disk);
                               })
            .at(0)
            .devices.at(0)
            .label;
    };
    EXPECT_EQ(labelOfLoop4(), "FASTA");
    EXPECT_EQ(labelOfLoop4(), "FASTA");
    EXPECT_EQ(probes, 1);

    struct stat before {};
    ASSERT_EQ(::stat(image.c_str(), &before), 0);
    ASSERT_EQ(testsupport::runProgram("/usr/sbin/mkfs.vfat", {"-n", "FASTV", image.string()}).exitCode, 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, image.c_str(), times, 0), 0);
    EXPECT_EQ(labelOfLoop4(), "FASTV");
    EXPECT_EQ(labelOfLoop4(), "FASTV");
    EXPECT_EQ(probes, 2);
}

// A program whose look is older than a disk's new attach (a probe that outlived its listing) takes that attach for
// gone: what was kept of it stays, and the next listing reads the disk no more.
TEST_F(UnrecordedDisks, ALookOlderThanAnAttachDropsNothingKeptOfIt) {
    const host::LinuxRoot root{tree.root()};
    const host::DiskContentStore store(dir / "store/disk-content.json");
    std::map<std::string, int> probes;
    const auto labelsFrom = [&](const host::BlockDeviceScan& scan) {
        std::vector<std::string> labels;
        const auto contents = store.contentOf(root, scan, {scan.device("sdc")},
                                              [&](const host::BlockDevice& disk, const host::ProbedContent*) {
                                                  ++probes[disk.kernelName];
                                                  return host::probeDiskContent(root, disk);
                                              });
        for (const auto& device : contents.front().devices) labels.push_back(device.label);
        return labels;
    };
    const auto before = host::scanSysBlock(root);
    tree.removeDisk("sdc");
    tree.addDisk({"sdc", "8:32", "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", 8 * MiB,
                  {{"diskseq", "9\n"}}});
    formattedImage(tree.root() / "dev/sdc", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "fresh"}, 8);
    EXPECT_EQ(labelsFrom(host::scanSysBlock(root)), std::vector<std::string>{"fresh"});
    labelsFrom(before);
    probes.clear();
    EXPECT_EQ(labelsFrom(host::scanSysBlock(root)), std::vector<std::string>{"fresh"});
    EXPECT_TRUE(probes.empty());
}

// While other programs probe two disks, a listing that waits no longer lists both as not yet probed; a command
// about one of them waits for that disk's probe alone and reads what it kept, while the other probe still runs.
TEST_F(UnrecordedDisks, ACommandWaitsOnlyForTheProbeOfItsDisk) {
    const host::LinuxRoot root{tree.root()};
    const auto file = dir / "store/disk-content.json";
    fs::create_directories(file.parent_path());
    const auto contentOf = [&](host::ProbeWait wait) {
        const host::DiskContentStore store(file, {}, std::move(wait));
        const auto scan = host::scanSysBlock(root);
        return store.contentOf(root, scan, {scan.device("sdb"), scan.device("sdc")},
                               [&](const host::BlockDevice& disk, const host::ProbedContent*) { return host::probeDiskContent(root, disk); });
    };
    const host::DiskContentStore otherProgram(file);
    auto sdb = host::DiskProbeClaim::take(file.string() + ".probing", "8:16", std::nullopt);
    auto sdc = host::DiskProbeClaim::take(file.string() + ".probing", "8:32", std::nullopt);
    ASSERT_TRUE(sdb.claim && sdc.claim);

    const auto listing = contentOf({std::chrono::milliseconds(0), {}});
    EXPECT_EQ(listing.at(0).state, host::DiskContentState::notYetProbed);
    EXPECT_EQ(listing.at(1).state, host::DiskContentState::notYetProbed);

    std::promise<void> sdcMayEnd;
    auto sdcProbe = std::async(std::launch::async, [&, claim = std::move(sdc.claim)]() mutable {
        sdcMayEnd.get_future().wait();
        otherProgram.probeAndKeep(root, {"sdc", std::nullopt}, std::move(claim));
    });
    auto command = std::async(std::launch::async, [&] { return contentOf({std::chrono::seconds(60), "sdc"}); });
    EXPECT_EQ(command.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    sdcMayEnd.set_value();
    // Answered once sdc's probe ended, long before a wait for sdb's could have ended (a hang guard).
    ASSERT_EQ(command.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto answered = command.get();
    ASSERT_EQ(answered.at(1).state, host::DiskContentState::known);
    EXPECT_EQ(answered.at(1).devices.at(0).label, "media");
    // sdb's probe has not ended: its claim is still held.
    EXPECT_EQ(answered.at(0).state, host::DiskContentState::notYetProbed);
    EXPECT_TRUE(host::DiskProbeClaim::isTaken(file.string() + ".probing", "8:16", std::nullopt));
    sdcProbe.get();
}

// While another program probes a disk image (its claim held), a program that shows drives alone neither probes nor
// waits for it, and a program whose command's deadline has passed (another of its programs waited already) does
// not wait again: each answers at once, long before its own limit, with the image not yet probed.
TEST_F(UnrecordedDisks, AProgramWaitsNeitherForAnImageItDoesNotShowNorPastItsCommandsDeadline) {
    tree.addDisk({"loop0", "7:0", "virtual", 8 * MiB, {{"loop/backing_file", "/images/media.img"}}});
    fs::copy_file(tree.root() / "dev/sdc", tree.root() / "dev/loop0", fs::copy_options::overwrite_existing);
    const host::LinuxRoot root{tree.root()};
    const auto file = dir / "store/disk-content.json";
    fs::create_directories(file.parent_path());
    auto image = host::DiskProbeClaim::take(file.string() + ".probing", "7:0", std::nullopt);
    ASSERT_TRUE(image.claim);
    const auto contentOf = [&](host::ProbeWait wait) {
        return std::async(std::launch::async,
                          [&, wait] { return listThrough(host::DiskContentStore(file, {}, wait), {"loop0", "sdc"}); });
    };
    host::ProbeWait drives{std::chrono::minutes(2), {}};
    drives.drivesOnly = true;
    host::ProbeWait pastDeadline{std::chrono::minutes(2), {}};
    pastDeadline.until = std::chrono::steady_clock::now();
    for (const auto& wait : {drives, pastDeadline}) {
        auto listing = contentOf(wait);
        // A hang guard, far below the two minutes a wait for the image would take.
        ASSERT_EQ(listing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        const auto listed = listing.get();
        EXPECT_EQ(listed.at(0).state, host::DiskContentState::notYetProbed);
        EXPECT_EQ(listed.at(1).devices.at(0).label, "media");
    }
    // sdc alone was probed, by the first program; the image by neither.
    EXPECT_EQ(ownProbes, 1);
}

// A disk this user cannot open (here sde, whose node is taken away) is probed by none of the user's programs: a
// listing neither starts a probe of it nor waits while another program holds its claim, and lists it with nothing
// found.
TEST_F(UnrecordedDisks, ADiskThisUserCannotOpenIsNeitherProbedNorWaitedFor) {
    fs::remove(tree.root() / "dev/sde");
    const auto file = dir / "store/disk-content.json";
    fs::create_directories(file.parent_path());
    auto other = host::DiskProbeClaim::take(file.string() + ".probing", "8:64", std::nullopt);
    ASSERT_TRUE(other.claim);
    auto listing = std::async(std::launch::async, [&] {
        return listThrough(host::DiskContentStore(file, {}, {std::chrono::minutes(2), {}}), {"sde"});
    });
    // A hang guard, far below the two minutes a wait for the claim would take.
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto listed = listing.get();
    EXPECT_EQ(listed.at(0).state, host::DiskContentState::known);
    EXPECT_TRUE(listed.at(0).devices.empty());
    other.claim.reset();
    EXPECT_TRUE(listThrough(host::DiskContentStore(file), {"sde"}).at(0).devices.empty());
    EXPECT_EQ(ownProbes, 0);
}

// A listing waits for the probe of a disk another program claimed first, as it waits for its own, and lists what
// that probe found once it ended; it does not probe the disk itself meanwhile.
TEST_F(UnrecordedDisks, AListingWaitsForAProbeAnotherProgramRuns) {
    const host::LinuxRoot root{tree.root()};
    const auto file = dir / "store/disk-content.json";
    fs::create_directories(file.parent_path());
    auto claimed = host::DiskProbeClaim::take(file.string() + ".probing", "8:32", std::nullopt);
    ASSERT_TRUE(claimed.claim);
    auto listing = std::async(std::launch::async, [&] {
        return listThrough(host::DiskContentStore(file, {}, {std::chrono::seconds(60), {}}), {"sdc"});
    });
    EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    host::DiskContentStore(file).probeAndKeep(root, {"sdc", std::nullopt}, std::move(claimed.claim));
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto listed = listing.get();
    EXPECT_EQ(listed.at(0).state, host::DiskContentState::known);
    EXPECT_EQ(listed.at(0).devices.at(0).label, "media");
    EXPECT_EQ(ownProbes, 0);
}

// Root keeps its claims to itself; another user's listing finds root's probe among the processes, shows the disk
// as not yet probed while it runs (whether or not that user could open the disk), waits for it as for its own, and
// then lists what root's probe kept, without reading the disk itself.
TEST_F(UnrecordedDisks, AUsersListingWaitsForRootsProbeAndSharesWhatItFound) {
    const host::LinuxRoot root{tree.root()};
    const auto rootStore = tree.root() / "run/drevon/disk-content.json";
    fs::create_directories(rootStore.parent_path());
    fs::permissions(rootStore.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
    const auto probeProcess = tree.root() / "proc/4242";
    const auto program = host::probeProgram();
    ASSERT_TRUE(program.has_value());
    const auto startRootProbe = [&](const std::string& user, const std::string& attach = "-",
                                    const fs::path& runs = {}) {
        testsupport::writeFile(probeProcess / "status", "Name:\tdiskutil\nUid:\t" + user + "\t" + user + "\t0\t0\n");
        testsupport::writeFile(probeProcess / "cmdline",
                               std::string("diskutil\0--probe-content\0sdc\0", 29) + attach + std::string("\0003\0", 3));
        fs::remove(probeProcess / "exe");
        fs::create_symlink(runs.empty() ? *program : runs, probeProcess / "exe");
    };
    const auto userListing = [&](std::chrono::milliseconds wait) {
        return listThrough(host::DiskContentStore(dir / "user/disk-content.json", rootStore, {wait, {}}), {"sdc"});
    };
    // A process of another user's that says the same is no probe of root's; nor is root's process of another program
    // whose command line only reads like a probe's.
    startRootProbe("1000");
    EXPECT_FALSE(host::rootProbeOf(root, {"sdc", std::nullopt}).has_value());
    startRootProbe("0", "-", "/bin/sleep");
    EXPECT_FALSE(host::rootProbeOf(root, {"sdc", std::nullopt}).has_value());
    // Nor is root's probe of an earlier attach under the same name; one that names the disk alone (a program built
    // before attaches were told apart) is.
    startRootProbe("0", "7");
    EXPECT_FALSE(host::rootProbeOf(root, {"sdc", std::nullopt}).has_value());
    testsupport::writeFile(probeProcess / "cmdline", std::string("diskutil\0--probe-content\0sdc\0003\0", 31));
    EXPECT_EQ(host::rootProbeOf(root, {"sdc", 7}), 4242);
    startRootProbe("0");
    ASSERT_EQ(host::rootProbeOf(root, {"sdc", std::nullopt}), 4242);
    EXPECT_EQ(userListing(std::chrono::milliseconds(0)).at(0).state, host::DiskContentState::notYetProbed);

    auto waiting = std::async(std::launch::async, [&] { return userListing(std::chrono::seconds(60)); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    host::DiskContentStore(rootStore).probeAndKeep(root, {"sdc", std::nullopt}, std::nullopt);
    fs::remove_all(probeProcess);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto listed = waiting.get();
    EXPECT_EQ(listed.at(0).state, host::DiskContentState::known);
    EXPECT_EQ(listed.at(0).devices.at(0).label, "media");
    EXPECT_EQ(ownProbes, 0);
}

// A probe asked before each read of the disk whether to give way to another: until told, it reads and finds the label;
// told before its first read, it reads nothing from then on without asking again, and says it gave way.
TEST_F(UnrecordedDisks, AProbeToldToGiveWayReadsNoMore) {
    const host::LinuxRoot root{tree.root()};
    const auto scan = host::scanSysBlock(root);
    int asked = 0;
    const auto read = host::probeDiskContent(root, *scan.device("sdc"), {}, nullptr, [&] { return ++asked < 0; });
    EXPECT_FALSE(read.gaveWay);
    EXPECT_GT(asked, 0);
    EXPECT_EQ(read.devices.at(0).label, "media");

    asked = 0;
    const auto gaveWay = host::probeDiskContent(root, *scan.device("sdc"), {}, nullptr, [&] { return ++asked > 0; });
    EXPECT_TRUE(gaveWay.gaveWay);
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(gaveWay.devices.empty());
    EXPECT_EQ(gaveWay.devices.at(0).fileSystemType, "");
}

// A user's probe gives way to root's once root's starts: it lets go of its claim and keeps nothing. A listing of the
// user's that waited for it then waits for root's probe, and lists what that found, never the disk as holding nothing.
TEST_F(UnrecordedDisks, AListingWhoseProbeGaveWayToRootsWaitsForRootsAndListsWhatItFound) {
    const host::LinuxRoot root{tree.root()};
    const auto rootStore = tree.root() / "run/drevon/disk-content.json";
    fs::create_directories(rootStore.parent_path());
    const auto userStore = dir / "user/disk-content.json";
    fs::create_directories(userStore.parent_path());
    auto claimed = host::DiskProbeClaim::take(userStore.string() + ".probing", "8:32", std::nullopt);
    ASSERT_TRUE(claimed.claim);
    auto listing = std::async(std::launch::async, [&] {
        return listThrough(host::DiskContentStore(userStore, rootStore, {std::chrono::seconds(60), {}}), {"sdc"});
    });
    EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

    const auto probeProcess = tree.root() / "proc/4242";
    testsupport::writeFile(probeProcess / "status", "Name:\tdiskutil\nUid:\t0\t0\t0\t0\n");
    testsupport::writeFile(probeProcess / "cmdline", std::string("diskutil\0--probe-content\0sdc\0-\0003\0", 33));
    fs::create_symlink(host::probeProgram().value(), probeProcess / "exe");
    claimed.claim.reset();
    EXPECT_EQ(listing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    host::DiskContentStore(rootStore).probeAndKeep(root, {"sdc", std::nullopt}, std::nullopt);
    fs::remove_all(probeProcess);
    ASSERT_EQ(listing.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto listed = listing.get();
    EXPECT_EQ(listed.at(0).state, host::DiskContentState::known);
    ASSERT_FALSE(listed.at(0).devices.empty());
    EXPECT_EQ(listed.at(0).devices.at(0).label, "media");
    EXPECT_EQ(ownProbes, 0);
}

// A probe that read nothing (every read failed) keeps the disk unreadable until it is attached again; nothing
// reads it meanwhile.
TEST_F(UnrecordedDisks, ADiskWhoseProbeFailedStaysUnreadableUntilAttachedAgain) {
    const host::LinuxRoot root{tree.root()};
    const host::DiskContentStore store(dir / "store/disk-content.json");
    int probes = 0;
    const auto stateOfSdc = [&](bool readsFail) {
        const auto scan = host::scanSysBlock(root);
        const auto contents = store.contentOf(root, scan, {scan.device("sdc")}, [&](const host::BlockDevice& disk, const host::ProbedContent*) {
            ++probes;
            if (!readsFail) return host::probeDiskContent(root, disk);
            host::LsblkDevice whole;
            whole.kernelName = disk.kernelName;
            whole.type = "disk";
            host::ProbedContent nothing;
            nothing.devices = {whole};
            nothing.complete = false;
            return nothing;
        });
        return contents.at(0);
    };
    auto failed = stateOfSdc(true);
    EXPECT_EQ(failed.state, host::DiskContentState::unreadable);
    EXPECT_EQ(failed.devices.at(0).fileSystemType, "");
    EXPECT_EQ(stateOfSdc(false).state, host::DiskContentState::unreadable);
    EXPECT_EQ(probes, 1);

    tree.removeDisk("sdc");
    tree.addDisk({"sdc", "8:32", "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0", 8 * MiB,
                  {{"diskseq", "9\n"}}});
    formattedImage(tree.root() / "dev/sdc", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "again"}, 8);
    const auto attachedAgain = stateOfSdc(false);
    EXPECT_EQ(attachedAgain.state, host::DiskContentState::known);
    EXPECT_EQ(attachedAgain.devices.at(0).label, "again");
    EXPECT_EQ(probes, 2);
}

// Programs built before write times were kept share the store and write their probes without them.
TEST_F(UnrecordedDisks, ProbesKeptWithoutWriteTimesStillStand) {
    const host::LinuxRoot root{tree.root()};
    const auto file = dir / "store/disk-content.json";
    const host::DiskContentStore store(file);
    int probes = 0;
    const auto labelOfSdc = [&] {
        const auto scan = host::scanSysBlock(root);
        const auto contents = store.contentOf(root, scan, {scan.device("sdc")}, [&](const host::BlockDevice& disk, const host::ProbedContent*) {
            ++probes;
            return host::probeDiskContent(root, disk);
        });
        return contents.at(0).devices.at(0).label;
    };
    EXPECT_EQ(labelOfSdc(), "media");
    auto kept = host::parseJson(testsupport::readFile(file));
    for (auto& disk : kept.at("disks")) disk.erase("nodesWritten");
    testsupport::writeFile(file, host::serializeJson(kept));
    EXPECT_EQ(labelOfSdc(), "media");
    EXPECT_EQ(probes, 1);
}

// What root's programs found is kept where every user's programs can read it, written by root alone; the
// claims on root's probes are root's alone: a lock another user took on them would keep root from probing.
TEST_F(UnrecordedDisks, RootKeepsItsProbesReadableAndItsClaimsToItself) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root keeps the shared store";
    const host::LinuxRoot root{tree.root()};
    const auto claims = tree.root() / "run/drevon/disk-content.json.probing";
    // A claim file left open to others by an earlier program is closed to them by the next claim.
    fs::create_directories(claims.parent_path());
    testsupport::writeFile(claims, "");
    fs::permissions(claims, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    host::readBlockReport(root, host::scanSysBlock(root), host::DiskContentStore::forThisUser(root));
    // Only the files' own modes keep others out: the folders above them are open to all, as /run/drevon is.
    for (const auto& folder : {dir.path(), tree.root(), tree.root() / "run", claims.parent_path()}) {
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    }
    const struct {
        fs::path file;
        unsigned mode;
    } expected[] = {{tree.root() / "run/drevon/disk-content.json", 0644u}, {claims, 0600u}};
    for (const auto& e : expected) {
        struct stat info {};
        ASSERT_EQ(::lstat(e.file.c_str(), &info), 0) << e.file;
        EXPECT_EQ(info.st_mode & 0777, e.mode) << e.file;
        EXPECT_EQ(info.st_uid, 0u) << e.file;
    }
    const int opened = testsupport::runUnprivileged([&] {
        const int fd = ::open(claims.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        return fd >= 0 ? 1 : 0;
    });
    EXPECT_EQ(opened, 0) << "another user opened root's claim file";
}

// A user who opened the claim file while an earlier program had left it open to others keeps that descriptor however
// the file is re-moded, and the lock they take through it would block every probe of root's: the file is replaced by
// a new private one instead, and their lock is left on a file nobody claims with.
// A claim is on one attach: a probe of a detached disk whose number came round again holds up no probe of the new
// attach, while a second probe of the same attach is refused. A claim by the device number alone (a kernel without
// sequence numbers, a program built before attaches were told apart) and a claim on an attach under that number
// exclude each other.
TEST(DiskProbeClaims, AClaimIsOnOneAttachOfADisk) {
    testsupport::TempDir dir("drevon-claim-keys");
    const auto claims = dir / "disk-content.json.probing";
    const auto held = host::DiskProbeClaim::take(claims, "7:3", 41);
    const auto heldByNumber = host::DiskProbeClaim::take(claims, "7:5", std::nullopt);
    ASSERT_TRUE(held.claim && heldByNumber.claim);
    struct Case {
        const char* deviceNumber;
        std::optional<std::uint64_t> diskSequence;
        bool heldElsewhere;
    };
    for (const auto& [deviceNumber, diskSequence, heldElsewhere] :
         {Case{"7:3", 41, true}, Case{"7:3", 42, false}, Case{"7:4", 41, false}, Case{"7:3", std::nullopt, true},
          Case{"7:5", 41, true}}) {
        const auto label = ::testing::Message() << deviceNumber << " attach " << diskSequence.value_or(0);
        EXPECT_EQ(host::DiskProbeClaim::isTaken(claims, deviceNumber, diskSequence), heldElsewhere) << label;
        const auto attempt = host::DiskProbeClaim::take(claims, deviceNumber, diskSequence);
        EXPECT_EQ(attempt.claim.has_value(), !heldElsewhere) << label;
        EXPECT_EQ(attempt.heldElsewhere, heldElsewhere) << label;
    }
}

TEST(DiskProbeClaims, AClaimFileOnceOpenToOthersIsReplacedNotReModed) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's lock needs root";
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms(0755));
    const auto claims = dir / "disk-content.json.probing";
    testsupport::writeFile(claims, "");
    fs::permissions(claims, fs::perms(0644));
    struct stat before {};
    ASSERT_EQ(::lstat(claims.c_str(), &before), 0);

    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t user = ::fork();
    if (user == 0) {
        ::close(locked[0]);
        ::close(release[1]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(1);
        }
        const int fd = ::open(claims.c_str(), O_RDONLY);
        struct flock every {};
        every.l_type = F_RDLCK;
        every.l_whence = SEEK_SET;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &every) != 0 || ::write(locked[1], "x", 1) != 1) ::_exit(2);
        char byte = 0;
        (void)::read(release[0], &byte, 1);
        ::_exit(0);
    }
    ::close(locked[1]);
    ::close(release[0]);
    char byte = 0;
    ASSERT_EQ(::read(locked[0], &byte, 1), 1) << "the other user could not lock the claim file";

    const auto attempt = host::DiskProbeClaim::take(claims, "8:32", std::nullopt);
    EXPECT_TRUE(attempt.claim.has_value());
    EXPECT_FALSE(attempt.heldElsewhere);
    struct stat after {};
    ASSERT_EQ(::lstat(claims.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);

    ::close(release[1]);
    ::close(locked[0]);
    int status = 0;
    ::waitpid(user, &status, 0);
    EXPECT_EQ(status, 0);
}

// A claim file that cannot be used (here another user's) is no probe of another program: the disk is probed
// all the same.
TEST_F(UnrecordedDisks, AClaimFileThatCannotBeUsedStopsNoProbe) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file away";
    const host::LinuxRoot root{tree.root()};
    const auto file = dir / "store/disk-content.json";
    fs::create_directories(file.parent_path());
    testsupport::writeFile(file.string() + ".probing", "");
    ASSERT_EQ(::chown((file.string() + ".probing").c_str(), 65534, 65534), 0);
    const auto attempt = host::DiskProbeClaim::take(file.string() + ".probing", "8:32", std::nullopt);
    EXPECT_FALSE(attempt.claim.has_value());
    EXPECT_FALSE(attempt.heldElsewhere);

    const host::DiskContentStore store(file);
    const auto report = host::readBlockReport(root, host::scanSysBlock(root), store);
    EXPECT_EQ(report.find("sdc")->label, "media");
    EXPECT_TRUE(report.unknownContent.empty());
}

// A disk image whose table declares eight partitions, the kernel none (attached without partition scanning).
struct EightPartitions : ::testing::Test {
    void SetUp() override {
        tree.addDisk({"loop3", "7:3", "virtual", sample::kEightPartitionDiskBytes,
                      {{"loop/backing_file", "/home/ada/eight.img\n"}, {"diskseq", "31\n"}}});
        sample::makeEightPartitionDisk(tree.root() / "dev/loop3", dir.path());
    }

    testsupport::TempDir dir{"drevon-eight"};
    testsupport::FakeLinuxTree tree{dir / "root"};
};

// Reads a healthy disk answers at once cost nothing against a probe's bounds: every partition is listed with its
// file system and label, and nothing is said to be missing.
TEST_F(EightPartitions, EveryPartitionOfAHealthyDiskIsListed) {
    host::BlockDeviceScan scan;
    host::DiskAliasTable aliases;
    const auto catalog = host::currentDiskCatalog(host::LinuxRoot{tree.root()}, dir / "aliases.json", scan, aliases);
    const auto match = catalog.find("disk31", aliases);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->disk->contentState, host::DiskContentState::known);
    ASSERT_EQ(match->disk->partitions.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const auto& part = match->disk->partitions.at(i);
        EXPECT_EQ(part.fileSystemType, sample::eightPartitionFileSystem(i)) << part.identifier;
        EXPECT_EQ(part.label, sample::eightPartitionLabel(i)) << part.identifier;
        EXPECT_EQ(part.contentState, host::DiskContentState::known) << part.identifier;
    }
    const auto listing = host::aliasTableText(catalog, aliases);
    EXPECT_EQ(listing.find("probed"), std::string::npos) << listing;
}

// Reads the disk answers at once are not counted against the bounds, however many there are: with room for one slow
// read in all, a healthy disk of eight partitions is still read whole.
TEST_F(EightPartitions, ReadsAnsweredAtOnceSpendNothingOfTheBounds) {
    const host::LinuxRoot root{tree.root()};
    host::ProbeReadBounds tight;
    tight.slowReads = 1;
    tight.slowReadsPerPartition = 0;
    tight.crawling = std::chrono::seconds(30);
    const auto scan = host::scanSysBlock(root);
    const auto found = host::probeDiskContent(root, *scan.device("loop3"), tight);
    EXPECT_TRUE(found.complete);
    EXPECT_TRUE(found.unreached.empty()) << testing::PrintToString(found.unreached);
    ASSERT_EQ(found.devices.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(found.devices.at(i + 1).label, sample::eightPartitionLabel(i));
}

// A probe whose bounds run out (here every read counts, as on a crawling disk) stops before the end: the disk is
// partly probed, the partitions it did not reach are not yet probed, and each later listing goes on from where the
// last probe stopped until every partition is known.
TEST_F(EightPartitions, AProbeThatStoppedIsMarkedAndLaterListingsFinishIt) {
    const host::LinuxRoot root{tree.root()};
    const host::DiskContentStore store(dir / "store/disk-content.json", {}, {std::chrono::seconds(60), {}});
    host::ProbeReadBounds crawling;
    crawling.crawling = std::chrono::milliseconds(0);
    crawling.slowReads = 8;
    crawling.slowReadsPerPartition = 1;
    std::vector<std::size_t> unreachedCounts;
    host::DiskContent listed;
    for (int listing = 0; listing < 9; ++listing) {
        const auto scan = host::scanSysBlock(root);
        listed = store.contentOf(root, scan, {scan.device("loop3")},
                                 [&](const host::BlockDevice& disk, const host::ProbedContent* earlier) {
                                     return host::probeDiskContent(root, disk, crawling, earlier);
                                 })
                     .at(0);
        unreachedCounts.push_back(listed.partitionStates.size());
        if (listed.state == host::DiskContentState::known) break;
        EXPECT_EQ(listed.state, host::DiskContentState::partlyProbed);
        for (const auto& [name, state] : listed.partitionStates) EXPECT_EQ(state, host::DiskContentState::notYetProbed);
    }
    ASSERT_GE(unreachedCounts.size(), 2u) << "the first probe saw the whole disk: the bounds did not stop it";
    EXPECT_GT(unreachedCounts.front(), 0u);
    // Each listing went on from where the last stopped.
    EXPECT_EQ(std::adjacent_find(unreachedCounts.begin(), unreachedCounts.end(), std::less_equal<>()),
              unreachedCounts.end())
        << testing::PrintToString(unreachedCounts);
    EXPECT_EQ(listed.state, host::DiskContentState::known);
    EXPECT_TRUE(listed.partitionStates.empty());
    ASSERT_EQ(listed.devices.size(), 9u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(listed.devices.at(i + 1).label, sample::eightPartitionLabel(i));
}

// An image attached without partition scanning (or a kernel without partition parsers): the kernel made no
// partitions, so the table is read from the disk and each entry probed through the disk's node at its offset.
TEST(UnmadePartitions, ATableTheKernelDidNotReadIsListedFromTheDisk) {
    testsupport::TempDir dir{"drevon-unmade"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    tree.addDisk({"loop3", "7:3", "virtual", 16 * MiB, {{"loop/backing_file", "/home/ada/disk.img\n"}, {"diskseq", "31\n"}}});
    formattedImage(dir / "fs.img", "/usr/sbin/mkfs.ext4", {"-q", "-F", "-L", "archive"}, 8);
    sample::makeGptDisk(tree.root() / "dev/loop3", {testsupport::readFile(dir / "fs.img")});

    host::BlockDeviceScan scan;
    host::DiskAliasTable aliases;
    const auto catalog = host::currentDiskCatalog(host::LinuxRoot{tree.root()}, dir / "aliases.json", scan, aliases);
    const auto match = catalog.find("disk31s1", aliases);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->disk->partitionTableType, "gpt");
    const auto& part = *match->volume;
    EXPECT_EQ(part.fileSystemType, "ext4");
    EXPECT_EQ(part.label, "archive");
    EXPECT_EQ(part.partitionType, "0fc63daf-8483-4772-8e79-3d69d8477de4");
    EXPECT_EQ(part.partitionLabel, "data");
    EXPECT_EQ(part.startBytes, MiB);
    EXPECT_EQ(part.sizeBytes, 8 * MiB);
    EXPECT_FALSE(part.hasOwnNode);

    const auto listing = host::aliasTableText(catalog, aliases);
    EXPECT_NE(listing.find("disk31s1    /dev/loop3@1048576 Linux Filesystem, Linux ext4 \"archive\""),
              std::string::npos)
        << listing;
    const auto described = host::describeCatalogDisk(catalog, scan, "disk31s1").value();
    EXPECT_EQ(described.at(key::volumeName), PropValue("archive"));
    EXPECT_EQ(described.at(key::mediaContent), PropValue("Linux Filesystem"));
    // It has no node of its own to mount.
    const auto mount = host::planDiskOperation(host::DiskVerb::mount, *match, {});
    ASSERT_TRUE(mount.answer.has_value());
    EXPECT_EQ(mount.answer->exitCode, 1);
    EXPECT_TRUE(mount.steps.empty());
}

}  // namespace

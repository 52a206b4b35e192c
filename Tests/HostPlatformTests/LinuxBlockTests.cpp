/*
 * Runs the Linux block-device code on fake trees and literal text, so results don't depend on the
 * machine's own disks. In the disk tests sample::buildLaptop fills a FakeLinuxTree in a temporary
 * folder, addDisk and setSlaves stack further devices on it, and host::scanSysBlock reads the
 * finished tree through a LinuxRoot. The resulting scan is then queried directly or combined with
 * parsed mount lines to find the disks beneath a mount. The mount parsing and naming tests need no
 * tree.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/BootDisk.hpp"
#include "HostPlatform/Linux/MountInfo.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Linux/SystemDiskUse.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/TempDir.hpp"

namespace {

TEST(MountInfo, ParsesEscapesOptionalFieldsAndSkipsBrokenLines) {
    // The first line has two optional fields before the lone dash and the third has none, so type
    // and source must be found from the dash, not by a fixed column. The last line ends after its
    // type, with no source, and is dropped like the garbage.
    const auto mounts = host::parseMountInfo(
        "31 22 8:2 / /srv/media\\040library rw,relatime shared:40 master:2 - ext4 /dev/sda2 rw\n"
        "garbage line\n"
        "40 22 0:52 /@home /home ro,relatime - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@home\n"
        "41 22 0:53 / /mnt rw - fuse.sshfs\n");
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(mounts.size(), 2u);
    // The input holds the four characters \040, the kernel's octal escape for a space, which would
    // otherwise split the field.
    EXPECT_EQ(mounts[0].mountPoint, "/srv/media library");
    EXPECT_EQ(mounts[0].fileSystemType, "ext4");
    EXPECT_EQ(mounts[0].source, "/dev/sda2");
    EXPECT_FALSE(mounts[0].isReadOnly());
    EXPECT_EQ(mounts[1].root, "/@home");
    // The options before the dash say ro and those after it say rw: a read-only mount of a
    // writable file system counts as read-only.
    EXPECT_TRUE(mounts[1].isReadOnly());
}

TEST(MountInfo, ContainingMountComparesWholeComponents) {
    const auto mounts = host::parseMountInfo(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 8:2 / /data/src rw - ext4 /dev/sda2 rw\n"
        "3 1 8:3 / /data/src rw - xfs /dev/sda3 rw\n");
    // "/data/src" is a text prefix of "/data/src2/x" but not a folder above it, which leaves the
    // mount at "/". That mount contains every absolute path, so there is a result to dereference.
    EXPECT_EQ(host::findMountContaining(mounts, "/data/src2/x")->source, "/dev/sda1");
    EXPECT_EQ(host::findMountContaining(mounts, "/data/src/x")->source, "/dev/sda3");  // the later mount hides
    // A mount point lies within its own mount, not its parent's.
    EXPECT_EQ(host::findMountContaining(mounts, "/data/src")->source, "/dev/sda3");
}

TEST(BootDisk, FollowsTheRootMountDownToItsDisk) {
    testsupport::TempDir dir("drevon-boot");
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    tree.addDisk({"md127", "9:127", "virtual", 1000, {}});
    // Both members are partitions of sda, so the array still leads to a single boot disk.
    tree.setSlaves("md127", {"sda3", "sda2"});
    const auto scan = host::scanSysBlock(host::LinuxRoot{tree.root()});

    // Major number 0 marks a mount without a block device number of its own. Btrfs still names a
    // device as its source, which can be followed; the overlay and the NFS export name none and
    // give nullopt.
    const struct {
        const char* mountLine;
        std::optional<std::string> disk;
    } cases[] = {
        {"1 0 254:0 / / rw - ext4 /dev/mapper/vg0-root rw", "nvme0n1"},  // LVM over nvme0n1p3
        {"1 0 0:33 /@ / rw - btrfs /dev/sda2 rw,subvol=/@", "sda"},       // anonymous number: by source
        {"1 0 0:34 / / rw - btrfs /dev/mapper/vg0-root rw", "nvme0n1"},
        {"1 0 9:127 / / rw - ext4 /dev/md127 rw", "sda"},                 // md member partitions
        {"1 0 179:1 / / rw - ext4 /dev/mmcblk0p1 rw", "mmcblk0"},
        {"1 0 0:40 / / rw - overlay overlay rw,lowerdir=/l", std::nullopt},
        {"1 0 0:41 / / rw - nfs 10.0.0.2:/export rw", std::nullopt},
    };
    for (const auto& [line, disk] : cases) {
        EXPECT_EQ(host::findBootDisk(scan, host::parseMountInfo(line)), disk) << line;
    }
}

// An encrypted volume on an md mirror of sda3 and the SD card rests on both disks; a plain partition on its own.
TEST(MountedDisks, AMappedVolumeRestsOnEveryDiskBeneathIt) {
    testsupport::TempDir dir("drevon-mounted");
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    tree.addDisk({"md127", "9:127", "virtual", 1000, {}});
    tree.setSlaves("md127", {"sda3", "mmcblk0p1"});
    tree.addDisk({"dm-1", "254:1", "virtual", 1000, {{"dm/name", "luks-mirror\n"}}});
    // Two layers to walk: dm-1 leads to md127, that to sda3 and mmcblk0p1, and those to the disks
    // sda and mmcblk0.
    tree.setSlaves("dm-1", {"md127"});
    tree.addDisk({"dm-2", "254:2", "virtual", 1000, {{"dm/name", "vg1-data\n"}}});
    tree.setSlaves("dm-2", {"sda2", "sda1"});  // one disk reached twice
    const auto scan = host::scanSysBlock(host::LinuxRoot{tree.root()});

    // Expected names are in alphabetical order to match the sorted result. The tmpfs mount rests
    // on no disk and gives an empty list, not an error.
    const struct {
        const char* mountLine;
        std::vector<std::string> disks;
    } cases[] = {
        {"1 0 254:1 / /mnt rw - ext4 /dev/mapper/luks-mirror rw", {"mmcblk0", "sda"}},
        {"1 0 0:50 / /mnt rw - btrfs /dev/mapper/luks-mirror rw", {"mmcblk0", "sda"}},
        {"1 0 9:127 / /mnt rw - ext4 /dev/md127 rw", {"mmcblk0", "sda"}},
        {"1 0 254:2 / /mnt rw - xfs /dev/mapper/vg1-data rw", {"sda"}},
        {"1 0 8:2 / /mnt rw - ext4 /dev/sda2 rw", {"sda"}},
        {"1 0 0:45 / /mnt rw - tmpfs tmpfs rw", {}},
    };
    for (const auto& [line, expected] : cases) {
        std::vector<std::string> disks;
        // front() needs a line that parses, as each case line does. The parsed mounts are a
        // temporary, while scan outlives the loop that uses the returned pointers.
        for (const auto* disk : host::disksOfMount(scan, host::parseMountInfo(line).front())) {
            disks.push_back(disk->kernelName);
        }
        std::sort(disks.begin(), disks.end());  // in the kernel's listing order of the slaves
        EXPECT_EQ(disks, expected) << line;
    }
}

// What unmounting a disk's volumes would not free: swap on one of its partitions, or a partition (or the
// disk itself) under a device-mapper or md device.
TEST(SystemDiskUse, SwapAndVolumeMembersBelowTheFileSystems) {
    testsupport::TempDir dir("drevon-disk-use");
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);  // the root volume dm-0 lies on nvme0n1p3
    tree.addDisk(sample::extraSataDisk("sdb", "8:16"), {{"sdb1", "8:17", 1, 1 << 20, 1 << 30}});
    tree.addDisk({"md127", "9:127", "virtual", 1000, {}});
    // Here the array lies on sdb1 alone, which leaves sda with swap as its only use.
    tree.setSlaves("md127", {"sdb1"});
    // Only the sda1 row names a partition of a disk tested below. The heading must not be taken
    // for a device, and columns are separated by runs of spaces and tabs of varying length.
    testsupport::writeFile(tree.root() / "proc/swaps",
                           "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
                           "/dev/sda1                               partition\t16777212\t0\t\t-2\n"
                           "/dev/zram0                              partition\t8388604\t\t1024\t\t100\n"
                           "/srv/media\\040library/swapfile          file\t\t1048572\t\t0\t\t-3\n");
    const host::LinuxRoot root{tree.root()};
    const auto scan = host::scanSysBlock(root);

    // nvme0n1 is a member through its third partition under dm-0, and sdb through sdb1 under
    // md127. The last two disks show that merely being present in the tree is not a use.
    const struct {
        const char* disk;
        bool swap;
        bool member;
    } cases[] = {
        {"nvme0n1", false, true}, {"sda", true, false}, {"sdb", false, true},
        {"mmcblk0", false, false}, {"loop0", false, false},
    };
    for (const auto& [name, swap, member] : cases) {
        const auto use = host::systemUseOfDisk(root, scan, *scan.device(name));
        EXPECT_EQ(use.activeSwap, swap) << name;
        EXPECT_EQ(use.volumeMember, member) << name;
        EXPECT_EQ(use.inUse(), swap || member) << name;
    }
}

TEST(SysBlock, ReadsAttributesAndTransportFromTheDeviceTree) {
    testsupport::TempDir dir("drevon-sysblock");
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    // The transport shows in the device path, here the usb2 step and for vda the virtio1 step. The
    // vendor text ends in a space and a newline, and both must be trimmed.
    tree.addDisk({"sdb", "8:16", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", 1000204886016,
                  {{"device/model", "Portable SSD T7\n"}, {"device/vendor", "Samsung \n"}, {"removable", "0\n"}}});
    tree.addDisk({"vda", "253:0", "pci0000:00/0000:00:04.0/virtio1", 8589934592,
                  {{"device/vendor", "0x1af4\n"}, {"diskseq", "7\n"}}});
    const auto scan = host::scanSysBlock(host::LinuxRoot{tree.root()});

    const auto* nvme = scan.device("nvme0n1");
    // Guards the dereferences of nvme that follow.
    ASSERT_NE(nvme, nullptr);
    EXPECT_EQ(nvme->transport, host::BlockTransport::nvme);
    EXPECT_EQ(nvme->model, "Samsung SSD 980 PRO 500GB");
    EXPECT_EQ(nvme->serial, "S5GYNX0R812345K");
    EXPECT_EQ(nvme->partitions.size(), 3u);
    // The argument is the partition's number, counted from 1, not an index into the three entries.
    EXPECT_EQ(nvme->partition(3)->kernelName, "nvme0n1p3");
    EXPECT_EQ(scan.device("sda")->transport, host::BlockTransport::sata);
    EXPECT_TRUE(scan.device("sda")->rotational);
    EXPECT_EQ(scan.device("sdb")->transport, host::BlockTransport::usb);
    EXPECT_EQ(scan.device("sdb")->vendor, "Samsung");
    // A PCI device's "vendor" is its id, not a maker's name.
    EXPECT_EQ(scan.device("vda")->transport, host::BlockTransport::virtio);
    EXPECT_EQ(scan.device("vda")->vendor, "");
    EXPECT_EQ(scan.device("vda")->diskSequence, 7u);
    // A disk without a diskseq attribute has no sequence at all, as distinct from a sequence of 0.
    EXPECT_EQ(scan.device("sda")->diskSequence, std::nullopt);
    EXPECT_EQ(scan.device("mmcblk0")->model, "SC64G");
    EXPECT_EQ(scan.device("loop0")->backingFile, "/home/ada/Downloads/debian-12.5.0-amd64-netinst.iso");
    EXPECT_EQ(scan.device("dm-0")->mapperName, "vg0-root");
    EXPECT_EQ(scan.wholeDeviceOf("sda2")->kernelName, "sda");
    // The major:minor form is the one in a mount line's third field, and it finds partitions as
    // well as whole disks.
    EXPECT_EQ(scan.kernelNameForNumber("179:1"), "mmcblk0p1");
}

// Files are read whole up to the limit, whatever their size against the pieces the buffer grows by.
TEST(SysfsFile, ReadsTheWholeFileUpToTheLimit) {
    testsupport::TempDir dir("drevon-sysfs-file");
    // The sizes lie on and around multiples of 4096: 4097 is one byte over and 12288 is three
    // times 4096. With size 20000 and limit 5000 the first 5000 bytes come back, not a failure.
    // Size 0 gives an empty string, unlike the nullopt of a missing file.
    const struct {
        std::size_t size;
        std::size_t limit;
    } cases[] = {{0, 4096}, {10, 4096}, {4096, 4096}, {4096, 1 << 20}, {4097, 1 << 20}, {12288, 1 << 20},
                 {20000, 5000}, {20000, 16 << 20}};
    for (const auto& c : cases) {
        std::string text(c.size, '\0');
        // The 26-letter cycle does not divide 4096 evenly, so byte 4096 is 'o' and not 'a'. A
        // block that was repeated, lost or misplaced would therefore show in the comparison.
        for (std::size_t i = 0; i < c.size; ++i) text[i] = static_cast<char>('a' + i % 26);
        testsupport::writeFile(dir / "attribute", text);
        EXPECT_EQ(host::readSmallFile(dir / "attribute", c.limit), text.substr(0, c.limit)) << c.size << " " << c.limit;
    }
    EXPECT_EQ(host::readSmallFile(dir / "missing"), std::nullopt);
    // A directory can be opened for reading but has no content to read, so it gives nullopt too.
    EXPECT_EQ(host::readSmallFile(dir.path()), std::nullopt);
    // A FIFO whose writer sends nothing is no attribute, and the read does not wait for one.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    // On Linux O_RDWR opens a FIFO without a peer, where a non-blocking write-only open would
    // fail. Keeping it open means a reader sees no end of file, so a blocking read would hang.
    const host::FileDescriptor writer(::open((dir / "fifo").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(writer.isOpen());
    EXPECT_EQ(host::readSmallFile(dir / "fifo"), std::nullopt);
}

TEST(DiskNames, PartitionNamesBothWays) {
    // Disks whose names end in a digit put a "p" before the partition number, while in "sdp1" the
    // p belongs to the disk. Number 0 and leading zeros are refused, and a trailing digit alone,
    // as in md127 or mmcblk0boot0, makes no partition.
    const struct {
        const char* name;
        std::optional<std::pair<std::string, int>> split;
    } cases[] = {
        {"sdb3", std::pair{std::string("sdb"), 3}},         {"sdaa12", std::pair{std::string("sdaa"), 12}},
        {"sdp1", std::pair{std::string("sdp"), 1}},         {"nvme0n1p2", std::pair{std::string("nvme0n1"), 2}},
        {"mmcblk0p1", std::pair{std::string("mmcblk0"), 1}}, {"loop0p1", std::pair{std::string("loop0"), 1}},
        {"sdb", std::nullopt},    {"nvme0n1", std::nullopt}, {"mmcblk0", std::nullopt}, {"mmcblk0boot0", std::nullopt},
        {"nvme0n1p0", std::nullopt}, {"sdb03", std::nullopt}, {"dm-1", std::nullopt},    {"md127", std::nullopt},
    };
    for (const auto& [name, split] : cases) {
        EXPECT_EQ(host::splitPartitionKernelName(name), split) << name;
        // Joining the two parts must give back the very name that was split.
        if (split) {
            EXPECT_EQ(host::partitionKernelName(split->first, split->second), name);
        }
    }
}

TEST(DiskNames, AliasForms) {
    // The pattern checks only the shape, so disk04, disk4s0 and disk3s1s1 match it. Parsing is
    // stricter and refuses the leading zero, slice 0 and the second slice.
    const struct {
        const char* text;
        bool pattern;
        std::optional<std::string> alias;
    } cases[] = {
        {"disk0", true, "disk0"},   {"disk12s3", true, "disk12s3"}, {"disk3s1s1", true, std::nullopt},
        {"disk", false, std::nullopt}, {"disk4a", false, std::nullopt}, {"disk4s", false, std::nullopt},
        {"rdisk4", false, std::nullopt}, {"disk04", true, std::nullopt}, {"disk4s0", true, std::nullopt},
        {"disk4 s1", false, std::nullopt},
    };
    for (const auto& [text, pattern, alias] : cases) {
        EXPECT_EQ(host::matchesDiskIdentifierPattern(text), pattern) << text;
        const auto parsed = host::parseDiskAlias(text);
        EXPECT_EQ(parsed ? std::optional(parsed->text()) : std::nullopt, alias) << text;
    }
    // The raw-device "r" goes along with "/dev/", but only before "disk": ram0 keeps its first
    // letter.
    EXPECT_EQ(host::withoutDevicePrefix("/dev/rdisk2s1"), "disk2s1");
    EXPECT_EQ(host::withoutDevicePrefix("/dev/disk2"), "disk2");
    EXPECT_EQ(host::withoutDevicePrefix("/dev/ram0"), "ram0");
    EXPECT_EQ(host::withoutDevicePrefix("/dev/sdb"), "sdb");
    EXPECT_EQ(host::withoutDevicePrefix("disk2"), "disk2");
}

}  // namespace

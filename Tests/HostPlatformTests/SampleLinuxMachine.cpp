/*
 * Builds two fake Linux machines from sysfs-style disk entries and mount tables, then runs the
 * host layer's own scanning code over them. LaptopCatalog goes from the fake tree through one scan
 * to an alias table and a disk catalog, with recorded lsblk output and fixed volume sizes so that
 * results repeat. SequencedMachine starts with one disk, gains loop images as a test goes on and
 * is scanned anew at each look, with the same alias store path per user.
 */
#include "SampleLinuxMachine.hpp"

#include <map>
#include <stdexcept>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"

namespace sample {

using testsupport::FakeDisk;
using testsupport::FakePartition;

// Being 64-bit, it makes the products below 64-bit too: 2048 * MiB would already overflow an int,
// and sda3 starts at 2064385 * MiB.
constexpr std::uint64_t MiB = 1024 * 1024;

// Lines for disks carry the device numbers given in buildLaptop, such as 8:2 for sda2, so change
// both together. Spaces in mount points stay escaped as \040, as the kernel writes them.
const char* const kLaptopMountInfo =
    "22 1 254:0 / / rw,relatime shared:1 - ext4 /dev/mapper/vg0-root rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "24 22 259:2 / /boot rw,relatime shared:30 - ext4 /dev/nvme0n1p2 rw\n"
    "25 24 259:1 / /boot/efi rw,relatime shared:31 - vfat /dev/nvme0n1p1 "
    "rw,fmask=0077,dmask=0077,codepage=437,iocharset=ascii,shortname=mixed,utf8,errors=remount-ro\n"
    "31 22 8:2 / /srv/media\\040library rw,relatime shared:40 - ext4 /dev/sda2 rw\n"
    "32 22 179:1 / /media/ada/SDCARD rw,nosuid,nodev,relatime shared:41 - vfat /dev/mmcblk0p1 "
    "rw,fmask=0022,dmask=0022,codepage=437,iocharset=ascii,shortname=mixed,showexec,utf8,flush,errors=remount-ro\n"
    "33 22 7:0 / /media/ada/d-i\\040amd64 ro,nosuid,nodev,relatime shared:42 - iso9660 /dev/loop0 "
    "ro,nojoliet,check=relaxed,map=off,blocksize=2048,iocharset=utf8\n"
    "34 22 0:45 / /run/user/1000 rw,nosuid,nodev,relatime shared:50 - tmpfs tmpfs rw,size=1632420k,mode=700,uid=1000\n";

void buildLaptop(testsupport::FakeLinuxTree& tree) {
    // Partitions abut: 1 + 512 = 513 and 513 + 1024 = 1537 MiB. Taking off 1538 rather than 1537
    // leaves the disk's last MiB free, as for sda3 below.
    tree.addDisk({"nvme0n1", "259:0", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0", 500107862016,
                  {{"device/model", "Samsung SSD 980 PRO 500GB               \n"},
                   {"device/serial", "S5GYNX0R812345K     \n"},
                   {"device/firmware_rev", "5B2QGXA7\n"},
                   {"wwid", "eui.002538b811b2c3d4\n"},
                   {"queue/rotational", "0\n"},
                   {"removable", "0\n"}}},
                 {{"nvme0n1p1", "259:1", 1, 1 * MiB, 512 * MiB},
                  {"nvme0n1p2", "259:2", 2, 513 * MiB, 1024 * MiB},
                  {"nvme0n1p3", "259:3", 3, 1537 * MiB, 500107862016 - 1538 * MiB}});
    tree.addDisk({"dm-0", "254:0", "virtual", 498493030400, {{"dm/name", "vg0-root\n"}}});
    tree.setSlaves("dm-0", {"nvme0n1p3"});
    tree.addDisk({"sda", "8:0", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0", 4000787030016,
                  {{"device/vendor", "ATA     \n"},
                   {"device/model", "WDC WD40EFRX-68N\n"},
                   {"device/rev", "0A82\n"},
                   {"device/wwid", "t10.ATA     WDC WD40EFRX-68N32N0                    WD-WCC7K4PK1234\n"},
                   {"queue/rotational", "1\n"},
                   {"removable", "0\n"}}},
                 {{"sda1", "8:1", 1, 1 * MiB, 16 * 1024 * MiB},
                  {"sda2", "8:2", 2, 16385 * MiB, 2000 * 1024 * MiB},
                  {"sda3", "8:3", 3, 2064385 * MiB, 4000787030016 - 2064386 * MiB}});
    tree.addDisk({"mmcblk0", "179:0", "platform/soc/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa", 63864569856,
                  {{"device/name", "SC64G\n"}, {"device/serial", "0x1a2b3c4d\n"}, {"removable", "0\n"}}},
                 {{"mmcblk0p1", "179:1", 1, 4 * MiB, 63864569856 - 4 * MiB}});
    tree.addDisk({"loop0", "7:0", "virtual", 659554304,
                  {{"loop/backing_file", "/home/ada/Downloads/debian-12.5.0-amd64-netinst.iso\n"}, {"ro", "1\n"}}});
    tree.addDisk({"loop1", "7:1", "virtual", 0, {}});
    tree.addDisk({"zram0", "252:0", "virtual", 8589934592, {{"queue/rotational", "0\n"}}});
    tree.setMountInfo(kLaptopMountInfo);
}

// The name ends the wwid, so disks with different names get different identities. The model is cut
// to the 16 characters of a SCSI inquiry, while the wwid spells it out.
FakeDisk extraSataDisk(const std::string& name, const std::string& deviceNumber) {
    return {name, deviceNumber, "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0", 1000204886016,
            {{"device/vendor", "ATA     \n"},
             {"device/model", "Samsung SSD 870 \n"},
             {"device/wwid", "t10.ATA     Samsung SSD 870 EVO 1TB                     S6PUNX0T" + name + "\n"},
             {"queue/rotational", "0\n"}}};
}

const std::filesystem::path kLinuxFixtures = std::filesystem::path(buildpaths::fixturesDir) / "linux";

LaptopCatalog::LaptopCatalog() {
    // The tree must be filled before the scan; one scan then serves both the aliases and the
    // catalog, so they start from the same disks.
    buildLaptop(tree);
    const host::LinuxRoot root{tree.root()};
    const auto scan = host::scanSysBlock(root);
    aliases = host::LinuxDiskAliases(root, dir / "runtime/aliases.json").tableFor(scan, host::readMountInfo(root));
    // Keys are mount points with \040 already decoded to a space. "/" has no entry, so a lookup of
    // it yields nullopt.
    const std::map<std::string, host::FileSystemSpace> spaces = {
        {"/boot/efi", {535805952, 529014784, false}},
        {"/boot", {1020702720, 808329216, false}},
        {"/srv/media library", {2113784078336, 1327012794368, false}},
        {"/media/ada/SDCARD", {63847792640, 41205981184, false}},
        {"/media/ada/d-i amd64", {659554304, 0, true}},
    };
    catalog = host::buildLinuxDiskCatalog(
        scan, aliases, host::parseLsblk(testsupport::readFile(kLinuxFixtures / "laptop-lsblk.json")),
        host::parseMountInfo(kLaptopMountInfo), [spaces](const std::string& mountPoint) -> std::optional<host::FileSystemSpace> {
            const auto it = spaces.find(mountPoint);
            if (it == spaces.end()) return std::nullopt;
            return it->second;
        });
}

host::CatalogMatch LaptopCatalog::find(const std::string& target) const {
    const auto match = catalog.find(target, aliases);
    if (!match) throw std::runtime_error("the laptop has no " + target);
    return *match;
}

SequencedMachine::SequencedMachine() {
    tree.addDisk({"vda", "253:0", "pci0000:00/0000:00:04.0/virtio1", 8589934592, {{"diskseq", "1\n"}}},
                 {{"vda1", "253:1", 1, 1 << 20, 8588886016}});
    tree.setMountInfo("1 0 253:1 / / rw - ext4 /dev/vda1 rw\n");
}

// The digits after "loop" become the minor number: loop3 with sequence 5 gives disk 7:3 and
// partition loop3p1 at 259:5. A later image on loop3 is 7:3 again, so the sequence tells them
// apart even for the same file. Two attached images must not share a sequence, or their partitions
// share a device number.
void SequencedMachine::attachImage(const std::string& loop, const std::string& file, int sequence) {
    tree.addDisk({loop, "7:" + loop.substr(4), "virtual", 1 << 20,
                  {{"loop/backing_file", file + "\n"}, {"diskseq", std::to_string(sequence) + "\n"}}},
                 {{loop + "p1", "259:" + std::to_string(sequence), 1, 1 << 10, 1 << 19}});
}

std::filesystem::path SequencedMachine::store(const std::string& user) const {
    return dir / ("runtime-" + user) / "aliases.json";
}

host::LinuxDiskAliases SequencedMachine::aliases(const std::string& user) const {
    return host::LinuxDiskAliases(host::LinuxRoot{tree.root()}, store(user));
}

// The table is made and completed by the same alias object. The this-> is needed because the new
// local hides the method of that name even in its own initialiser.
host::DiskAliasTable SequencedMachine::look(std::chrono::system_clock::time_point now) const {
    const host::LinuxRoot root{tree.root()};
    auto aliases = this->aliases("root");
    return aliases.withGoneDisks(aliases.tableFor(host::scanSysBlock(root), host::readMountInfo(root), now));
}

}  // namespace sample

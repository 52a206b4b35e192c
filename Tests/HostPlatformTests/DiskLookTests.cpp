#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"
#include "HostPlatform/Devices/DeviceControl.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/Linux/CommandProbeWait.hpp"
#include "HostPlatform/Linux/DiskLook.hpp"
#include "HostPlatform/Registry/IORegistryLinux.hpp"
#include "HostPlatform/Smart/AtaSmartClient.hpp"
#include "HostPlatform/Smart/NvmeSmartClient.hpp"
#include "HostPlatform/Volumes/VolumeInfoLinux.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/FormattedImage.hpp"
#include "Support/FileOpens.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

namespace fs = std::filesystem;

class NoDeviceAnswers : public host::DeviceControl {
public:
    int control(int, unsigned long, void*) override {
        errno = EPERM;
        return -1;
    }
};

struct WatchedLaptop {
    testsupport::TempDir dir{"drevon-look"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    host::LinuxRoot root{tree.root()};
    fs::path store = dir / "runtime/drevon/aliases.json";

    // The alias map is kept from a first look, as on a machine where the disks were listed before.
    WatchedLaptop() {
        sample::buildLaptop(tree);
        host::LinuxDiskAliases(root, store).table();
    }

    fs::path blockFolder() const { return tree.root() / "sys/block"; }
    fs::path mountTable() const { return tree.root() / "proc/self/mountinfo"; }

    testsupport::FileOpens counter() const {
        return testsupport::FileOpens({blockFolder(), mountTable().parent_path(), store.parent_path()});
    }
};

// What `drevon status` asks of the disks, each from a place of its own: the alias table of a typed name, the
// descriptions of the listing, the registry for every reader of it, the volume of a path, a device to open.
void askAsAStatusDoes(WatchedLaptop& laptop) {
    const auto& root = laptop.root;
    host::LinuxDiskAliases aliases(root, laptop.store);
    EXPECT_TRUE(aliases.table().disk("disk0"));
    const auto session = host::makeLinuxDiskArbitration(root, laptop.store);
    EXPECT_TRUE(session->copyDescription("disk0"));
    EXPECT_TRUE(session->copyDescription("disk0s1"));
    NoDeviceAnswers devices;
    const auto ata = host::makeLinuxAtaSmartClient(root, devices, laptop.dir / "own-errors.json");
    const auto nvme = host::makeLinuxNvmeSmartClient(root, devices);
    host::SmartVerdictCache verdicts;
    const host::OwnCommandErrorLedger ownErrors(root, laptop.dir / "own-errors.json");
    for (int reader = 0; reader < 3; ++reader) {
        const auto registry = host::readLinuxIORegistry({root, *ata, *nvme, verdicts, ownErrors}, laptop.store);
        EXPECT_TRUE(registry.matchingBSDName("disk0"));
    }
    host::LinuxVolumeInfo volumes(root, [](const std::string&) {
        return host::FileSystemSpace{1 << 30, 1 << 29, false};
    });
    EXPECT_TRUE(volumes.volumeOf("/"));
    EXPECT_TRUE(aliases.resolveDevicePath("/dev/rdisk0s1"));
    EXPECT_TRUE(aliases.table().disk("disk0"));
}

// A command holds one look: the block devices are listed once, the mount table and the alias map read once,
// however many places ask. A program that holds none (the studio) reads the machine anew at each question.
TEST(DiskLookTests, ACommandReadsTheDiskCatalogOnce) {
    WatchedLaptop laptop;
    auto opens = laptop.counter();
    {
        const host::HeldDiskLook look(laptop.root, laptop.store);
        askAsAStatusDoes(laptop);
    }
    auto counted = opens.take();
    EXPECT_EQ(counted[laptop.blockFolder()], 1);
    EXPECT_EQ(counted[laptop.mountTable()], 1);
    EXPECT_EQ(counted[laptop.store], 1);

    askAsAStatusDoes(laptop);
    counted = opens.take();
    EXPECT_GE(counted[laptop.blockFolder()], 5);
    EXPECT_GE(counted[laptop.mountTable()], 5);
}

// A device path is resolved from the alias map and the one disk it names (the smartctl stand-in, authopen),
// without listing every disk; a disk that is no longer the one the map recorded is looked up afresh.
TEST(DiskLookTests, ADevicePathIsResolvedWithoutAListing) {
    WatchedLaptop laptop;
    host::LinuxDiskAliases aliases(laptop.root, laptop.store);
    const auto sda = aliases.table().aliasOf("sda").value();
    auto opens = laptop.counter();

    const auto resolved = aliases.resolveDevicePath("/dev/r" + sda + "s2");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, laptop.tree.root() / "dev/sda2");
    EXPECT_EQ(opens.take()[laptop.blockFolder()], 0);

    // Another disk in sda's place: the map's record no longer holds, and the listing gives it its own alias.
    laptop.tree.removeDisk("sda");
    laptop.tree.addDisk(sample::extraSataDisk("sda", "8:0"), {{"sda1", "8:1", 1, 1 << 20, 1 << 30}});
    EXPECT_FALSE(aliases.resolveDevicePath("/dev/" + sda));
    EXPECT_EQ(opens.take()[laptop.blockFolder()], 1);
    const auto swapped = aliases.table().aliasOf("sda").value();
    EXPECT_NE(swapped, sda);
    EXPECT_EQ(aliases.resolveDevicePath("/dev/" + swapped + "s1")->path, laptop.tree.root() / "dev/sda1");
}

// What the command a program is part of told it to show (through the environment, as `drevon` tells the programs
// it starts).
enum class Told { nothing, drivesAlone, theImage, anotherDisk };

// What a command's look reads of a disk image attached beside the laptop's disks (its folder, its queue and its
// loop folders, relative to its folder), asking as `drevon status` does and listing the disks as its disk list
// does, with the image's alias looked up in the table, the listing, the descriptions and the registry.
struct ImageReadsOfACommand {
    std::set<std::string> reads;
    bool named = false;
    bool listed = false;
    bool described = false;
    bool registered = false;
};

// `listedBefore`: the image was listed before the command (so the alias map records it), not attached since.
ImageReadsOfACommand imageReadsOfACommand(Told told, bool listedBefore = true) {
    WatchedLaptop laptop;
    laptop.tree.addDisk({"loop7", "7:7", "virtual", 32 << 20,
                         {{"loop/backing_file", "/srv/images/bench.img\n"},
                          {"diskseq", "41\n"},
                          {"stat", "12 0 96 4 0 0 0 0 0 8 4 0 0 0 0 0 0\n"},
                          {"ro", "1\n"},
                          {"queue/rotational", "0\n"},
                          {"queue/discard_max_bytes", "4096\n"}}});
    testsupport::formattedImage(laptop.tree.root() / "dev/loop7", "/usr/sbin/mkfs.ext4", {"-q", "-F"}, 8);
    const testsupport::ScopedEnv cleared(std::string(host::kProbeWaitVariable), std::nullopt);
    // Unlisted, it is named by the alias a listing will give it: its attach's sequence number. Listed, what it holds
    // is kept too, and stays kept.
    auto imageAlias = std::string("disk41");
    if (listedBefore) {
        host::BlockDeviceScan scan;
        host::DiskAliasTable aliases;
        const auto catalog = host::currentDiskCatalog(laptop.root, laptop.store, scan, aliases);
        imageAlias = aliases.aliasOf("loop7").value();
    }
    const auto image = fs::canonical(laptop.blockFolder() / "loop7");
    testsupport::FileOpens opens({image, image / "queue", image / "loop"});

    ImageReadsOfACommand result;
    {
        // Held from the command's start, and told before its first question.
        const host::HeldDiskLook look(laptop.root, laptop.store);
        if (told == Told::drivesAlone) host::waitForDrivesOnly();
        if (told == Told::theImage) host::waitForOneDisk(imageAlias + "s1");
        if (told == Told::anotherDisk) host::waitForOneDisk("disk0");
        askAsAStatusDoes(laptop);
        const auto alias = host::LinuxDiskAliases(laptop.root, laptop.store).table().aliasOf("loop7");
        result.named = alias == imageAlias;
        host::BlockDeviceScan scan;
        host::DiskAliasTable aliases;
        const auto catalog = host::currentDiskCatalog(laptop.root, laptop.store, scan, aliases);
        result.listed = std::any_of(catalog.disks.begin(), catalog.disks.end(),
                                    [](const auto& disk) { return disk.kernelName == "loop7"; });
        result.described = alias && host::makeLinuxDiskArbitration(laptop.root, laptop.store)->copyDescription(*alias);
        NoDeviceAnswers devices;
        const auto ata = host::makeLinuxAtaSmartClient(laptop.root, devices, laptop.dir / "own-errors.json");
        const auto nvme = host::makeLinuxNvmeSmartClient(laptop.root, devices);
        host::SmartVerdictCache verdicts;
        const host::OwnCommandErrorLedger ownErrors(laptop.root, laptop.dir / "own-errors.json");
        const auto registry =
            host::readLinuxIORegistry({laptop.root, *ata, *nvme, verdicts, ownErrors}, laptop.store);
        result.registered = alias && registry.matchingBSDName(*alias).has_value();
    }
    for (const auto& [path, count] : opens.take()) result.reads.insert(path.lexically_relative(image).string());
    return result;
}

// A command that shows drives alone reads of a disk image only what names it: its number, its file and its attach.
// It keeps its alias, and nothing of it is listed, described or registered (no statistics, no size, no queue). A
// command about another disk reads nothing of it, listed before or attached since. A command that shows images, or
// that is about this one (named by one of its partitions), reads and shows the image, also when the alias map does
// not record it yet.
TEST(DiskLookTests, ACommandReadsOfAnImageOnlyWhatItShows) {
    const std::set<std::string> names{"dev", "diskseq", "loop/backing_file"};
    const struct {
        Told told;
        bool listedBefore;
        bool named;
    } hidden[] = {{Told::drivesAlone, true, true}, {Told::anotherDisk, true, false}, {Told::anotherDisk, false, false}};
    for (const auto& c : hidden) {
        SCOPED_TRACE(static_cast<int>(c.told) * 10 + c.listedBefore);
        const auto reads = imageReadsOfACommand(c.told, c.listedBefore);
        EXPECT_EQ(reads.reads, c.named ? names : std::set<std::string>{});
        EXPECT_EQ(reads.named, c.named);
        EXPECT_FALSE(reads.listed);
        EXPECT_FALSE(reads.described);
        EXPECT_FALSE(reads.registered);
    }
    const struct {
        Told told;
        bool listedBefore;
    } shown[] = {{Told::nothing, true}, {Told::theImage, true}, {Told::theImage, false}};
    for (const auto& c : shown) {
        SCOPED_TRACE(static_cast<int>(c.told) * 10 + c.listedBefore);
        const auto reads = imageReadsOfACommand(c.told, c.listedBefore);
        EXPECT_TRUE(reads.reads.contains("stat"));
        EXPECT_TRUE(reads.reads.contains("size"));
        EXPECT_TRUE(reads.reads.contains("queue/discard_max_bytes"));
        EXPECT_TRUE(reads.named);
        EXPECT_TRUE(reads.listed);
        EXPECT_TRUE(reads.described);
        EXPECT_TRUE(reads.registered);
    }
}

// A told wait is marked with a sealed anonymous file the telling program made and its children inherit. A mark this
// program made itself is taken; one naming what another account made (the same kind of file, handed to root's program
// through an exec of a program of root's), a file of root's that anyone may hold open, a descriptor not held, or
// nothing at all narrows nothing. At its start a program takes a mark only when its parent holds that very file too.
TEST(CommandProbeWaits, OnlyAMarkThisProgramOrItsParentMadeIsTaken) {
    const auto far = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() * 2);
    const auto markOf = [](int fd) {
        struct stat status {};
        EXPECT_EQ(::fstat(fd, &status), 0);
        return fmt::format("{}:{}:{}", fd, status.st_dev, status.st_ino);
    };
    const auto lookAlike = [](bool sealed) {
        const int fd = ::memfd_create("drevon-probe-wait", MFD_ALLOW_SEALING);
        if (sealed) ::fcntl(fd, F_ADD_SEALS, F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE);
        return fd;
    };
    const testsupport::ScopedEnv cleared(std::string(host::kProbeWaitVariable), std::nullopt);
    host::waitForDrivesOnly();
    const std::string own = std::getenv(std::string(host::kProbeWaitVariable).c_str());
    EXPECT_TRUE(host::commandProbeWait({}).drivesOnly) << own;

    const int othersFile = lookAlike(true);
    ASSERT_EQ(::fchown(othersFile, 65534, 65534), ::geteuid() == 0 ? 0 : -1);
    const int unsealed = lookAlike(false);
    const int rootsFile = ::open("/etc/hostname", O_RDONLY);
    const struct {
        std::string told;
        bool taken;
    } cases[] = {
        {own, true},
        {"drives " + far + " " + markOf(othersFile), ::geteuid() != 0},
        {"drives " + far + " " + markOf(unsealed), false},
        {"drives " + far + " " + markOf(rootsFile), false},
        {"drives " + far + " " + own.substr(own.rfind(' ') + 1) + "0", false},
        {"drives " + far + " 999:" + own.substr(own.find(':', own.rfind(' ')) + 1), false},  // not held
        {"drives " + far, false},
        {"drives", false},
    };
    for (const auto& c : cases) {
        const testsupport::ScopedEnv told(std::string(host::kProbeWaitVariable), c.told);
        EXPECT_EQ(host::commandProbeWait({}).drivesOnly, c.taken) << c.told;
    }
    for (const int fd : {othersFile, unsealed, rootsFile}) ::close(fd);

    // This test's parent holds none of this program's files: even its own mark is not taken as a parent's.
    const testsupport::ScopedEnv kept(std::string(host::kProbeWaitVariable), own);
    host::takeProbeWaitFromParent();
    EXPECT_EQ(std::getenv(std::string(host::kProbeWaitVariable).c_str()), nullptr);
}

}  // namespace

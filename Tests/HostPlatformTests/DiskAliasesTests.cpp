#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <optional>

#include "HostPlatform/Disks/DeviceOpen.hpp"
#include "HostPlatform/Disks/DiskAliasesFixture.hpp"
#include "HostPlatform/Disks/NotADriveDevices.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/KernelLog/KernelAttachDates.hpp"
#include "HostPlatform/KernelLog/KernelRingBuffer.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "HostPlatform/Disks/DiskAliasStore.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/NameSwapper.hpp"
#include "Support/OwnedFolder.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::FakeLinuxTree;
using testsupport::TempDir;
using namespace std::chrono_literals;

struct Laptop {
    TempDir dir{"drevon-aliases"};
    FakeLinuxTree tree{dir / "root"};
    std::filesystem::path store = dir / "runtime/drevon/aliases.json";

    Laptop() { sample::buildLaptop(tree); }
    host::LinuxDiskAliases aliases() const { return host::LinuxDiskAliases(host::LinuxRoot{tree.root()}, store); }
};

std::vector<std::pair<std::string, std::string>> aliasPairs(const host::DiskAliasTable& table) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& disk : table.disks) {
        out.emplace_back(disk.alias, disk.kernelName);
        for (const auto& part : disk.partitions) out.emplace_back(part.alias, part.kernelName);
    }
    return out;
}

TEST(DiskAliases, BootDiskUnderDeviceMapperIsDiskZeroAndOthersFollowInNameOrder) {
    Laptop laptop;
    const auto table = laptop.aliases().table();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"disk0", "nvme0n1"}, {"disk0s1", "nvme0n1p1"}, {"disk0s2", "nvme0n1p2"}, {"disk0s3", "nvme0n1p3"},
        {"disk1", "sda"},     {"disk1s1", "sda1"},      {"disk1s2", "sda2"},      {"disk1s3", "sda3"},
        {"disk2", "loop0"},   {"disk3", "mmcblk0"},     {"disk3s1", "mmcblk0p1"},
    };
    EXPECT_EQ(aliasPairs(table), expected);  // dm-0, zram0 and the unattached loop1 have no alias
}

TEST(DiskAliases, LookupsInBothDirections) {
    Laptop laptop;
    const auto table = laptop.aliases().table();
    const std::pair<const char*, std::optional<std::string>> forward[] = {
        {"sda", "disk1"},      {"/dev/sda", "disk1"},     {"/dev/sda2", "disk1s2"}, {"nvme0n1p3", "disk0s3"},
        {"mmcblk0p1", "disk3s1"},
        {"dm-0", std::nullopt}, {"sdq", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& [name, alias] : forward) EXPECT_EQ(table.aliasOf(name), alias) << name;

    const std::pair<const char*, std::optional<std::string>> backward[] = {
        {"disk1", "sda"},          {"/dev/disk1s2", "sda2"}, {"/dev/rdisk1s2", "sda2"}, {"/dev/rdisk0", "nvme0n1"},
        {"disk2", "loop0"},        {"disk1s4", std::nullopt}, {"disk9", std::nullopt}, {"disk1s2s1", std::nullopt},
        {"/dev/sda", std::nullopt},
    };
    for (const auto& [alias, kernelName] : backward) {
        const auto node = table.nodeOf(alias);
        EXPECT_EQ(node ? std::optional(node->kernelName) : std::nullopt, kernelName) << alias;
    }
    EXPECT_EQ(table.nodeOf("disk1s2")->deviceNumber, "8:2");
    EXPECT_EQ(table.canonicalIdentifier("/dev/sda3"), "disk1s3");
    EXPECT_EQ(table.canonicalIdentifier("/dev/rdisk1"), "/dev/rdisk1");
    EXPECT_EQ(table.canonicalIdentifier("/Volumes/Data"), "/Volumes/Data");
}

TEST(DiskAliases, StayPutWhileDisksComeAndGo) {
    Laptop laptop;
    laptop.aliases().table();

    // A disk that appears later takes the next number; nobody else moves, also in another program.
    laptop.tree.addDisk(sample::extraSataDisk("sdb", "8:16"));
    auto table = laptop.aliases().table();
    EXPECT_EQ(table.aliasOf("sdb"), "disk4");
    EXPECT_EQ(table.aliasOf("sda"), "disk1");
    EXPECT_EQ(table.aliasOf("mmcblk0"), "disk3");

    // A removed disk keeps its alias, so its removal and its old partitions can still be named.
    laptop.tree.removeDisk("sda");
    table = laptop.aliases().table();
    ASSERT_NE(table.disk("disk1"), nullptr);
    EXPECT_FALSE(table.disk("disk1")->present);
    EXPECT_EQ(table.aliasOf("/dev/sda1"), "disk1s1");
    EXPECT_FALSE(table.nodeOf("/dev/rdisk1").has_value());

    // A different disk in the freed slot is a new disk; the name now leads to it.
    laptop.tree.addDisk(sample::extraSataDisk("sda", "8:0"));
    table = laptop.aliases().table();
    EXPECT_EQ(table.aliasOf("sda"), "disk5");
    EXPECT_EQ(table.nodeOf("disk5")->kernelName, "sda");
    EXPECT_FALSE(table.disk("disk1")->present);
}

using sample::SequencedMachine;

TEST(DiskAliases, NumberedByTheKernelsDiskSequenceSoEveryUserAgrees) {
    SequencedMachine machine;
    machine.attachImage("loop4", "/home/ada/a.img", 9);
    EXPECT_EQ(machine.aliases("root").table().aliasOf("loop4"), "disk9");

    // Another user who first looks after a second image came sees the same numbers, whatever the order.
    machine.attachImage("loop2", "/home/ada/b.img", 12);
    for (const char* user : {"root", "ada"}) {
        const auto table = machine.aliases(user).table();
        EXPECT_EQ(table.aliasOf("vda"), "disk0") << user;
        EXPECT_EQ(table.aliasOf("vda1"), "disk0s1") << user;
        EXPECT_EQ(table.aliasOf("loop4"), "disk9") << user;
        EXPECT_EQ(table.aliasOf("/dev/loop2p1"), "disk12s1") << user;
    }

    // The same image attached anew is a new disk with a new number; the old alias names nothing present.
    machine.tree.removeDisk("loop4");
    machine.attachImage("loop4", "/home/ada/a.img", 14);
    const auto table = machine.aliases("root").table();
    EXPECT_EQ(table.aliasOf("loop4"), "disk14");
    EXPECT_FALSE(table.disk("disk9")->present);
    EXPECT_FALSE(table.nodeOf("disk9").has_value());
}

TEST(DiskAliases, RememberWhenAKernelNameChangedHands) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    SequencedMachine machine;
    machine.attachImage("loop21", "/home/ada/a.img", 10);
    machine.look(t0);
    machine.tree.removeDisk("loop21");
    machine.look(t0 + 60s);
    machine.attachImage("loop21", "/home/ada/b.img", 11);
    machine.look(t0 + 120s);

    // What was seen when is kept in the shared file, so a later look still knows.
    const auto table = machine.look(t0 + 180s);
    EXPECT_EQ(table.disk("disk10")->removed, t0 + 60s);
    EXPECT_EQ(table.disk("disk11")->appeared, t0 + 120s);
    EXPECT_EQ(table.disk("disk11")->removed, std::nullopt);
    const std::tuple<const char*, system_clock::time_point, const char*> cases[] = {
        {"loop21", t0 - 3600s, "disk10"},  // before the first look: the first disk that had the name
        {"loop21", t0 + 59s, "disk10"},    {"loop21p1", t0 + 30s, "disk10s1"},
        {"loop21", t0 + 60s, "disk11"},    {"loop21p1", t0 + 150s, "disk11s1"},
    };
    for (const auto& [name, time, alias] : cases) EXPECT_EQ(table.aliasAt(name, time), alias) << name;
    EXPECT_EQ(table.aliasOf("loop21"), "disk11");  // now: the present disk
}

// The line of `output` that holds `part`; empty when none does.
std::string lineWith(const std::string& output, std::string_view part) {
    const auto at = output.find(part);
    if (at == std::string::npos) return {};
    const auto start = output.rfind('\n', at) + 1;
    return output.substr(start, output.find('\n', at) - start);
}

// The kernel's lines of an image attached to `name` that failed, and of another attached to the name `again`
// later that failed too, on its first partition as well.
std::vector<host::KernelLogEntry> reattachLines(const std::string& name, std::chrono::system_clock::time_point t0,
                                                std::chrono::seconds again) {
    return {
        {t0 - 10s, 6, name + ": detected capacity change from 0 to 2048"},
        {t0 + 5s, 3, "I/O error, dev " + name + ", sector 8 op 0x0:(READ)"},
        {t0 + again, 6, name + ": detected capacity change from 0 to 4096"},
        {t0 + again + 5s, 3, "I/O error, dev " + name + ", sector 4088 op 0x0:(READ)"},
        {t0 + again + 6s, 3, "Buffer I/O error on dev " + name + "p1, logical block 0, async page read"},
    };
}

// Nobody looks between the swap and the failure: the kernel's own attach line dates the change of hands,
// so the new disk's messages go to its alias and not to the one the name had at the last look.
TEST(DiskAliases, KernelDatesAChangeOfHandsNobodyLookedAt) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 90);
    machine.look(t0);
    machine.tree.removeDisk("loop1");
    machine.attachImage("loop1", "/home/ada/b.img", 92);
    // The log tool's own look, and the map (with the history beside it) a program that looked hands it.
    const auto looked = machine.look(t0 + 600s);
    testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), machine.store().string());
    const auto handedOver =
        host::handedOverAliasTable(host::LinuxRoot{machine.tree.root()}, std::nullopt, machine.store());
    ASSERT_TRUE(handedOver.has_value());
    for (const auto& table : {looked, *handedOver}) {
        const auto request = host::parseLogShowArguments({"show", "--last", "1h"});
        ASSERT_TRUE(request);
        const auto output = host::showKernelLog(reattachLines("loop1", t0, 60s), t0 - 20s, *request, table);
        EXPECT_NE(lineWith(output, "to 2048").find("loop1 (disk90): detected"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "sector 8 ").find("dev loop1 (disk90),"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "to 4096").find("loop1 (disk92): detected"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "sector 4088").find("dev loop1 (disk92),"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "logical block 0").find("dev loop1p1 (disk92s1),"), std::string::npos) << output;
        EXPECT_EQ(host::attachLinesNeededSince(table, t0 + 3000s), t0);  // far enough back to find the attach line
    }
}

// A disk attached, failing and detached before any program looked holds the name for a while nobody saw: its
// lines belong to no disk of the table and keep the kernel's name, whether a seen disk had the name before or not.
TEST(DiskAliases, ADiskNobodySawKeepsItsLinesUnderTheKernelName) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    const auto request = host::parseLogShowArguments({"show", "--last", "1h"});
    ASSERT_TRUE(request);
    for (const bool seenBefore : {false, true}) {
        SequencedMachine machine;
        if (seenBefore) {
            machine.attachImage("loop3", "/home/ada/a.img", 40);
            machine.look(t0 - 100s);
            machine.tree.removeDisk("loop3");
        }
        machine.attachImage("loop3", "/home/ada/c.img", 44);  // after the unseen one came and went
        const auto table = machine.look(t0 + 600s);
        const std::vector<host::KernelLogEntry> kernel = {
            {t0 - 120s, 6, "loop3: detected capacity change from 0 to 1024"},
            {t0 - 90s, 3, "I/O error, dev loop3, sector 1 op 0x0:(READ)"},
            {t0 - 10s, 6, "loop3: detected capacity change from 0 to 2048"},
            {t0 + 5s, 3, "I/O error, dev loop3, sector 8 op 0x0:(READ)"},
            {t0 + 6s, 3, "Buffer I/O error on dev loop3p1, logical block 0, async page read"},
            {t0 + 60s, 6, "loop3: detected capacity change from 0 to 4096"},
            {t0 + 70s, 3, "I/O error, dev loop3, sector 4088 op 0x0:(READ)"},
        };
        const auto output = host::showKernelLog(kernel, t0 - 3600s, *request, table);
        const auto firstLine = lineWith(output, "sector 1 ");
        EXPECT_NE(firstLine.find(seenBefore ? "dev loop3 (disk40)," : "dev loop3,"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "sector 8 ").find("dev loop3,"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "logical block 0").find("dev loop3p1,"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "sector 4088").find("dev loop3 (disk44),"), std::string::npos) << output;
    }
}

// List A, detach, attach B, one failing read, look at the log: all within a second. The arrivals are kept to the
// millisecond and the kernel's lines are dated from its own clock, so B's lines are B's, even where the log tools
// would have dated them most of a second early.
TEST(DiskAliases, ASwapWithinOneSecondIsDatedToTheMillisecond) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    SequencedMachine machine;
    machine.attachImage("loop5", "/home/ada/a.img", 50);
    machine.look(t0 + 200ms);
    machine.tree.removeDisk("loop5");
    machine.attachImage("loop5", "/home/ada/b.img", 51);
    const auto table = machine.look(t0 + 900ms);
    EXPECT_EQ(table.disk("disk50")->appeared, t0 + 200ms);

    // The kernel's clock started 1000 s before t0; its lines carry its own stamps.
    std::vector<host::KernelLogEntry> kernel;
    for (const char* record : {"6,1,999000000,-;loop5: detected capacity change from 0 to 2048",
                               "6,2,1000450000,-;loop5: detected capacity change from 0 to 4096",
                               "3,3,1000600000,-;I/O error, dev loop5, sector 8 op 0x0:(READ)"}) {
        kernel.push_back(host::parseKernelRecord(record, t0 - 1000s).value());
    }
    EXPECT_EQ(kernel[2].time, t0 + 600ms);
    const auto request = host::parseLogShowArguments({"show", "--last", "1h"});
    ASSERT_TRUE(request);
    const auto output = host::showKernelLog(kernel, t0 - 3600s, *request, table);
    EXPECT_NE(lineWith(output, "to 2048").find("(disk50): detected"), std::string::npos) << output;
    EXPECT_NE(lineWith(output, "to 4096").find("(disk51): detected"), std::string::npos) << output;
    EXPECT_NE(lineWith(output, "sector 8").find("(disk51),"), std::string::npos) << output;
}

// The backing file of an attached image renamed (mv a.img b.img), or its path lost with a FUSE mount that
// died: the attach is the same, so the disk keeps its alias and its kernel lines, and no phantom takes them.
TEST(DiskAliases, AnImageWhoseFileMovesStaysTheSameDisk) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    const auto request = host::parseLogShowArguments({"show", "--last", "1h"});
    ASSERT_TRUE(request);
    for (const std::string moved : {"/home/ada/b.img", "/home/ada/fuse/a.img (deleted)"}) {
        SequencedMachine machine;
        machine.attachImage("loop6", "/home/ada/a.img", 60);
        machine.look(t0);
        testsupport::writeFile(machine.tree.root() / "sys/block/loop6/loop/backing_file", moved + "\n");
        const auto table = machine.look(t0 + 60s);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"disk0", "vda"}, {"disk0s1", "vda1"}, {"disk60", "loop6"}, {"disk60s1", "loop6p1"}};
        EXPECT_EQ(aliasPairs(table), expected) << moved;
        EXPECT_EQ(table.disk("disk60")->appeared, t0) << moved;

        const std::vector<host::KernelLogEntry> kernel = {
            {t0 - 10s, 6, "loop6: detected capacity change from 0 to 2048"},
            {t0 + 70s, 3, "Buffer I/O error on dev loop6, logical block 0, async page read"},
        };
        const auto output = host::showKernelLog(kernel, t0 - 3600s, *request, table);
        EXPECT_NE(lineWith(output, "logical block 0").find("(disk60),"), std::string::npos) << output;
    }
}

// The last disk seen with a name left; another was attached to the name, failed and left before any program
// looked. Its lines keep the kernel's name, whether a listing saw the first one gone before that or not.
TEST(DiskAliases, ADiskAttachedAfterTheLastSeenHolderKeepsTheKernelName) {
    using std::chrono::system_clock;
    const system_clock::time_point t0{std::chrono::hours(480000)};
    const auto request = host::parseLogShowArguments({"show", "--last", "1h"});
    ASSERT_TRUE(request);
    for (const bool removalSeen : {true, false}) {
        SequencedMachine machine;
        machine.attachImage("loop7", "/home/ada/a.img", 70);
        machine.look(t0);
        machine.tree.removeDisk("loop7");
        if (removalSeen) machine.look(t0 + 60s);
        const auto table = machine.look(t0 + 600s);
        const auto output = host::showKernelLog(reattachLines("loop7", t0, 100s), t0 - 3600s, *request, table);
        EXPECT_NE(lineWith(output, "sector 8 ").find("(disk70),"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "to 4096").find("loop7: detected"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "sector 4088").find("dev loop7,"), std::string::npos) << output;
        EXPECT_NE(lineWith(output, "logical block 0").find("dev loop7p1,"), std::string::npos) << output;
        // The log is read back far enough to find that attach, and the name still reports the seen disk's removal.
        EXPECT_EQ(host::attachLinesNeededSince(table, t0 + 3000s), t0);
        EXPECT_EQ(table.aliasOf("loop7"), "disk70");
    }
}

TEST(DiskAliases, NewBootSessionStartsAfresh) {
    Laptop laptop;
    laptop.tree.addDisk(sample::extraSataDisk("sdb", "8:16"));
    laptop.aliases().table();
    laptop.tree.removeDisk("sda");
    laptop.tree.setBootId("0d3c1f7e-9a55-4c26-8d43-7e2b9f6a1002");
    const auto table = laptop.aliases().table();
    EXPECT_EQ(table.disk("disk1")->kernelName, "sdb");
    EXPECT_EQ(table.aliasOf("sda"), std::nullopt);
}

TEST(DiskAliases, UnreadableMapIsMovedAsideAndRebuilt) {
    Laptop laptop;
    std::filesystem::create_directories(laptop.store.parent_path());
    std::filesystem::permissions(laptop.store.parent_path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    testsupport::writeFile(laptop.store, "{\"bootSession\": 3");
    EXPECT_EQ(laptop.aliases().table().aliasOf("sda"), "disk1");
    int asideCount = 0;
    for (const auto& entry : std::filesystem::directory_iterator(laptop.store.parent_path())) {
        asideCount += entry.path().filename().string().starts_with("aliases.json.corrupt-") ? 1 : 0;
    }
    EXPECT_EQ(asideCount, 1);
    EXPECT_NO_THROW(host::decodeJson<host::DiskAliasMap>(testsupport::readFile(laptop.store)));
}

// A program that listed the disks hands its alias map to the tools it starts; a tool takes it only when it is the
// caller's own regular file, reached without a link, in a folder nobody else may write to. A link at the last name
// or on the way, a FIFO (refused without waiting on it), a file or folder others may write to, or another user's
// file is not taken, and the tool lists the disks itself.
TEST(DiskAliases, AHandedOverMapIsTakenOnlyWhenItIsTheCallersOwnFile) {
    Laptop laptop;
    laptop.tree.addDisk(sample::extraSataDisk("sdb", "8:16"));
    const auto listed = laptop.aliases().table().aliasOf("sdb");
    ASSERT_TRUE(listed.has_value());
    const auto handedOver = [&](const std::filesystem::path& file) {
        testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), file.string());
        return host::handedOverAliasTable(host::LinuxRoot{laptop.tree.root()}, std::nullopt, file);
    };
    const auto own = handedOver(laptop.store);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->aliasOf("sdb"), listed);

    const auto link = laptop.dir / "link.json";
    std::filesystem::create_symlink(laptop.store, link);
    const auto linkedFolder = laptop.dir / "linked";
    std::filesystem::create_directory_symlink(laptop.store.parent_path(), linkedFolder);
    const auto fifo = laptop.dir / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto writable = laptop.dir / "writable.json";
    std::filesystem::copy_file(laptop.store, writable);
    ASSERT_EQ(::chmod(writable.c_str(), 0666), 0);
    const auto shared = laptop.dir / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    std::filesystem::copy_file(laptop.store, shared / "aliases.json");
    std::vector<std::filesystem::path> refused{link, linkedFolder / "aliases.json", fifo, writable,
                                               shared / "aliases.json"};
    if (::geteuid() == 0) {
        const auto theirs = laptop.dir / "theirs.json";
        std::filesystem::copy_file(laptop.store, theirs);
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        refused.push_back(theirs);
    }
    for (const auto& file : refused) EXPECT_FALSE(handedOver(file).has_value()) << file;
}

// A map is taken only from the caller's own place, and only while what it says of each disk is so: any other file,
// however well guarded, or a record that names a disk as it is not (another device, another attach, an alias its
// attach is not given, a disk gone that is here), and the tool lists the disks itself.
TEST(DiskAliases, AHandedOverMapIsTakenOnlyFromTheCallersPlaceAndAsTheDisksStand) {
    using std::chrono::system_clock;
    sample::SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 30);
    machine.attachImage("loop2", "/home/ada/b.img", 31);
    const host::LinuxRoot root{machine.tree.root()};
    // The map of the runtime folder the caller and the program it starts share, as a look of the caller kept it.
    const TempDir runtime("drevon-own-runtime");
    const testsupport::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().string());
    const auto own = std::filesystem::canonical(runtime.path()) / "drevon/aliases.json";
    ASSERT_EQ(host::DiskAliasStore::defaultFile(), runtime.path() / "drevon/aliases.json");
    const system_clock::time_point looked{std::chrono::hours(480000)};
    host::LinuxDiskAliases(root, host::DiskAliasStore::defaultFile())
        .tableFor(host::scanSysBlock(root), host::readMountInfo(root), looked);
    const auto genuine = host::DiskAliasStore(own).read();
    ASSERT_TRUE(genuine.has_value());
    const auto handedOver = [&](const std::filesystem::path& named) {
        testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), named.string());
        return host::handedOverAliasTable(root);
    };
    ASSERT_TRUE(handedOver(own).has_value());
    EXPECT_EQ(handedOver(own)->aliasOf("loop2"), "disk31");
    const auto elsewhere = own.parent_path() / "elsewhere.json";
    std::filesystem::copy_file(own, elsewhere);
    EXPECT_FALSE(handedOver(elsewhere).has_value());

    const auto recordOf = [](host::DiskAliasMap& map, const std::string& kernelName) -> host::DiskAliasRecord& {
        const auto named = [&](const auto& record) { return record.kernelName == kernelName; };
        return *std::find_if(map.disks.begin(), map.disks.end(), named);
    };
    using Change = std::function<void(host::DiskAliasMap&)>;
    const std::vector<std::pair<const char*, Change>> forged = {
        {"another alias", [&](auto& map) { recordOf(map, "loop2").number = 777; }},
        {"another device", [&](auto& map) { recordOf(map, "loop2").deviceNumber = "7:9"; }},
        {"another attach", [&](auto& map) { recordOf(map, "loop2").diskSequence = 777; }},
        {"a disk not here", [&](auto& map) { recordOf(map, "loop2").kernelName = "loop9"; }},
        {"a name no disk has", [&](auto& map) { recordOf(map, "loop2").kernelName = "../loop2"; }},
        {"a present disk gone",
         [&](auto& map) { recordOf(map, "loop2").removed = system_clock::time_point{std::chrono::hours(480001)}; }},
    };
    for (const auto& [what, change] : forged) {
        auto map = *genuine;
        change(map);
        testsupport::writeFile(own, host::encodeJson(map));
        EXPECT_FALSE(handedOver(own).has_value()) << what;
    }
}

// Another user's folder `home`, where `map` is in turn a link to a folder of root's (`genuine`, which holds root's own
// map) and a folder of the user's holding the forged map `forged`: the user flips the two for as long as this lives.
class FlippedMapFolder {
public:
    static constexpr uid_t kOtherUser = 65534;

    FlippedMapFolder(const std::filesystem::path& home, const std::filesystem::path& genuine,
                     const host::DiskAliasMap& forged)
        : home_(home) {
        testsupport::makeFolder(home, kOtherUser, 0755);
        testsupport::makeFolder(home / "forged", kOtherUser, 0755);
        testsupport::writeFile(home / "forged/aliases.json", host::encodeJson(forged));
        EXPECT_EQ(::chown((home / "forged/aliases.json").c_str(), kOtherUser, kOtherUser), 0);
        std::filesystem::create_directory_symlink(genuine, home / "map");
        EXPECT_EQ(::lchown((home / "map").c_str(), kOtherUser, kOtherUser), 0);
        swapper_.emplace(home / "map", home / "forged", kOtherUser);
    }

    // The name root is handed.
    std::filesystem::path handedOver() const { return home_ / "map/aliases.json"; }

private:
    std::filesystem::path home_;
    std::optional<testsupport::NameSwapper> swapper_;
};

// Root with an ordinary user's environment (su without a login) is handed the name of a map in that user's folder,
// where the user flips a folder of theirs holding a forged map with a link to root's own: the look and the read
// are one, on a descriptor, so root never takes the forged names, whatever the moment of the flip.
TEST(DiskAliases, AMapBehindALinkAnotherUserFlipsIsNeverTaken) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    Laptop laptop;
    laptop.tree.addDisk(sample::extraSataDisk("sdb", "8:16"));
    const auto listed = laptop.aliases().table().aliasOf("sdb");
    ASSERT_TRUE(listed.has_value());
    auto forgedMap = host::DiskAliasStore(laptop.store).read();
    ASSERT_TRUE(forgedMap.has_value());
    for (auto& record : forgedMap->disks) record.number += 500;

    testsupport::makeFolder(laptop.dir.path(), 0, 0755);
    const FlippedMapFolder flipped(laptop.dir / "home", laptop.store.parent_path(), *forgedMap);
    testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), flipped.handedOver().string());
    for (int run = 0; run < 20000; ++run) {
        const auto taken = host::handedOverAliasTable(host::LinuxRoot{laptop.tree.root()}, std::nullopt, laptop.store);
        if (taken) {
            ASSERT_EQ(taken->aliasOf("sdb"), listed) << "run " << run << " took the forged map";
        }
    }
}

// The same race against the log program itself and the kernel-errors command that runs it, run by root on this
// machine: a loop device attached here has kernel lines in the window, which a forged map would name disk777.
// Whatever the moment of the flip, neither prints that name.
TEST(DiskAliases, TheLogProgramNeverTakesAMapBehindALinkAnotherUserFlips) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder needs root";
    TempDir dir("drevon-log-map");
    testsupport::writeFile(dir / "disk.img", std::string(1 << 20, '\0'));
    testsupport::AttachedImage attached(dir / "disk.img");
    if (!attached.attached()) GTEST_SKIP() << attached.failure();
    const auto device = host::readBlockDevice(host::LinuxRoot{}, attached.kernelName());
    ASSERT_TRUE(device.has_value());
    auto session = testsupport::readFile("/proc/sys/kernel/random/boot_id");
    while (!session.empty() && session.back() == '\n') session.pop_back();
    const auto mapNaming = [&](std::int64_t number) {
        const auto identity = host::diskIdentityOf(*device);
        host::DiskAliasRecord record{number, identity.kernelName, identity.deviceNumber, identity.uniqueId,
                                     identity.diskSequence, std::chrono::system_clock::time_point{}, std::nullopt};
        return host::DiskAliasMap{session, {record}};
    };
    const auto genuine = mapNaming(776), forged = mapNaming(777);

    testsupport::makeFolder(dir.path(), 0, 0755);
    testsupport::makeFolder(dir / "root", 0, 0755);
    testsupport::writeFile(dir / "root/aliases.json", host::encodeJson(genuine));
    const FlippedMapFolder flipped(dir / "home", dir / "root", forged);
    testsupport::ProgramOptions options;
    options.environment[std::string(host::kAliasMapVariable)] = flipped.handedOver().string();
    const auto raced = [&](const std::string& program, const std::vector<std::string>& arguments, int runs) {
        for (int run = 0; run < runs; ++run) {
            const auto shown = testsupport::runBundleProgram(program, arguments, options);
            EXPECT_EQ(shown.exitCode, 0) << program << ": " << shown.standardError;
            EXPECT_EQ(shown.standardOutput.find("disk777"), std::string::npos) << program << " took the forged map";
        }
    };
    // The kernel-errors command runs the log program with the map it was handed.
    const auto runs = [&] {
        raced("Resources/bin/log", {"show", "--last", "1h", "--style", "compact"}, 4);
        raced("MacOS/drevon", {"kernel-errors", "--hours", "1"}, 1);
    };
    std::vector<std::future<void>> racing;
    for (int runner = 0; runner < 4; ++runner) racing.push_back(std::async(std::launch::async, runs));
    for (auto& runner : racing) runner.get();
}

TEST(DiskAliases, OnlyTheBootDiskIsDiskZero) {
    using host::DiskIdentity;
    const DiskIdentity sda{"sda", "8:0", "A", {}}, sdb{"sdb", "8:16", "B", {}};
    // Without a known boot disk, numbering starts at 1.
    const std::chrono::system_clock::time_point now{};
    auto map = host::assignDiskAliases({}, {sda, sdb}, std::nullopt, now);
    EXPECT_EQ(map.find(sda)->number, 1);
    EXPECT_EQ(map.find(sdb)->number, 2);
    // A map that gave 0 to another disk hands it to the boot disk and moves the holder to a free number.
    map = host::assignDiskAliases({"", {{0, "sda", "8:0", "A", {}, {}, {}}}}, {sda, sdb}, sdb, now);
    EXPECT_EQ(map.find(sdb)->number, 0);
    EXPECT_EQ(map.find(sda)->number, 1);
}

// A recorded drive goes by its alias; a recorded disk image by the loop device a real host attaches it to.
TEST(DiskAliases, SimulatedMachineUsesRecordedIdentifiersAndImages) {
    TempDir machine("drevon-machine");
    for (const char* id : {"disk0", "disk0s1", "disk0s2", "disk4s1", "disk3s1s1", "disk5", "disk6s2"}) {
        testsupport::writeFile(machine / ("diskutil/info/" + std::string(id) + ".plist"), "");
    }
    const auto image = std::string("<plist version=\"1.0\"><dict><key>BusProtocol</key><string>Disk Image</string>"
                                   "</dict></plist>");
    for (const char* id : {"disk4", "disk6"}) {
        testsupport::writeFile(machine / ("diskutil/info/" + std::string(id) + ".plist"), image);
    }
    testsupport::writeFile(machine / "images/disk4.img", "image");
    host::FixtureDiskAliases aliases(machine.path());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"disk0", "disk0"}, {"disk0s1", "disk0s1"}, {"disk0s2", "disk0s2"}, {"disk4", "loop0"}, {"disk4s1", "loop0p1"},
        {"disk5", "disk5"}, {"disk6", "loop1"},     {"disk6s2", "loop1p2"}};
    EXPECT_EQ(aliasPairs(aliases.table()), expected);
    EXPECT_EQ(host::notADriveAliases(aliases.table()), (std::set<std::string>{"disk4", "disk6"}));
    EXPECT_EQ(aliases.resolveDevicePath("/dev/rdisk4")->path, machine / "images/disk4.img");
    EXPECT_EQ(aliases.resolveDevicePath("/dev/loop0")->path, machine / "images/disk4.img");
    EXPECT_FALSE(aliases.resolveDevicePath("/dev/rdisk0").has_value());
    EXPECT_EQ(aliases.resolveDevicePath("/tmp/some.img")->path, "/tmp/some.img");
}

TEST(DeviceOpen, OpensTheCurrentNodeReadOnlyAndRefusesEverythingElse) {
    Laptop laptop;
    testsupport::writeFile(laptop.tree.root() / "dev/sda2", "second partition of sda");
    auto aliases = laptop.aliases();

    const int fd = host::openDeviceReadOnly(aliases, "/dev/rdisk1s2");
    ASSERT_GE(fd, 0);
    char buffer[6] = {};
    EXPECT_EQ(::read(fd, buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "second");
    EXPECT_EQ(::write(fd, "x", 1), -1);
    ::close(fd);

    const auto fifo = laptop.dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(laptop.tree.root() / "dev/sda2", laptop.dir / "link");
    const struct {
        std::string path;
        int flags;
        int error;
    } refused[] = {
        {"/dev/rdisk1s2", O_RDWR, EINVAL},
        {"/dev/disk1s2", O_TRUNC, EINVAL},
        {"/dev/disk7", 0, ENOENT},
        {fifo.string(), O_NONBLOCK, ENOTBLK},
        {(laptop.dir / "link").string(), 0, ELOOP},
    };
    for (const auto& [path, flags, error] : refused) {
        errno = 0;
        EXPECT_EQ(host::openDeviceReadOnly(aliases, path, flags), -1) << path;
        EXPECT_EQ(errno, error) << path;
    }
}

}  // namespace

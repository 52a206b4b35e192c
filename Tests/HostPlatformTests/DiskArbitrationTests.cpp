#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Arbitration/LinuxDiskDescriptions.hpp"
#include "HostPlatform/Arbitration/LinuxDiskEventSource.hpp"
#include "HostPlatform/Arbitration/MountedDrives.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "SampleLinuxMachine.hpp"

namespace {

using host::DiskEvent;
using host::PropValue;
namespace key = host::DiskDescriptionKey;
using namespace std::chrono_literals;

// Collects what a session delivers; tests wait for the delivery thread, never for a timer.
class Recorder {
public:
    host::DiskArbitration::Callback appeared() {
        return [this](const std::string& name) { add({true, name}); };
    }
    host::DiskArbitration::Callback disappeared() {
        return [this](const std::string& name) { add({false, name}); };
    }

    std::vector<DiskEvent> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return events_.size() >= count; });
        return events_;
    }

    std::vector<DiskEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }

    std::function<void(const DiskEvent&)> onEvent;

private:
    void add(DiskEvent event) {
        if (onEvent) onEvent(event);
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DiskEvent> events_;
};

constexpr const char* recordedMachine = R"({
  "descriptions": {
    "disk10": {"DAMediaWhole": true, "DAMediaBSDName": "disk10", "DAMediaName": "Untitled"},
    "disk2": {"DAMediaWhole": true, "DAMediaBSDName": "disk2", "DADeviceProtocol": "USB"},
    "disk2s1": {"DAMediaWhole": false, "DAVolumePath": "/Volumes/T7 BACKUP"},
    "disk0": {"DAMediaWhole": true, "DAMediaBSDName": "disk0"}
  },
  "events": [
    {"afterSeconds": 0, "appeared": "disk6", "descriptions": {"disk6": {"DAMediaWhole": true, "DADeviceModel": "Disk Image"}}},
    {"afterSeconds": 0, "disappeared": "disk2"},
    {"afterSeconds": 3600, "appeared": "disk7"}
  ]})";

TEST(DiskArbitrationFixtureTests, ReplaysPresentDisksThenScriptedEventsAndStopsCleanly) {
    testsupport::TempDir machine;
    testsupport::writeFile(machine / "diskarbitration.json", recordedMachine);
    const auto session = host::makeFixtureDiskArbitration(machine.path());
    EXPECT_EQ(session->copyDescription("disk2s1")->at(key::volumePath), PropValue("/Volumes/T7 BACKUP"));
    EXPECT_FALSE(session->copyDescription("disk6"));

    Recorder recorder;
    std::optional<host::DiskDescription> seenOnArrival;
    recorder.onEvent = [&](const DiskEvent& event) {
        if (event.bsdName == "disk6") seenOnArrival = session->copyDescription("disk6");
    };
    session->schedule(recorder.appeared(), recorder.disappeared());
    session->schedule(recorder.appeared(), recorder.disappeared());  // already scheduled: no second run
    const std::vector<DiskEvent> expected = {
        {true, "disk0"}, {true, "disk2"}, {true, "disk10"}, {true, "disk6"}, {false, "disk2"}};
    EXPECT_EQ(recorder.waitFor(5), expected);
    ASSERT_TRUE(seenOnArrival);
    EXPECT_EQ(seenOnArrival->at(key::deviceModel), PropValue("Disk Image"));
    EXPECT_FALSE(session->copyDescription("disk2s1"));  // removed with its disk

    const auto before = std::chrono::steady_clock::now();
    session->unschedule();  // the hour-long wait for disk7 ends at once
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
    EXPECT_EQ(recorder.events(), expected);
    session->unschedule();

    // A new run starts again from the recorded machine.
    Recorder again;
    session->schedule(again.appeared(), again.disappeared());
    EXPECT_EQ(again.waitFor(5), expected);
    EXPECT_TRUE(session->copyDescription("disk6"));
}

TEST(DiskArbitrationFixtureTests, UnscheduleFromACallbackEndsDelivery) {
    testsupport::TempDir machine;
    testsupport::writeFile(machine / "diskarbitration.json", recordedMachine);
    auto session = host::makeFixtureDiskArbitration(machine.path());
    Recorder recorder;
    recorder.onEvent = [&](const DiskEvent& event) {
        if (event.bsdName == "disk2") session->unschedule();
    };
    session->schedule(recorder.appeared(), recorder.disappeared());
    recorder.waitFor(2);
    session.reset();  // destroying the session after the thread let go of it
    EXPECT_EQ(recorder.events(), (std::vector<DiskEvent>{{true, "disk0"}, {true, "disk2"}}));
}

TEST(DiskArbitrationFixtureTests, MalformedRecordingsAreRefused) {
    testsupport::TempDir machine;
    for (const char* text : {R"({"events": [{"afterSeconds": 1}]})",
                             R"({"events": [{"afterSeconds": -1, "appeared": "disk1"}]})",
                             R"({"events": [{"afterSeconds": 1, "appeared": "disk1", "disappeared": "disk1"}]})",
                             R"({"descriptions": {"disk1": 3}})",
                             R"({"events": [{"afterSeconds": 1, "appeared": "disk1", "descriptions": []}]})"}) {
        testsupport::writeFile(machine / "diskarbitration.json", text);
        EXPECT_THROW(host::makeFixtureDiskArbitration(machine.path()), host::JsonDecodeError) << text;
    }
    std::filesystem::remove(machine / "diskarbitration.json");
    EXPECT_FALSE(host::makeFixtureDiskArbitration(machine.path())->copyDescription("disk0"));
}

struct DescribedLaptop {
    testsupport::TempDir dir{"drevon-da"};
    testsupport::FakeLinuxTree tree{dir / "root"};
    host::BlockDeviceScan scan;
    host::DiskAliasTable aliases;
    host::LinuxDiskCatalog catalog;

    DescribedLaptop() {
        sample::buildLaptop(tree);
        testsupport::writeFile(dir / "root/run/udev/data/b8:0", "E:ID_PART_TABLE_TYPE=gpt\n");
        testsupport::writeFile(dir / "root/run/udev/data/b8:2",
                               "E:ID_FS_TYPE=ext4\nE:ID_FS_VERSION=1.0\nE:ID_FS_LABEL=media\n"
                               "E:ID_FS_UUID=3f0c9a2e-5d1b-4c8e-9a77-0e2f8d6b1c44\n"
                               "E:ID_PART_ENTRY_TYPE=0fc63daf-8483-4772-8e79-3d69d8477de4\n"
                               "E:ID_PART_ENTRY_NAME=library\n");
        catalog = host::currentDiskCatalog(host::LinuxRoot{tree.root()}, dir / "aliases.json", scan, aliases);
    }

    host::DiskDescription describe(const std::string& kernelName) const {
        return host::describeCatalogDisk(catalog, scan, aliases.aliasOf(kernelName).value()).value();
    }
};

TEST(LinuxDiskDescriptionsTests, WholeDisksPartitionsAndImages) {
    DescribedLaptop laptop;
    const auto sda = laptop.describe("sda");
    EXPECT_EQ(sda.at(key::mediaWhole), PropValue(true));
    EXPECT_EQ(sda.at(key::mediaBSDName), PropValue(*laptop.aliases.aliasOf("sda")));
    EXPECT_EQ(sda.at(key::deviceProtocol), PropValue("SATA"));
    EXPECT_EQ(sda.at(key::deviceModel), PropValue("WDC WD40EFRX-68N"));
    EXPECT_EQ(sda.at(key::mediaName), PropValue("WDC WD40EFRX-68N (sda)"));
    EXPECT_EQ(sda.at(key::mediaContent), PropValue("GUID_partition_scheme"));
    EXPECT_EQ(sda.at(key::deviceInternal), PropValue(true));
    EXPECT_EQ(sda.at(key::mediaSize), PropValue(std::int64_t{4000787030016}));
    EXPECT_FALSE(sda.contains(key::deviceVendor));  // "ATA" names the bus, not the maker
    EXPECT_FALSE(sda.contains(key::volumePath));

    const auto library = laptop.describe("sda2");
    EXPECT_EQ(library.at(key::mediaWhole), PropValue(false));
    EXPECT_EQ(library.at(key::volumePath), PropValue("/srv/media library"));
    EXPECT_EQ(library.at(key::volumeKind), PropValue("ext4"));
    EXPECT_EQ(library.at(key::volumeName), PropValue("media"));
    EXPECT_EQ(library.at(key::volumeUUID), PropValue("3F0C9A2E-5D1B-4C8E-9A77-0E2F8D6B1C44"));
    EXPECT_EQ(library.at(key::volumeNetwork), PropValue(false));
    EXPECT_EQ(library.at(key::mediaName), PropValue("library"));
    EXPECT_EQ(library.at(key::deviceProtocol), PropValue("SATA"));  // device keys come from the disk

    const auto image = laptop.describe("loop0");
    EXPECT_EQ(image.at(key::deviceModel), PropValue("Disk Image"));
    EXPECT_EQ(image.at(key::deviceProtocol), PropValue("Virtual Interface"));
    EXPECT_EQ(image.at(key::volumePath), PropValue("/media/ada/d-i amd64"));  // kind from the mount table
    EXPECT_EQ(image.at(key::mediaWritable), PropValue(false));
    EXPECT_EQ(image.at(key::deviceInternal), PropValue(false));

    for (const char* name : {"sda", "disk99", "disk0s9", "/dev/disk0", ""}) {
        EXPECT_FALSE(host::describeCatalogDisk(laptop.catalog, laptop.scan, name)) << name;
    }
}

// Change notifications handed in by the test instead of udev: each names its device and may first change the tree,
// as the kernel does before it tells. Once all are told the feed ends, so a missing event fails instead of waiting.
class ManualFeed : public host::BlockChangeFeed {
public:
    void signal(std::string device = {}, std::function<void()> change = {}) {
        std::lock_guard lock(mutex_);
        pending_.push_back({std::move(device), std::move(change)});
    }
    std::optional<std::string> waitForChange(std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        if (stop.stop_requested() || pending_.empty()) return std::nullopt;
        auto [device, change] = std::move(pending_.front());
        pending_.pop_front();
        if (change) change();
        return device;
    }

private:
    std::mutex mutex_;
    std::deque<std::pair<std::string, std::function<void()>>> pending_;
};

TEST(LinuxDiskEventSourceTests, ReportsDisksThatCameAndWentBetweenChanges) {
    testsupport::TempDir dir;
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    auto feed = std::make_unique<ManualFeed>();
    auto& changes = *feed;
    host::LinuxDiskEventSource source(host::LinuxRoot{tree.root()}, dir / "aliases.json", std::move(feed));

    EXPECT_EQ(source.presentWholeDisks(), (std::vector<std::string>{"disk0", "disk1", "disk2", "disk3"}));

    // A change that adds nothing (a partition table rewritten) is not an event; the next one is.
    changes.signal();
    tree.addDisk(sample::extraSataDisk("sdc", "8:32"));
    changes.signal();
    std::stop_source stop;
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{true, "disk4"}));

    tree.removeDisk("sda");
    tree.removeDisk("sdc");
    changes.signal();
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{false, "disk1"}));
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{false, "disk4"}));

    stop.request_stop();
    EXPECT_FALSE(source.nextEvent(stop.get_token()));
}

// Others attach and detach images all day: each change of a loop device reads that device alone, an image's arrival
// is no event, and its removal is one only when it had an alias (at the start, or from a listing meanwhile). A drive
// slipped in unannounced shows that nothing else was read: it is found at the first change of another disk.
TEST(LinuxDiskEventSourceTests, AnImageChangeReadsItsOwnLoopDeviceAlone) {
    sample::SequencedMachine machine;
    auto& tree = machine.tree;
    const auto detach = [&](const std::string& loop) {
        tree.removeDisk(loop);
        tree.addDisk({loop, "7:" + loop.substr(4), "virtual", 0, {}});
    };
    machine.attachImage("loop0", "/srv/images/start.img", 5);
    const auto startImage = machine.aliases("root").table().aliasOf("loop0").value();
    auto feed = std::make_unique<ManualFeed>();
    auto& changes = *feed;
    host::LinuxDiskEventSource source(host::LinuxRoot{tree.root()}, machine.store(), std::move(feed));
    ASSERT_EQ(source.presentWholeDisks().size(), 2u);
    tree.addDisk(sample::extraSataDisk("sdc", "8:32"));

    for (int round = 0; round < 20; ++round) {
        const auto file = "/home/other/" + std::to_string(round) + ".img";
        changes.signal("loop1", [&, file, round] { machine.attachImage("loop1", file, 10 + round); });
        changes.signal("loop1");  // its partitions read again
        changes.signal("loop1", [&] { detach("loop1"); });
    }
    changes.signal("loop1", [&] { machine.attachImage("loop1", "/home/other/kept.img", 50); });
    changes.signal("loop1", [&] { machine.attachImage("loop1", "/home/other/swapped.img", 51); });
    changes.signal("loop0", [&] { detach("loop0"); });
    std::string listed;
    changes.signal("loop2", [&] { machine.attachImage("loop2", "/home/other/listed.img", 60); });
    changes.signal("loop2", [&] {
        listed = machine.aliases("root").table().aliasOf("loop2").value();
        detach("loop2");
    });
    changes.signal("sdc");

    std::stop_source stop;
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{false, startImage}));
    const auto listedGone = source.nextEvent(stop.get_token());  // `listed` is known once it is read
    EXPECT_EQ(listedGone, (DiskEvent{false, listed}));
    const auto next = source.nextEvent(stop.get_token());
    const auto table = machine.aliases("root").table();
    EXPECT_EQ(next, (DiskEvent{true, table.aliasOf("sdc").value()}));
    // The full look names the image on loop1 too: its arrival comes with the drive's, and its removal follows.
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{true, table.aliasOf("loop1").value()}));
    changes.signal("loop1", [&] { detach("loop1"); });
    EXPECT_EQ(source.nextEvent(stop.get_token()), (DiskEvent{false, table.aliasOf("loop1").value()}));
}

}  // namespace

namespace {

// A discovery pass opens a session and asks about every disk and partition: the machine is read once for the
// pass. A session that is told of changes answers from the machine as it is at each question.
TEST(LinuxDiskArbitrationTests, APassReadsTheMachineOnceAndADeliveringSessionAtEachQuestion) {
    testsupport::TempDir dir;
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    const host::LinuxRoot root{tree.root()};
    const auto aliases = dir / "aliases.json";
    const auto card = host::LinuxDiskAliases(root, aliases).table().aliasOf("mmcblk0").value();
    const auto pass = host::makeLinuxDiskArbitration(root, aliases);
    const auto delivering = host::makeLinuxDiskArbitration(root, aliases);
    Recorder recorder;
    delivering->schedule(recorder.appeared(), recorder.disappeared());
    ASSERT_TRUE(pass->copyDescription(card));
    ASSERT_TRUE(delivering->copyDescription(card));

    tree.removeDisk("mmcblk0");
    EXPECT_TRUE(pass->copyDescription(card)) << "the pass describes the machine it read";
    EXPECT_FALSE(delivering->copyDescription(card));
    EXPECT_FALSE(host::makeLinuxDiskArbitration(root, aliases)->copyDescription(card)) << "a new pass reads again";
    delivering->unschedule();
}

// The session that follows the disks serves the studio, which shows no image: an image is known for one by its name
// alone (what it holds and where it is mounted is not read), a drive is described in full.
TEST(LinuxDiskArbitrationTests, AFollowingSessionKnowsAnImageByItsName) {
    testsupport::TempDir dir;
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    const host::LinuxRoot root{tree.root()};
    const auto aliases = dir / "aliases.json";
    const auto table = host::LinuxDiskAliases(root, aliases).table();
    const auto image = table.aliasOf("loop0").value();
    const auto session = host::makeLinuxDiskArbitration(root, aliases);
    Recorder recorder;
    session->schedule(recorder.appeared(), recorder.disappeared());

    const host::DiskDescription named{{key::mediaBSDName, image},
                                      {key::mediaWhole, true},
                                      {key::deviceModel, "Disk Image"},
                                      {key::mediaName, "Disk Image"}};
    EXPECT_EQ(session->copyDescription(image), named);
    const auto drive = session->copyDescription(table.aliasOf("sda").value());
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->at(key::deviceModel), PropValue("WDC WD40EFRX-68N"));
    EXPECT_EQ(session->copyDescription(table.aliasOf("sda2").value())->at(key::volumePath),
              PropValue("/srv/media library"));
    session->unschedule();
}

// Which mounts are a drive's: those on a disk of its own, through partitions and device-mapper alike; never an
// image's, a memory file system's or a network share's. A device gone before its unmount was read counts.
TEST(MountedDrivesTests, AMountIsADrivesWhenItRestsOnADiskThatIsNoImage) {
    testsupport::TempDir dir;
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    tree.addDisk({"dm-1", "254:1", "virtual", 1 << 20, {{"dm/name", "image-crypt\n"}}});
    tree.setSlaves("dm-1", {"loop0"});
    const host::LinuxRoot root{tree.root()};
    struct Case {
        const char* deviceNumber;
        const char* source;
        bool drive;
        const char* root = "/";
    };
    const Case cases[] = {
        {"8:2", "/dev/sda2", false, "/srv/share"},  // a folder of the drive bound elsewhere
        {"8:2", "/dev/sda2", true},         {"179:1", "/dev/mmcblk0p1", true},
        {"254:0", "/dev/mapper/vg0-root", true},  // on the NVMe disk's partition
        {"7:0", "/dev/loop0", false},       {"254:1", "/dev/mapper/image-crypt", false},
        {"7:1", "/dev/loop1", false},  // the image was detached after its unmount
        {"259:90", "/dev/loop5p1", false},  // and a partition of one, gone with it
        {"252:0", "/dev/zram0", false},     {"0:52", "tmpfs", false},
        {"0:61", "server:/export", false},  {"0:70", "/dev/sdq1", true},
    };
    for (const auto& c : cases) {
        const host::MountEntry mount{.deviceNumber = c.deviceNumber, .root = c.root, .mountPoint = "/mnt/x",
                                     .mountOptions = "rw", .fileSystemType = "ext4", .source = c.source,
                                     .superOptions = "rw"};
        EXPECT_EQ(host::mountRestsOnDrive(root, mount), c.drive) << c.deviceNumber << " " << c.source;
    }
}

TEST(LinuxDiskArbitrationTests, SessionDeliversPresentDisksAndStops) {
    testsupport::TempDir dir;
    testsupport::FakeLinuxTree tree(dir / "root");
    sample::buildLaptop(tree);
    const auto session = host::makeLinuxDiskArbitration(host::LinuxRoot{tree.root()}, dir / "aliases.json");
    Recorder recorder;
    session->schedule(recorder.appeared(), recorder.disappeared());
    EXPECT_EQ(recorder.waitFor(4).size(), 4u);
    session->unschedule();  // the udev wait ends at once
    EXPECT_EQ(session->copyDescription("disk0")->at(key::deviceProtocol), PropValue("PCI-Express"));
}

}  // namespace

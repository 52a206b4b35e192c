#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "HostPlatform/Disks/DiskAliasHistoryForm.hpp"
#include "HostPlatform/Disks/DiskAliasStore.hpp"
#include "HostPlatform/Disks/DiskAliasesLinux.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "SampleLinuxMachine.hpp"
#include "Support/FileOpens.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace std::chrono_literals;
using sample::SequencedMachine;
using TimePoint = std::chrono::system_clock::time_point;

const TimePoint t0{std::chrono::hours(480000)};

std::set<std::int64_t> numbersIn(const std::optional<host::DiskAliasMap>& map) {
    std::set<std::int64_t> numbers;
    if (map) {
        for (const auto& record : map->disks) numbers.insert(record.number);
    }
    return numbers;
}

std::set<std::string> aliasesIn(const host::DiskAliasTable& table, bool present) {
    std::set<std::string> aliases;
    for (const auto& disk : table.disks) {
        if (disk.present == present) aliases.insert(disk.alias);
    }
    return aliases;
}

// Whatever was moved aside in the folder of `file`, a file that could not be decoded.
int movedAside(const std::filesystem::path& file) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        count += entry.path().filename().string().find(".corrupt-") != std::string::npos ? 1 : 0;
    }
    return count;
}

// A listing's look keeps the present disks in the map file and moves those that are gone to the history beside it;
// the history is opened only by a look that finds a disk new or gone, never by one whose disks are all recorded.
TEST(DiskAliasHistory, ALookReadsTheHistoryOnlyWhenADiskCameOrWent) {
    SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 30);
    const host::LinuxRoot root{machine.tree.root()};
    auto aliases = machine.aliases("root");
    const auto list = [&](TimePoint now) {
        return aliases.tableFor(host::scanSysBlock(root), host::readMountInfo(root), now);
    };
    list(t0);
    const auto history = host::DiskAliasStore::historyFileOf(machine.store());
    ASSERT_TRUE(std::filesystem::exists(history));
    testsupport::FileOpens opens({machine.store().parent_path()});
    const auto historyOpened = [&](const std::function<void()>& change, TimePoint now) {
        change();
        list(now);
        return opens.take()[history] > 0;
    };

    const auto nothing = [] {};
    const std::tuple<const char*, std::function<void()>, bool> looks[] = {
        {"all recorded", nothing, false},
        {"a disk new", [&] { machine.attachImage("loop2", "/home/ada/b.img", 31); }, true},
        {"all recorded again", nothing, false},
        {"a disk gone", [&] { machine.tree.removeDisk("loop1"); }, true},
        {"the gone disk in the history", nothing, false},
    };
    auto now = t0;
    for (const auto& [what, change, reads] : looks) EXPECT_EQ(historyOpened(change, now += 60s), reads) << what;

    const host::DiskAliasStore store(machine.store());
    EXPECT_EQ(numbersIn(store.read()), (std::set<std::int64_t>{0, 31}));
    EXPECT_EQ(numbersIn(store.readHistory()), (std::set<std::int64_t>{30}));
    // A listing shows the present disks; the table that names kernel lines has the gone one too.
    const auto listed = list(now);
    EXPECT_EQ(aliasesIn(listed, true), (std::set<std::string>{"disk0", "disk31"}));
    EXPECT_TRUE(aliasesIn(listed, false).empty());
    const auto withGone = aliases.withGoneDisks(listed);
    EXPECT_EQ(aliasesIn(withGone, false), (std::set<std::string>{"disk30"}));
    EXPECT_EQ(withGone.disk("disk30")->removed, t0 + 240s);
    EXPECT_EQ(aliases.table().aliasOf("loop1p1"), "disk30s1");  // a gone disk is still named
}

// A map written when one file held every disk of the session: its gone disks are still known, and the next look
// moves them to the history.
TEST(DiskAliasHistory, AMapHoldingGoneDisksIsTakenOver) {
    SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 30);
    machine.attachImage("loop2", "/home/ada/b.img", 31);
    machine.look(t0);
    machine.tree.removeDisk("loop1");
    machine.look(t0 + 60s);
    const host::DiskAliasStore store(machine.store());
    auto oneFile = *store.read();
    const auto history = store.readHistory();
    oneFile.disks.insert(oneFile.disks.end(), history->disks.begin(), history->disks.end());
    std::sort(oneFile.disks.begin(), oneFile.disks.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
    testsupport::writeFile(machine.store(), host::encodeJson(oneFile));
    std::filesystem::remove(host::DiskAliasStore::historyFileOf(machine.store()));

    const auto table = machine.look(t0 + 120s);
    EXPECT_EQ(aliasesIn(table, false), (std::set<std::string>{"disk30"}));
    EXPECT_EQ(table.disk("disk30")->removed, t0 + 60s);
    EXPECT_EQ(numbersIn(store.read()), (std::set<std::int64_t>{0, 31}));
    EXPECT_EQ(numbersIn(store.readHistory()), (std::set<std::int64_t>{30}));
}

std::int64_t countOf(const host::DiskAliasTable& table, const std::string& alias) {
    return std::count_if(table.disks.begin(), table.disks.end(), [&](const auto& disk) { return disk.alias == alias; });
}

// A look that wrote the history and stopped before it wrote the map leaves a disk in both files: a program handed
// that map does not take it (it says a disk is here that is gone) and looks itself, which takes it as one disk, and
// the next look keeps it in the history alone, gone since the history says.
TEST(DiskAliasHistory, ADiskInBothFilesAfterAStoppedLookIsOneDisk) {
    SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 30);
    machine.look(t0);
    const auto mapBefore = testsupport::readFile(machine.store());
    machine.tree.removeDisk("loop1");
    machine.look(t0 + 60s);
    testsupport::writeFile(machine.store(), mapBefore);  // as the stopped look left it

    testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), machine.store().string());
    EXPECT_FALSE(host::handedOverAliasTable(host::LinuxRoot{machine.tree.root()}, std::nullopt, machine.store()));
    EXPECT_EQ(countOf(machine.aliases("root").table(), "disk30"), 1);

    const auto table = machine.look(t0 + 120s);
    EXPECT_EQ(countOf(table, "disk30"), 1);
    EXPECT_EQ(aliasesIn(table, false), (std::set<std::string>{"disk30"}));
    EXPECT_EQ(table.disk("disk30")->removed, t0 + 60s);
    const host::DiskAliasStore store(machine.store());
    EXPECT_EQ(numbersIn(store.read()), (std::set<std::int64_t>{0}));
    EXPECT_EQ(numbersIn(store.readHistory()), (std::set<std::int64_t>{30}));
    EXPECT_EQ(movedAside(machine.store()), 0);
}

// The history handed over beside a map is taken as the map is: only when it is the caller's own regular file,
// reached without a link, that nobody else may write to. Otherwise the map is not taken either (the tool then looks
// itself), so that another user's records never name a kernel line.
TEST(DiskAliasHistory, AHandedOverHistoryIsTakenOnlyWhenItIsTheCallersOwnFile) {
    SequencedMachine machine;
    machine.attachImage("loop1", "/home/ada/a.img", 30);
    machine.look(t0);
    machine.tree.removeDisk("loop1");
    machine.look(t0 + 60s);
    const auto history = host::DiskAliasStore::historyFileOf(machine.store());
    const auto genuine = machine.dir / "genuine.json";
    std::filesystem::copy_file(history, genuine);
    testsupport::ScopedEnv variable(std::string(host::kAliasMapVariable), machine.store().string());
    const host::LinuxRoot root{machine.tree.root()};
    const auto handedOver = [&] { return host::handedOverAliasTable(root, std::nullopt, machine.store()); };
    ASSERT_TRUE(handedOver().has_value());
    EXPECT_EQ(handedOver()->aliasOf("loop1"), "disk30");

    using Make = std::function<void()>;
    std::vector<std::pair<const char*, Make>> refused = {
        {"a link", [&] { std::filesystem::create_symlink(genuine, history); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(history.c_str(), 0600), 0); }},
        {"writable by others",
         [&] {
             std::filesystem::copy_file(genuine, history);
             ASSERT_EQ(::chmod(history.c_str(), 0666), 0);
         }},
    };
    if (::geteuid() == 0) {
        refused.emplace_back("another user's", [&] {
            std::filesystem::copy_file(genuine, history);
            ASSERT_EQ(::chown(history.c_str(), 65534, 65534), 0);
        });
    }
    for (const auto& [what, make] : refused) {
        std::filesystem::remove(history);
        make();
        EXPECT_FALSE(handedOver().has_value()) << what;
    }
    // None at all: a session where no disk has gone yet.
    std::filesystem::remove(history);
    ASSERT_TRUE(handedOver().has_value());
    EXPECT_EQ(handedOver()->aliasOf("loop1"), std::nullopt);
}

// A record per line, so that a reader of recent kernel lines decodes only the disks gone since its oldest one. Each
// record is judged by its own removal; a backing file whose path spells one is read back as it was.
TEST(DiskAliasHistory, AReaderOfRecentLinesTakesOnlyTheDisksGoneSince) {
    host::DiskAliasMap history{"b1", {}};
    history.disks.push_back({1, "loop1", "7:1", "/home/ada/a.img", 1, t0, t0 + 10s});
    history.disks.push_back({2, "loop2", "7:2", R"(/home/ada/"removed":"2000-01-01T00:00:00.000Z".img)", 2, t0,
                             t0 + 60s});
    history.disks.push_back({3, "loop3", "7:3", "/home/ada/c.img", std::nullopt, t0, t0 + 120s});
    const auto text = host::encodeAliasHistory(history);
    EXPECT_EQ(host::decodeAliasHistory(text), history);
    EXPECT_EQ(numbersIn(host::decodeAliasHistory(text, t0 + 60s)), (std::set<std::int64_t>{2, 3}));
    EXPECT_EQ(numbersIn(host::decodeAliasHistory(text, t0 + 121s)), (std::set<std::int64_t>{}));
    // A history cut short within a line is none.
    EXPECT_THROW(host::decodeAliasHistory(text.substr(0, text.size() - 2)), host::JsonDecodeError);
}

}  // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "Support/BundleProgram.hpp"

namespace {

using drevon::DiskIOProcessInspector;
using drevon::ProcessDiskIOItem;

constexpr std::uint64_t MiB = 1 << 20;

std::vector<std::int32_t> pidsOf(const std::vector<ProcessDiskIOItem>& items) {
    std::vector<std::int32_t> pids;
    for (const auto& item : items) pids.push_back(item.pid);
    return pids;
}

DiskIOProcessInspector onMachine(const std::string& name) {
    const auto machine = testsupport::machineFolder(name);
    return DiskIOProcessInspector([machine] { return host::makeFixtureProcessTable(machine); });
}

TEST(DiskIOProcessInspectorTests, HeaviestWritersOfTheRecordedMacComeFirst) {
    const auto inspector = onMachine("mac-mini-usb-ssd-failing-hdd");
    const auto top = inspector.topDiskWriters(8, MiB);
    EXPECT_EQ(pidsOf(top), (std::vector<std::int32_t>{2210, 1187, 615, 602, 640, 904, 512, 702}));
    EXPECT_EQ(top[0], (ProcessDiskIOItem{2210, "rsync", "/usr/bin/rsync", 64411926528, 64424509440}));
    EXPECT_EQ(top[2].processName, "Plex Transcoder");

    // Without a minimum also the idle processes count; those whose usage may not be read never do.
    const auto all = inspector.topDiskWriters(100, 0);
    EXPECT_EQ(all.size(), 13u);
    EXPECT_EQ(all.back().pid, 3121);
    const auto unnamed = std::find_if(all.begin(), all.end(), [](const auto& item) { return item.pid == 2231; });
    ASSERT_NE(unnamed, all.end());
    EXPECT_EQ(unnamed->processName, "pid-2231");
    EXPECT_EQ(unnamed->executablePath, "");
}

class FakeTable final : public host::ProcessTable {
public:
    struct Process {
        std::optional<host::ProcessDiskUsage> usage;
        std::string path;
    };
    // `names`: what processes without an executable go by.
    explicit FakeTable(std::vector<std::pair<std::int32_t, Process>> processes,
                       std::map<std::int32_t, std::string> names = {})
        : processes_(std::move(processes)), names_(std::move(names)) {}

    std::vector<std::int32_t> allPids() const override {
        std::vector<std::int32_t> pids;
        for (const auto& [pid, process] : processes_) pids.push_back(pid);
        return pids;
    }
    std::optional<host::ProcessDiskUsage> diskUsage(std::int32_t pid) const override { return find(pid).usage; }
    std::string executablePath(std::int32_t pid) const override { return find(pid).path; }
    std::string processName(std::int32_t pid) const override {
        find(pid);
        const auto name = names_.find(pid);
        return name == names_.end() ? std::string() : name->second;
    }
    bool seesEveryProcess() const override { return true; }

private:
    const Process& find(std::int32_t pid) const {
        for (const auto& [candidate, process] : processes_) {
            if (candidate == pid) return process;
        }
        throw std::logic_error("asked for a process that was not listed");
    }
    std::vector<std::pair<std::int32_t, Process>> processes_;
    std::map<std::int32_t, std::string> names_;
};

DiskIOProcessInspector over(const std::vector<std::pair<std::int32_t, FakeTable::Process>>& processes,
                            const std::map<std::int32_t, std::string>& names = {}) {
    return DiskIOProcessInspector([processes, names] { return std::make_unique<FakeTable>(processes, names); });
}

TEST(DiskIOProcessInspectorTests, WrittenBytesRankFirstThenReadBytesThenListOrder) {
    const auto inspector = over({
        {10, {host::ProcessDiskUsage{100 * MiB, 4 * MiB}, "/bin/a"}},
        {11, {host::ProcessDiskUsage{0, 5 * MiB}, "/bin/b"}},
        {12, {host::ProcessDiskUsage{1 * MiB, 4 * MiB}, "/bin/c"}},
        {13, {host::ProcessDiskUsage{1 * MiB, 4 * MiB}, "/bin/d"}},
        {14, {host::ProcessDiskUsage{200 * MiB, 4 * MiB}, "/bin/e"}},
    });
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(8, 0)), (std::vector<std::int32_t>{11, 14, 10, 12, 13}));
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(0, 0)), (std::vector<std::int32_t>{11}));
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(-4, 0)), (std::vector<std::int32_t>{11}));
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(2, 0)), (std::vector<std::int32_t>{11, 14}));
}

TEST(DiskIOProcessInspectorTests, ProcessesAreNamedAfterTheirExecutable) {
    const auto inspector = over({
        {0, {host::ProcessDiskUsage{1, 1}, "/kernel"}},
        {-2, {host::ProcessDiskUsage{1, 1}, "/bogus"}},
        {40, {host::ProcessDiskUsage{0, 3}, "/opt/caf\xC3\xA9/bin/tool\xFF"}},
        {41, {host::ProcessDiskUsage{0, 2}, ""}},
        {44, {host::ProcessDiskUsage{0, 2}, ""}},
        {42, {std::nullopt, "/usr/sbin/other-users-daemon"}},
        {43, {host::ProcessDiskUsage{0, 1}, "relative-name"}},
    }, {{44, "kworker/u32:3-events_unbound"}});
    const auto items = inspector.topDiskWriters(8, 0);
    ASSERT_EQ(pidsOf(items), (std::vector<std::int32_t>{40, 41, 44, 43}));
    EXPECT_EQ(items[0].executablePath, "/opt/caf\xC3\xA9/bin/tool\uFFFD");
    EXPECT_EQ(items[0].processName, "tool\uFFFD");
    EXPECT_EQ(items[1].processName, "pid-41");
    // A kernel thread has no executable: it goes by its own name.
    EXPECT_EQ(items[2].processName, "kworker/u32:3-events_unbound");
    EXPECT_EQ(items[2].executablePath, "");
    EXPECT_EQ(items[3].processName, "relative-name");
}

TEST(DiskIOProcessInspectorTests, MinimumCountsReadAndWrittenBytesTogether) {
    const auto inspector = over({
        {1, {host::ProcessDiskUsage{MiB / 2, MiB / 2}, "/a"}},
        {2, {host::ProcessDiskUsage{MiB / 2, MiB / 2 - 1}, "/b"}},
        {3, {host::ProcessDiskUsage{UINT64_MAX, UINT64_MAX}, "/c"}},
    });
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(8, MiB)), (std::vector<std::int32_t>{3, 1}));
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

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
        {45, {host::ProcessDiskUsage{0, 2}, ""}},
        {46, {host::ProcessDiskUsage{0, 2}, ""}},
        {42, {std::nullopt, "/usr/sbin/other-users-daemon"}},
        {43, {host::ProcessDiskUsage{0, 1}, "relative-name"}},
    }, {{44, "kworker/u32:3-events_unbound"}, {45, "kworker/0:0H+kblockd"}, {46, "rcu_exp_par_gp_kthread_worker/0"}});
    const auto items = inspector.topDiskWriters(8, 0);
    ASSERT_EQ(pidsOf(items), (std::vector<std::int32_t>{40, 41, 44, 45, 46, 43}));
    EXPECT_EQ(items[0].executablePath, "/opt/caf\xC3\xA9/bin/tool\uFFFD");
    EXPECT_EQ(items[0].processName, "tool\uFFFD");
    EXPECT_EQ(items[1].processName, "pid-41");
    // A kernel thread has no executable: it goes by the kernel's own short name, without the work a worker
    // serves at the moment.
    EXPECT_EQ(items[2].processName, "kworker/u32:3");
    EXPECT_EQ(items[2].executablePath, "");
    EXPECT_EQ(items[3].processName, "kworker/0:0H");
    EXPECT_EQ(items[4].processName, "rcu_exp_par_gp_");
    EXPECT_EQ(items[5].processName, "relative-name");
}

TEST(DiskIOProcessInspectorTests, MinimumCountsReadAndWrittenBytesTogether) {
    const auto inspector = over({
        {1, {host::ProcessDiskUsage{MiB / 2, MiB / 2}, "/a"}},
        {2, {host::ProcessDiskUsage{MiB / 2, MiB / 2 - 1}, "/b"}},
        {3, {host::ProcessDiskUsage{UINT64_MAX, UINT64_MAX}, "/c"}},
    });
    EXPECT_EQ(pidsOf(inspector.topDiskWriters(8, MiB)), (std::vector<std::int32_t>{3, 1}));
}

// This process's bytes written as the kernel keeps them for the whole process: its own, its ended threads'
// and every child it reaped.
std::uint64_t processWideBytesWritten() {
    std::ifstream in("/proc/self/io");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("write_bytes:")) return std::stoull(line.substr(12));
    }
    return 0;
}

std::uint64_t ownBytesWritten(const DiskIOProcessInspector& inspector) {
    for (const auto& item : inspector.topDiskWriters(100000, 0)) {
        if (item.pid == ::getpid()) return item.bytesWritten;
    }
    ADD_FAILURE() << "this process is not listed";
    return 0;
}

TEST(DiskIOProcessInspectorTests, AParentIsNotChargedWithWhatItsChildWrote) {
    const DiskIOProcessInspector inspector([] { return host::makeLinuxProcessTable(); });
    testsupport::TempDir dir;
    const auto file = (dir / "child-wrote").string();
    constexpr std::uint64_t childBytes = 8 * MiB;

    const auto ownBefore = ownBytesWritten(inspector);
    const auto wholeBefore = processWideBytesWritten();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        const std::vector<char> block(MiB, 'x');
        bool ok = fd >= 0;
        for (std::uint64_t written = 0; ok && written < childBytes; written += MiB) {
            ok = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
        }
        ok = ok && ::fsync(fd) == 0;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (processWideBytesWritten() - wholeBefore < childBytes) {
        GTEST_SKIP() << "the temporary folder's file system does not count written bytes";
    }
    // The reaped child's writes are in the kernel's whole-process figure, never in the parent's own.
    EXPECT_LT(ownBytesWritten(inspector) - ownBefore, childBytes);
}

// A counter of /proc/<pid>/io.
std::uint64_t ioCounter(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(key + ":")) return std::stoull(line.substr(key.size() + 1));
    }
    return 0;
}

// A writer whose file another process deletes before it reaches the disk keeps the bytes in its figure: the
// kernel charges the deletion to the one that deleted it. That one is named with what it discarded of others'.
TEST(DiskIOProcessInspectorTests, AProcessThatDeletedOthersUnwrittenDataIsNamedWithIt) {
    const DiskIOProcessInspector inspector([] { return host::makeLinuxProcessTable(); });
    testsupport::TempDir dir;
    const auto file = (dir / "written-then-deleted").string();
    int wrote[2];    // the writer to the deleter: written
    int deleted[2];  // the deleter to the test: deleted
    int done[2];     // the test to both: looked
    ASSERT_EQ(::pipe(wrote), 0);
    ASSERT_EQ(::pipe(deleted), 0);
    ASSERT_EQ(::pipe(done), 0);
    // The deleter starts the writer, waits for its data to be written (not yet to the disk), deletes the file and
    // waits, with the writer still running, until the test has looked.
    const pid_t deleter = ::fork();
    ASSERT_GE(deleter, 0);
    if (deleter == 0) {
        ::close(done[1]);  // so that the test's closing it ends the wait of both
        const pid_t writer = ::fork();
        if (writer == 0) {
            const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
            const std::vector<char> block(MiB, 'x');
            for (int i = 0; fd >= 0 && i < 16; ++i) {
                if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) break;
            }
            ::close(fd);  // an open file keeps its data past the deletion
            char byte = 'w';
            (void)::write(wrote[1], &byte, 1);
            (void)::read(done[0], &byte, 1);
            ::_exit(0);
        }
        char byte = 0;
        (void)::read(wrote[0], &byte, 1);
        ::unlink(file.c_str());
        (void)::write(deleted[1], &byte, 1);
        (void)::read(done[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(deleted[0], &byte, 1), 1);
    const auto cancelled = ioCounter(deleter, "cancelled_write_bytes");
    const auto written = ioCounter(deleter, "write_bytes");  // a folder's block, where the file system counts it
    const auto found = inspector.othersWritesDiscarded(1);
    ::close(done[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(deleter, &status, 0), deleter);
    for (const int end : {wrote[0], wrote[1], deleted[0], deleted[1], done[0]}) ::close(end);
    if (cancelled == 0) GTEST_SKIP() << "the data reached the disk before it was deleted, or nothing counts writes here";
    const auto deleterRow = std::find_if(found.begin(), found.end(), [&](const auto& item) { return item.pid == deleter; });
    ASSERT_NE(deleterRow, found.end());
    EXPECT_EQ(deleterRow->bytes, cancelled - std::min(cancelled, written));
    EXPECT_LE(deleterRow->bytes, 16 * MiB);
}

}  // namespace

#include <gtest/gtest.h>
#include <unistd.h>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"
#include "Support/TempDir.hpp"

namespace {

using testsupport::writeFile;

// A process whose only thread (its leader) has these counters; the process-wide io file also holds what
// reaped children moved, which must never be counted.
void addProcess(const std::filesystem::path& proc, int pid, const char* io, const char* exe) {
    const auto dir = proc / std::to_string(pid);
    std::filesystem::create_directories(dir / "task" / std::to_string(pid));
    if (io != nullptr) {
        writeFile(dir / "task" / std::to_string(pid) / "io", io);
        writeFile(dir / "io", "read_bytes: 999999999999\nwrite_bytes: 999999999999\n");
    }
    if (exe != nullptr) std::filesystem::create_symlink(exe, dir / "exe");
}

TEST(ProcessTableTests, LinuxTableReadsIoCountersAndExecutables) {
    testsupport::TempDir root;
    const auto proc = root / "proc";
    addProcess(proc, 812, "rchar: 99\nwchar: 99\nsyscr: 1\nsyscw: 1\nread_bytes: 4096\nwrite_bytes: 5242880\n"
               "cancelled_write_bytes: 0\n", "/usr/bin/rsync");
    // A second thread of rsync counts with the first; one that ended between the listing and the read does not.
    std::filesystem::create_directories(proc / "812" / "task" / "815");
    writeFile(proc / "812" / "task" / "815" / "io", "read_bytes: 100\nwrite_bytes: 1048576\n");
    std::filesystem::create_directories(proc / "812" / "task" / "816");
    addProcess(proc, 77, "read_bytes: 0\nwrite_bytes: 0\n", "/opt/app/bin/old (deleted)");
    addProcess(proc, 1500, nullptr, "/usr/sbin/sshd");     // another user's: io may not be read
    addProcess(proc, 2, "read_bytes: 1\nwrite_bytes: 2\n", nullptr);  // a kernel thread: no exe
    writeFile(proc / "2" / "comm", "kworker/u32:3-events_unbound\n");
    addProcess(proc, 9, "read_bytes: 1\n", "/bin/partial");  // a cut-off io file
    std::filesystem::create_directories(proc / "net");
    std::filesystem::create_symlink("812", proc / "self");

    const auto table = host::makeLinuxProcessTable(proc);
    EXPECT_EQ(table->allPids(), (std::vector<std::int32_t>{2, 9, 77, 812, 1500}));

    const auto rsync = table->diskUsage(812);
    ASSERT_TRUE(rsync);
    EXPECT_EQ(rsync->bytesRead, 4196u);
    EXPECT_EQ(rsync->bytesWritten, 6291456u);
    EXPECT_EQ(table->executablePath(812), "/usr/bin/rsync");

    EXPECT_EQ(table->executablePath(77), "/opt/app/bin/old");
    EXPECT_EQ(table->diskUsage(77)->bytesWritten, 0u);
    EXPECT_FALSE(table->diskUsage(1500));
    EXPECT_FALSE(table->diskUsage(9));
    EXPECT_TRUE(table->diskUsage(2));
    EXPECT_EQ(table->executablePath(2), "");
    EXPECT_EQ(table->processName(2), "kworker/u32:3-events_unbound");
    EXPECT_FALSE(table->diskUsage(4242));  // ended meanwhile
    EXPECT_EQ(table->executablePath(4242), "");
    EXPECT_EQ(table->processName(4242), "");
    EXPECT_EQ(table->seesEveryProcess(), ::geteuid() == 0);
}

// Real shapes of /proc/<pid>/stat: the eleventh field counts the page faults of reaped children.
std::string statLine(int pid, const char* name, int childMinorFaults) {
    return std::to_string(pid) + " (" + name + ") S 1 " + std::to_string(pid) + " " + std::to_string(pid) +
           " 34816 " + std::to_string(pid) + " 4194560 1843 " + std::to_string(childMinorFaults) +
           " 0 0 12 3 0 0 20 0 1 0 81234 9035776 1284 18446744073709551615\n";
}

// What a process wrote is what it sent to the disk, by every thread it had: an ended writing thread still
// counts, children it reaped do not, and data truncated before writeback was never written.
TEST(ProcessTableTests, LinuxTableCountsEndedThreadsButNotReapedChildrenNorCancelledWrites) {
    struct Case {
        const char* what;
        std::optional<std::string> stat;
        std::string wholeIo;
        std::uint64_t written;
        std::uint64_t othersDiscarded = 0;
    };
    const std::string liveThread = "read_bytes: 8192\nwrite_bytes: 4096\ncancelled_write_bytes: 0\n";
    const Case cases[] = {
        {"a writing thread ended", statLine(4100, "ingest worker", 0),
         "read_bytes: 8192\nwrite_bytes: 157290496\ncancelled_write_bytes: 0\n", 157290496},
        {"a shell that reaped its commands", statLine(4100, "bash", 5310),
         "read_bytes: 8192\nwrite_bytes: 55000000000\ncancelled_write_bytes: 0\n", 4096},
        {"written then truncated before writeback", statLine(4100, "a) (b", 0),
         "read_bytes: 8192\nwrite_bytes: 55000004096\ncancelled_write_bytes: 55000000000\n", 4096},
        {"more cancelled than written", statLine(4100, "rm", 0),
         "read_bytes: 8192\nwrite_bytes: 4096\ncancelled_write_bytes: 1048576\n", 0, 1048576 - 4096},
        {"a shell whose reaped rm discarded what others wrote", statLine(4100, "bash", 12),
         "read_bytes: 8192\nwrite_bytes: 4096\ncancelled_write_bytes: 1048576\n", 4096, 0},
        {"no stat file to tell", std::nullopt,
         "read_bytes: 8192\nwrite_bytes: 157290496\ncancelled_write_bytes: 0\n", 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir root;
        const auto dir = root / "proc" / "4100";
        std::filesystem::create_directories(dir / "task" / "4100");
        writeFile(dir / "task" / "4100" / "io", liveThread);
        writeFile(dir / "io", c.wholeIo);
        if (c.stat) writeFile(dir / "stat", *c.stat);
        const auto usage = host::makeLinuxProcessTable(root / "proc")->diskUsage(4100);
        ASSERT_TRUE(usage);
        EXPECT_EQ(usage->bytesWritten, c.written);
        EXPECT_EQ(usage->bytesRead, 8192u);
        EXPECT_EQ(usage->othersWritesDiscarded, c.othersDiscarded);
    }
}

TEST(ProcessTableTests, FixtureTableReplaysRecordedProcesses) {
    testsupport::TempDir machine;
    writeFile(machine / "processes.json", R"([
        {"pid": 412, "path": "/System/Library/CoreServices/backupd", "bytesRead": 10, "bytesWritten": 20},
        {"pid": 88, "path": "/usr/libexec/locked"},
        {"pid": 7, "name": "kernel_task", "bytesRead": 0, "bytesWritten": 0}
    ])");
    const auto table = host::makeFixtureProcessTable(machine.path());
    EXPECT_EQ(table->allPids(), (std::vector<std::int32_t>{7, 88, 412}));
    EXPECT_EQ(table->diskUsage(412)->bytesWritten, 20u);
    EXPECT_FALSE(table->diskUsage(88));
    EXPECT_EQ(table->executablePath(7), "");
    EXPECT_EQ(table->processName(7), "kernel_task");
    // Process 88's usage was kept from whoever recorded the machine.
    EXPECT_FALSE(table->seesEveryProcess());
    writeFile(machine / "processes.json", R"([{"pid": 412, "bytesRead": 10, "bytesWritten": 20}])");
    EXPECT_TRUE(host::makeFixtureProcessTable(machine.path())->seesEveryProcess());

    writeFile(machine / "processes.json", R"([{"pid": "412"}])");
    EXPECT_THROW(host::makeFixtureProcessTable(machine.path()), host::JsonDecodeError);
}

}  // namespace

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Engine/StoragePanicForensicsScanner.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace {

namespace fs = std::filesystem;
using drevon::StoragePanicEvent;
using drevon::StoragePanicForensicsScanner;
using Severity = drevon::SmartAttributeSeverity;
using namespace std::chrono_literals;

constexpr const char* kNVMe = "NVMe / ANS2 Controller";
constexpr const char* kAPFS = "APFS Filesystem Kernel";
constexpr const char* kBlock = "USB / Block Storage Driver";

std::optional<StoragePanicEvent> classify(const std::string& fileName, const std::string& content) {
    return StoragePanicForensicsScanner::classifyDiagnosticReportText(fileName, "/reports/" + fileName,
                                                                       std::chrono::system_clock::now(), content);
}

// A report file written `age` ago.
void writeReport(const fs::path& path, const std::string& content, std::chrono::system_clock::duration age) {
    testsupport::writeFile(path, content);
    const auto when = std::chrono::system_clock::now() - age;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(when));
}

std::vector<std::string> fileNames(const std::vector<StoragePanicEvent>& events) {
    std::vector<std::string> names;
    for (const auto& event : events) names.push_back(event.fileName);
    return names;
}

TEST(StoragePanicForensicsScannerTests, ReportsAreClassifiedByTheFirstMatchingTable) {
    struct Case {
        const char* fileName;
        std::string content;
        std::optional<const char*> subsystem;  // none: not storage-related
        Severity severity = Severity::critical;
        const char* snippet = "";
    };
    const Case cases[] = {
        // Outside a panic only an NVMe failure named outright counts, as a warning, in any case.
        {"SleepWake.diag", "Event: sleep\n  Storage: NVMe Timeout on wake  \n", kNVMe, Severity::warning,
         "Storage: NVMe Timeout on wake"},
        {"SleepWake.diag", "IONVMeController reset seen\n", std::nullopt},
        {"Kernel.panic", "apfs_vfsop_mount failed\nnvme timeout\n", kNVMe, Severity::critical, "nvme timeout"},
        {"panic-full-1.ips", "{\"bug_type\":\"210\"}\n\t  APFS: nx_mount failed on disk3  \n", kAPFS,
         Severity::critical, "APFS: nx_mount failed on disk3"},
        {"kernel.ips", "{\"bug_type\" : \"210\"}\ncom.apple.iokit.IOUSBMassStorageDriver : Abort\n", kBlock,
         Severity::critical, "com.apple.iokit.IOUSBMassStorageDriver : Abort"},
        {"kernel.diag", "PANIC(CPU 0 caller): AppleANS3NVMeController\n", kNVMe, Severity::critical,
         "PANIC(CPU 0 caller): AppleANS3NVMeController"},
        {"kernel.diag", "\"panicString\": \"spaceman_alloc\"", kAPFS, Severity::critical,
         "\"panicString\": \"spaceman_alloc\""},
        // A report type of another kind, or a panic about something else, is not ours.
        {"app.ips", "{\"bug_type\":\"309\"}\nIOBlockStorageDriver\n", std::nullopt},
        {"Kernel.panic", "panic(cpu 1): watchdog timeout\n", std::nullopt},
        {"x.cpu_resource.diag", "nvme fatal\n", std::nullopt},
        {"x.wakeups_resource.diag", "nvme fatal\n", std::nullopt},
        {"WindowServer.spin", "panic(cpu 0) nvme fatal\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto event = classify(c.fileName, c.content);
        ASSERT_EQ(event.has_value(), c.subsystem.has_value()) << c.fileName << ": " << c.content;
        if (!event) continue;
        EXPECT_EQ(event->matchedSubsystem, *c.subsystem) << c.content;
        EXPECT_EQ(event->severity, c.severity) << c.content;
        EXPECT_EQ(event->snippet, c.snippet) << c.content;
        EXPECT_EQ(event->fileName, c.fileName);
        EXPECT_EQ(event->filePath, std::string("/reports/") + c.fileName);
    }
}

// A Linux crash record holds the kernel's own messages, as it prints them: each storage layer's failure
// is found and put in its category, the controller's before the block layer's before the file system's.
TEST(StoragePanicForensicsScannerTests, LinuxCrashRecordsAreClassifiedByTheKernelsStorageMessages) {
    const std::string panic = "<0>[  412.000001] Kernel panic - not syncing: hung_task: blocked tasks\n";
    const std::string hungTask = "<3>[  400.1] INFO: task kworker/u16:2:977 blocked for more than 122 seconds.\n";
    struct Case {
        std::string log;
        std::optional<const char*> subsystem;
        const char* snippet = "";
    };
    const Case cases[] = {
        {"<4>[  1.0] nvme nvme0: I/O 417 QID 5 timeout, reset controller\n"
         "<3>[  2.0] I/O error, dev nvme0n1, sector 2048 op 0x0:(READ) flags 0x80700 phys_seg 1 prio class 2\n",
         kNVMe, "<4>[  1.0] nvme nvme0: I/O 417 QID 5 timeout, reset controller"},
        {"<4>[  1.0] nvme nvme0: controller is down; will reset: CSTS=0xffffffff, PCI_STATUS=0xffff\n", kNVMe,
         "<4>[  1.0] nvme nvme0: controller is down; will reset: CSTS=0xffffffff, PCI_STATUS=0xffff"},
        {"<3>[  2.0] I/O error, dev nvme0n1, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n", kNVMe,
         "<3>[  2.0] I/O error, dev nvme0n1, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2"},
        {"<3>[  2.0] EXT4-fs error (device sda1): ext4_find_entry:1455: inode #2: comm ls: reading directory\n"
         "<3>[  2.0] I/O error, dev sda, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n",
         kBlock, "<3>[  2.0] I/O error, dev sda, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2"},
        {"<3>[  2.0] Buffer I/O error on dev sdb1, logical block 0, async page read\n", kBlock,
         "<3>[  2.0] Buffer I/O error on dev sdb1, logical block 0, async page read"},
        {"<3>[  2.0] ata1.00: exception Emask 0x0 SAct 0x800 SErr 0x0 action 0x0\n"
         "<3>[  2.0] ata1.00: failed command: READ FPDMA QUEUED\n",
         kBlock, "<3>[  2.0] ata1.00: exception Emask 0x0 SAct 0x800 SErr 0x0 action 0x0"},
        {"<2>[  3.0] EXT4-fs error (device sda1): ext4_find_entry:1455: inode #2: comm ls: reading directory\n",
         kAPFS, "<2>[  3.0] EXT4-fs error (device sda1): ext4_find_entry:1455: inode #2: comm ls: reading directory"},
        {"<1>[  3.0] XFS (sdb1): metadata I/O error in \"xfs_imap_to_bp+0x4e/0x70 [xfs]\" at daddr 0x2 len 32 "
         "error 5\n",
         kAPFS, "<1>[  3.0] XFS (sdb1): metadata I/O error in \"xfs_imap_to_bp+0x4e/0x70 [xfs]\" at daddr 0x2 len 32 error 5"},
        // A hung task is the disk's doing only when it waited on the disk.
        {hungTask + "<6>[  400.2]  io_schedule+0x42/0x70\n" + panic, kBlock,
         "<3>[  400.1] INFO: task kworker/u16:2:977 blocked for more than 122 seconds."},
        {hungTask + "<6>[  400.2]  mutex_lock+0x1c/0x30\n" + panic, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto event = StoragePanicForensicsScanner::classifyDiagnosticReportText(
            "dmesg-efi-1", "/sys/fs/pstore/dmesg-efi-1", std::chrono::system_clock::now(), c.log, true);
        ASSERT_EQ(event.has_value(), c.subsystem.has_value()) << c.log;
        if (!event) continue;
        EXPECT_EQ(event->matchedSubsystem, *c.subsystem) << c.log;
        EXPECT_EQ(event->severity, Severity::critical) << c.log;
        EXPECT_EQ(event->snippet, c.snippet) << c.log;
    }
    // The same messages in a file that is no crash record are no panic.
    EXPECT_FALSE(classify("boot.log", cases[3].log).has_value());
}

// A crash record keeps the kernel log before the crash, process lines included, and a process chooses its name (15
// bytes) and the names of its files: none of that is a storage message, whichever storage form it copies.
TEST(StoragePanicForensicsScannerTests, ProcessNamesAndFilesInACrashRecordAreNoStorageMessages) {
    const std::string panic = "<0>[  412.000001] Kernel panic - not syncing: Fatal exception\n";
    const char* forms[] = {"I/O error, dev sda, sector 2048 op 0x0:(READ) flags 0x0",
                           "Buffer I/O error on dev sdb1, logical block 0, async page read",
                           "nvme nvme0: I/O 417 QID 5 timeout, reset controller",
                           "nvme timeout",
                           "nvme fatal",
                           "ata1.00: exception Emask 0x0 SAct 0x800 SErr 0x0 action 0x0",
                           "ata1.00: failed command: READ FPDMA QUEUED",
                           "EXT4-fs error (device sda1): ext4_find_entry:1455",
                           "XFS (sdb1): metadata I/O error in",
                           "io_schedule+0x42/0x70",
                           "IONVMeController apfs_panic spaceman_"};
    for (const std::string form : forms) {
        const auto name = form.substr(0, 15);
        const std::string lines[] = {
            fmt::format("<6>[  10.0] {}[2464]: segfault at 0 ip 00005 sp 00007 error 4 in {}[55d0+1000]\n", name, form),
            fmt::format("<4>[  11.0] {} invoked oom-killer: gfp_mask=0x140cca(GFP_HIGHUSER_MOVABLE), order=0\n", name),
            fmt::format("<4>[  11.1] CPU: 1 PID: 2464 Comm: {} Not tainted 6.1.0-28-amd64 #1 Debian\n", name),
            // A task that hung on no disk, beside a process named after a disk wait.
            fmt::format("<3>[ 400.1] INFO: task {}:977 blocked for more than 122 seconds.\n"
                        "<6>[ 400.2]  mutex_lock+0x1c/0x30\n<6>[ 400.3] {}[12]: segfault at 0\n",
                        name, name),
        };
        for (const auto& line : lines) {
            const auto event = StoragePanicForensicsScanner::classifyDiagnosticReportText(
                "dmesg-efi-1", "/sys/fs/pstore/dmesg-efi-1", std::chrono::system_clock::now(), line + panic, true);
            EXPECT_FALSE(event.has_value()) << line << " -> " << (event ? event->snippet : "");
        }
    }
    // The storage stack's own line after them is the one the record is about.
    const std::string real = "<3>[  20.0] I/O error, dev sda, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2";
    const auto event = StoragePanicForensicsScanner::classifyDiagnosticReportText(
        "dmesg-efi-1", "/sys/fs/pstore/dmesg-efi-1", std::chrono::system_clock::now(),
        "<6>[  10.0] I/O error, dev [2464]: segfault at 0 ip 0 sp 0 error 4 in I/O error, dev sdb, sector 8[55d0+1]\n" +
            real + "\n" + panic,
        true);
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->matchedSubsystem, kBlock);
    EXPECT_EQ(event->snippet, real);
}

TEST(StoragePanicForensicsScannerTests, SnippetIsCutToItsCharacterLimit) {
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";  // é, two bytes each
    const auto event = classify("Kernel.panic", "header\n  nvme fatal " + accented + "\n");
    ASSERT_TRUE(event.has_value());
    std::string expected = "nvme fatal ";
    for (int i = 0; i < 180 - 11; ++i) expected += "\xC3\xA9";
    EXPECT_EQ(event->snippet, expected);
}

TEST(StoragePanicForensicsScannerTests, ScanKeepsRecentStorageReportsNewestFirst) {
    testsupport::TempDir system;
    testsupport::TempDir user;
    writeReport(system / "Kernel-old.panic", "nvme fatal\n", 40 * 24h);
    writeReport(system / "Kernel-2d.panic", "apfs_panic here\n", 48h);
    writeReport(system / "Kernel-1h.panic", "IOBlockStorageDriver stuck\n", 1h);
    writeReport(system / "noise.cpu_resource.diag", "nvme fatal\n", 1h);
    writeReport(system / "readme.txt", "nvme fatal\n", 1h);
    writeReport(system / "kernel-panic-notes", "nvme fatal\n", 3h);  // no extension, but named a panic
    writeReport(system / "empty.ips", "", 1h);
    writeReport(system / "binary.ips", "nvme fatal \xff\xfe\n", 1h);
    fs::create_directory(system / "folder.panic");
    fs::create_symlink(system / "Kernel-1h.panic", system / "link.panic");
    writeReport(user / "SleepWake.diag", "NVMe timeout\n", 5h);

    StoragePanicForensicsScanner scanner;
    const std::vector<fs::path> folders = {system / "missing", system.path(), user.path()};
    const auto events = scanner.scanRecentStoragePanics(folders, 30, 10);
    EXPECT_EQ(fileNames(events),
              (std::vector<std::string>{"Kernel-1h.panic", "kernel-panic-notes", "SleepWake.diag", "Kernel-2d.panic"}));
    EXPECT_EQ(events[2].severity, Severity::warning);
    EXPECT_EQ(events[0].filePath, (system / "Kernel-1h.panic").string());

    // A window of no days still covers one; no results asked for gives none.
    EXPECT_EQ(fileNames(scanner.scanRecentStoragePanics(folders, 0, 10)),
              (std::vector<std::string>{"Kernel-1h.panic", "kernel-panic-notes", "SleepWake.diag"}));
    EXPECT_TRUE(scanner.scanRecentStoragePanics(folders, 30, 0).empty());
}

TEST(StoragePanicForensicsScannerTests, ScanReturnsTheNewestUpToTheLimit) {
    testsupport::TempDir folder;
    for (int hour = 1; hour <= 12; ++hour) {
        writeReport(folder / ("Kernel-" + std::to_string(hour) + ".panic"), "nvme fatal\n", hour * 1h);
    }
    const auto events = StoragePanicForensicsScanner().scanRecentStoragePanics({{folder.path()}}, 30, 10);
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events.front().fileName, "Kernel-1.panic");
    EXPECT_EQ(events.back().fileName, "Kernel-10.panic");
}

TEST(StoragePanicForensicsScannerTests, OnlyTheFirst32KiBAreReadAndACutCharacterDoesNotSpoilThem) {
    testsupport::TempDir folder;
    // The keyword comes first; a two-byte character straddles the end of what is read.
    std::string head = "panic(cpu 0): IONVMeController gave up\n";
    head += std::string(32'767 - head.size(), 'x') + "\xC3\xA9 tail\n";
    writeReport(folder / "cut.panic", head, 1h);
    // The keyword only comes after what is read.
    writeReport(folder / "late.panic", std::string(32'768, 'y') + "\nnvme fatal\n", 1h);

    const auto events = StoragePanicForensicsScanner().scanRecentStoragePanics({{folder.path()}}, 1, 10);
    EXPECT_EQ(fileNames(events), (std::vector<std::string>{"cut.panic"}));
}

// Linux keeps no panic reports, only the kernel log of a crash: pstore records, systemd-pstore's
// archive of them and kdump's dmesg files. Each is read from its end, where the crash is.
TEST(StoragePanicForensicsScannerTests, KernelCrashRecordsOfThisMachineAreReadAsPanicReports) {
    const fs::path records = fs::path(buildpaths::fixturesDir) / "linux/crash-records";
    const auto nvmePanic = testsupport::readFile(records / "nvme-timeout-panic.dmesg");
    const auto oops = testsupport::readFile(records / "wifi-oops.dmesg");
    testsupport::TempDir root;
    writeReport(root / "sys/fs/pstore/dmesg-efi-170255988101001", nvmePanic, 2h);
    writeReport(root / "sys/fs/pstore/dmesg-efi-170247012001001", oops, 30h);
    // The record systemd-pstore put together stands for the parts it was made of.
    const auto archived = root / "var/lib/systemd/pstore/170238324";
    writeReport(archived / "dmesg-efi-170238324101001", nvmePanic, 50h);
    writeReport(archived / "dmesg.txt", "dmesg-efi-170238324101001:\n" + nvmePanic, 50h);
    // kdump keeps the whole kernel log: the crash lies beyond its first 32 KiB.
    std::string bootLog;
    while (bootLog.size() < 40'000) bootLog += "<6>[    2.310421] usb 1-4: new high-speed USB device number 3 using xhci_hcd\n";
    const auto dump = root / "var/crash/202612110305";
    writeReport(dump / "dmesg.202612110305", bootLog + nvmePanic.substr(nvmePanic.find('\n') + 1), 72h);
    writeReport(dump / "dump.202612110305", "KDUMP   nvme timeout\n", 72h);
    writeReport(root / "var/crash/dmesg-too-old", nvmePanic, 40 * 24h);
    // A record another account put in a crash folder open to all is theirs, not the kernel's.
    if (::geteuid() == 0) {
        writeReport(root / "var/crash/dmesg-planted", nvmePanic, 1h);
        ASSERT_EQ(::chown((root / "var/crash/dmesg-planted").c_str(), 65534, 65534), 0);
    }

    const auto events =
        StoragePanicForensicsScanner(host::LinuxRoot{root.path()}).scanRecentStoragePanics(std::nullopt, 30, 10);
    EXPECT_EQ(fileNames(events),
              (std::vector<std::string>{"dmesg-efi-170255988101001", "dmesg.txt", "dmesg.202612110305"}));
    for (const auto& event : events) {
        EXPECT_EQ(event.matchedSubsystem, kNVMe);
        EXPECT_EQ(event.severity, Severity::critical);
        EXPECT_EQ(event.snippet, "<4>[ 9873.821004] nvme nvme0: I/O 417 QID 5 timeout, reset controller");
    }
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].filePath, (dump / "dmesg.202612110305").string());
    EXPECT_LT(std::chrono::abs(events[2].occurredAt - (std::chrono::system_clock::now() - 72h)), 1min);
}

// pstore's folder is root's alone on most systems: for anyone else it exists but cannot be listed, and says so.
TEST(StoragePanicForensicsScannerTests, FoldersThisUserMayNotListAreUnreadable) {
    testsupport::TempDir root;
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const auto closed = root / "pstore", open = root / "crash", missing = root / "missing";
    fs::create_directories(closed);
    fs::create_directories(open);
    fs::permissions(closed, fs::perms::none);
    const std::vector<fs::path> folders{closed, open, missing};
    // Without the open one, nothing at all is read: the closed folder is not, and the missing one holds nothing.
    const std::vector<fs::path> closedAndMissing{closed, missing};
    const StoragePanicForensicsScanner scanner;
    EXPECT_FALSE(scanner.readsAnyFolder(std::vector<fs::path>{missing}));
    if (::geteuid() == 0) {
        EXPECT_TRUE(scanner.unreadableFolders(folders).empty());
        EXPECT_TRUE(scanner.readsAnyFolder(closedAndMissing));
    }
    const int outcome = testsupport::runUnprivileged([&] {
        const bool closedOnly = scanner.unreadableFolders(folders) == std::vector<fs::path>{closed};
        if (!closedOnly) std::fprintf(stderr, "the unreadable folders were not just %s\n", closed.c_str());
        const bool readsOnlyTheOpenOne = scanner.readsAnyFolder(folders) && !scanner.readsAnyFolder(closedAndMissing);
        if (!readsOnlyTheOpenOne) std::fprintf(stderr, "a folder other than %s was taken as read\n", open.c_str());
        return closedOnly && readsOnlyTheOpenOne ? 0 : 1;
    });
    EXPECT_EQ(outcome, 0);
    fs::permissions(closed, fs::perms::owner_all);
}

// "Clean" stood for a pstore folder with no pstore mounted on it: the kernel could keep no crash record there. An
// empty one is unread and says why; one holding records was read.
TEST(StoragePanicForensicsScannerTests, APstoreFolderWithNothingMountedIsUnread) {
    testsupport::TempDir root;
    const auto pstore = root / "sys/fs/pstore", kept = root / "var/lib/systemd/pstore";
    fs::create_directories(pstore);
    fs::create_directories(kept);
    const StoragePanicForensicsScanner scanner{host::LinuxRoot{root.path()}};
    EXPECT_EQ(scanner.unreadableFolders(std::nullopt), std::vector<fs::path>{pstore});
    EXPECT_EQ(StoragePanicForensicsScanner::foldersNotReadEN({pstore}),
              "Crash records not read: no pstore file system is mounted on " + pstore.string() +
                  ", so the kernel could keep none there.");
    EXPECT_TRUE(scanner.readsAnyFolder(std::nullopt));
    // With systemd's folder gone too, no record could have been read anywhere.
    fs::remove(kept);
    EXPECT_FALSE(scanner.readsAnyFolder(std::nullopt));
    testsupport::writeFile(pstore / "dmesg-efi-176580000001", "<0>[ 1.0] Kernel panic - not syncing\n");
    EXPECT_TRUE(scanner.unreadableFolders(std::nullopt).empty());
    EXPECT_TRUE(scanner.readsAnyFolder(std::nullopt));
}

TEST(StoragePanicForensicsScannerTests, RecordedMachinesReplayTheirReports) {
    struct Case {
        const char* machine;
        std::vector<std::string> fileNames;
    };
    const Case cases[] = {
        // The October panic is older than the window; resource, spin and crash reports are never read.
        {"mac-mini-usb-ssd-failing-hdd", {"Kernel_2024-11-17-031122_Mac-mini.panic"}},
        {"macbook-pro-nvme", {"panic-full-2024-11-16-214503.0002.ips", "SleepWakeFailure_2024-11-12-071804.diag"}},
        {"macbook-air-disk-image", {}},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                       testsupport::machineFolder(c.machine).string());
        const auto events = StoragePanicForensicsScanner().scanRecentStoragePanics(std::nullopt, 30, 10);
        EXPECT_EQ(fileNames(events), c.fileNames) << c.machine;
    }
    {
        testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                       testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
        const auto events = StoragePanicForensicsScanner().scanRecentStoragePanics(std::nullopt, 60, 10);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0].matchedSubsystem, kBlock);
        EXPECT_EQ(events[0].snippet,
                  "0xffffffa0b4a5bc70 : 0xffffff7f9b6a8d41 com.apple.iokit.IOUSBMassStorageDriver : "
                  "__ZN22IOUSBMassStorageDriver16AbortCurrentSCSITaskEv + 0x2f");
        EXPECT_GT(events[0].occurredAt, events[1].occurredAt);
    }
    testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("macbook-pro-nvme").string());
    const auto events = StoragePanicForensicsScanner().scanRecentStoragePanics(std::nullopt, 30, 10);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].matchedSubsystem, kAPFS);
    EXPECT_EQ(events[0].severity, Severity::critical);
    EXPECT_EQ(events[0].snippet.size(), 180u);  // the whole panic string is one long line
    EXPECT_TRUE(events[0].snippet.starts_with("\"panicString\" : \"panic(cpu 4 caller"));
    EXPECT_EQ(events[1].severity, Severity::warning);
}

}  // namespace

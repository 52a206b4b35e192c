#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "HostPlatform/BuildPaths.hpp"
#include "HostPlatform/DiskUtility/KernelReadErrors.hpp"
#include "HostPlatform/KernelLog/KernelAttachDates.hpp"
#include "HostPlatform/KernelLog/KernelRingBuffer.hpp"
#include "HostPlatform/KernelLog/KernelStorageLines.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using host::LogPredicate;
using namespace std::chrono_literals;

// The storage-error predicate the drive inspection passes to the log tool.
constexpr const char* storagePredicate =
    "(eventMessage CONTAINS[c] 'I/O error' OR eventMessage CONTAINS[c] 'media error' OR eventMessage CONTAINS[c] "
    "'uncorrectable' OR eventMessage CONTAINS[c] 'disk' AND eventMessage CONTAINS[c] 'error') AND "
    "(senderImagePath CONTAINS 'IOStorageFamily' OR senderImagePath CONTAINS 'IONVMeFamily' OR senderImagePath "
    "CONTAINS 'IOUSBMassStorage' OR senderImagePath CONTAINS 'apfs' OR senderImagePath CONTAINS 'kernel')";

bool matchesKernelMessage(const LogPredicate& predicate, const std::string& text) {
    const host::KernelLogEntry entry{std::chrono::system_clock::time_point{}, 3, text};
    return predicate.matches([&](std::string_view field) { return host::kernelLogField(entry, field); });
}

TEST(LogPredicateTests, EvaluatesTheStoragePredicate) {
    const auto predicate = LogPredicate::parse(storagePredicate);
    ASSERT_TRUE(predicate);
    const std::pair<const char*, bool> cases[] = {
        {"blk_update_request: I/O ERROR, dev disk1, sector 2048", true},
        {"disk2s2: media error detected", true},
        {"Buffer I/O error on dev disk1s1, logical block 0", true},
        {"disk3: error recovery on port 1", true},  // AND binds before OR
        {"disk3: link reset", false},
        {"usb 2-1: new SuperSpeed USB device number 3", false},
    };
    for (const auto& [message, expected] : cases) {
        EXPECT_EQ(matchesKernelMessage(*predicate, message), expected) << message;
    }
}

TEST(LogPredicateTests, OperatorsModifiersAndMalformedText) {
    const std::map<std::string, std::string, std::less<>> fields = {
        {"eventMessage", "Disk Reset"}, {"process", "kernel"}, {"subsystem", "Ünreadable 200 \u212A"}};
    const auto field = [&](std::string_view name) {
        const auto found = fields.find(name);
        return found == fields.end() ? std::string_view() : std::string_view(found->second);
    };
    const std::pair<const char*, bool> cases[] = {
        {"eventMessage CONTAINS 'disk'", false},
        {"eventMessage contains[cd] \"disk\"", true},
        {"eventMessage BEGINSWITH 'Disk' && NOT process == 'launchd'", true},
        {"eventMessage ENDSWITH[c] 'RESET' AND (process != 'kernel' || TRUEPREDICATE)", true},
        {"!(process == 'kernel')", false},
        {"category == ''", true},  // a field the entry lacks reads as empty
        {"FALSEPREDICATE OR eventMessage == 'Disk Reset'", true},
        // Beyond ASCII a case-insensitive comparison follows Unicode's lower case: Ü is ü, the Kelvin sign a k.
        {"subsystem BEGINSWITH[c] 'ünreadable'", true},
        {"subsystem ENDSWITH[c] '200 k'", true},
        {"subsystem ENDSWITH '200 k'", false},
    };
    for (const auto& [text, expected] : cases) {
        const auto predicate = LogPredicate::parse(text);
        ASSERT_TRUE(predicate) << text;
        EXPECT_EQ(predicate->matches(field), expected) << text;
    }
    for (const char* bad : {"", "(process == 'kernel'", "process == kernel", "process LIKE 'k*'",
                            "process == 'kernel' garbage", "process CONTAINS[x] 'k'", "ORDER == 'x' OR"}) {
        EXPECT_FALSE(LogPredicate::parse(bad)) << bad;
    }
}

TEST(LogShowTests, ArgumentsOfTheShowCommand) {
    const auto request = host::parseLogShowArguments(
        {"show", "--last", "24h", "--style", "compact", "--predicate", "process == 'kernel'"});
    ASSERT_TRUE(request);
    EXPECT_EQ(request->last, 24h);
    EXPECT_EQ(request->predicateText, "process == 'kernel'");
    EXPECT_EQ(host::parseLogShowArguments({"show", "--last", "90m"})->last, 90min);
    EXPECT_EQ(host::parseLogShowArguments({"show", "--last", "2d"})->last, 48h);
    const std::vector<std::vector<std::string>> refused = {
        {"stream"},
        {"show"},
        {"show", "--last", "24"},
        {"show", "--last", "h"},
        {"show", "--last", "-1h"},
        {"show", "--last", "1h", "--style", "json"},
        {"show", "--last", "1h", "--predicate", "(("},
        {"show", "--last", "1h", "--color"},
    };
    for (const auto& arguments : refused) EXPECT_FALSE(host::parseLogShowArguments(arguments)) << arguments.size();
}

std::chrono::system_clock::time_point at(std::int64_t seconds) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
}

// sdb is disk1 (present, partitions 1 and 2); nvme0n1 is disk0; sdc was disk3 until it was seen gone
// at 10:23:20, and another drive plugged in later took the name sdc as disk5.
host::DiskAliasTable sampleAliases() {
    host::DiskAliasTable table;
    table.disks.push_back({"disk0", "nvme0n1", "259:0", true, {{"disk0s2", "nvme0n1p2", "259:2", 2}}, {}, {}});
    table.disks.push_back({"disk1", "sdb", "8:16", true, {{"disk1s1", "sdb1", "8:17", 1}}, {}, {}});
    table.disks.push_back({"disk3", "sdc", "8:32", false, {}, at(1714558900), at(1714559000)});
    table.disks.push_back({"disk5", "sdc", "8:32", true, {}, at(1714559030), {}});
    return table;
}

TEST(LogShowTests, JournalMessagesBecomeCompactLinesWithAliases) {
    // journalctl -k -o json, as printed (unsorted here on purpose; one message is bytes, not text).
    const std::string journal =
        R"j({"__REALTIME_TIMESTAMP":"1714558953123456","PRIORITY":"3","MESSAGE":"blk_update_request: I/O error, dev sdb, sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 0"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714558950000000","PRIORITY":"6","MESSAGE":"sd 2:0:0:0: [sdb] tag#3 UNKNOWN(0x2003) Result: hostbyte=0x00 driverbyte=DRIVER_OK"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714558960500000","PRIORITY":"3","MESSAGE":"Buffer I/O error on dev sdc2, logical block 0, async page read"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714558961000000","PRIORITY":"4","MESSAGE":[66,117,102,102,101,114,32,73,47,79,32,101,114,114,111,114,32,111,110,32,100,101,118,32,110,118,109,101,48,110,49,112,50,44,32,108,111,103,105,99,97,108,32,98,108,111,99,107,32,48,44,32,97,115,121,110,99,32,112,97,103,101,32,114,101,97,100]})j" "\n"
        // A process that named itself after a disk's error crashed: the kernel's line is about the process.
        R"j({"__REALTIME_TIMESTAMP":"1714558962000000","PRIORITY":"6","MESSAGE":"I/O error sdb[2464]: segfault at 0 ip 000055d3c2a1b139 sp 00007ffd5e3c1a40 error 6 in a.out[55d3c2a1b000+1000]"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714559010000000","PRIORITY":"3","MESSAGE":"I/O error, dev sdc, sector 88 op 0x0:(READ)"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714470000000000","PRIORITY":"3","MESSAGE":"I/O error, dev sdb, sector 1 (before the window)"})j" "\n"
        "not json\n";
    const auto request = host::parseLogShowArguments({"show", "--last", "24h", "--predicate", storagePredicate});
    ASSERT_TRUE(request);
    const auto since = std::chrono::system_clock::time_point(std::chrono::seconds(1714558953 - 86400 + 3600));
    const auto output = host::showKernelLog(host::parseJournalJson(journal, at(0)), since, *request, sampleAliases());
    EXPECT_EQ(output,
              std::string("Filtering the log data using \"") + storagePredicate + "\"\n" +
                  "Timestamp               Ty Process[PID:TID]\n"
                  "2024-05-01 10:22:33.123 E  kernel[0:0] blk_update_request: I/O error, dev sdb (disk1), sector 2048 "
                  "op 0x0:(READ) flags 0x0 phys_seg 1 prio class 0\n"
                  "2024-05-01 10:22:40.500 E  kernel[0:0] Buffer I/O error on dev sdc2 (disk3s2), logical block 0, "
                  "async page read\n"
                  "2024-05-01 10:22:41.000 Df kernel[0:0] Buffer I/O error on dev nvme0n1p2 (disk0s2), logical block 0, "
                  "async page read\n"
                  "2024-05-01 10:23:30.000 E  kernel[0:0] I/O error, dev sdc (disk5), sector 88 op 0x0:(READ)\n");
}

// Lines of the storage stack as kernels print them, and what each names in its device field.
TEST(KernelStorageLineTests, TheStorageStacksFormsAndTheirDeviceFields) {
    using Kind = host::KernelStorageLineKind;
    const std::tuple<const char*, Kind, const char*> cases[] = {
        {"I/O error, dev sdb, sector 2048 op 0x0:(READ) flags 0x80700 phys_seg 1 prio class 2", Kind::failedRequest,
         "sdb"},
        {"blk_update_request: I/O error, dev vda, sector 1953525100 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 0",
         Kind::failedRequest, "vda"},
        {"print_req_error: I/O error, dev sda, sector 8", Kind::failedRequest, "sda"},
        {"critical medium error, dev sdb, sector 183741952 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2",
         Kind::failedRequest, "sdb"},
        {"blk_update_request: critical target error, dev nvme0n1, sector 2048", Kind::failedRequest, "nvme0n1"},
        {"timeout error, dev dm-0, sector 4096 op 0x1:(WRITE) flags 0x8800 phys_seg 1 prio class 2",
         Kind::failedRequest, "dm-0"},
        {"Buffer I/O error on dev sdb1, logical block 22967744, async page read", Kind::failedBlock, "sdb1"},
        {"Buffer I/O error on device mmcblk0p1, logical block 0", Kind::failedBlock, "mmcblk0p1"},
        {"loop3: detected capacity change from 0 to 2048", Kind::capacityChange, "loop3"},
        {"sd 2:0:0:0: [sdb] tag#5 Sense Key : Medium Error [current]", Kind::scsiDisk, "sdb"},
        {"sd 2:0:0:0: [sdb] tag#5 Add. Sense: Unrecovered read error - auto reallocate failed", Kind::scsiDisk, "sdb"},
        {"sd 10:0:0:1: [sdaa] Attached SCSI removable disk", Kind::scsiDisk, "sdaa"},
        {"virtio_blk virtio1: [vda] 41943040 512-byte logical blocks (21.5 GB/20.0 GiB)", Kind::virtioDisk, "vda"},
        {"ata1.00: exception Emask 0x0 SAct 0x800 SErr 0x0 action 0x0", Kind::ataPort, "ata1.00"},
        {"ata1.00: failed command: READ FPDMA QUEUED", Kind::ataPort, "ata1.00"},
        {"ata1.00: error: { UNC }", Kind::ataPort, "ata1.00"},
        {"ata3: hard resetting link", Kind::ataPort, "ata3"},
        {"nvme0n1: Read(0x2) @ LBA 2048, 8 blocks, Unrecovered Read Error (sct 0x2 / sc 0x81) DNR",
         Kind::nvmeNamespace, "nvme0n1"},
        {"nvme nvme0: I/O 123 QID 4 timeout, aborting", Kind::nvmeController, "nvme0"},
        {"nvme nvme0: I/O tag 12 (100c) opcode 0x2 (I/O Cmd) QID 4 timeout, aborting", Kind::nvmeController, "nvme0"},
        {"mmcblk0: error -110 transferring data, sector 2048, nr 8, cmd response 0x900, card status 0xb00",
         Kind::memoryCard, "mmcblk0"},
    };
    for (const auto& [message, kind, device] : cases) {
        const auto line = host::kernelStorageLine(message);
        ASSERT_TRUE(line) << message;
        EXPECT_EQ(line->kind, kind) << message;
        EXPECT_EQ(line->device(message), device) << message;
    }
    for (const char* other : {"usb 2-1: new SuperSpeed USB device number 3 using xhci_hcd", "disk3s1: I/O error",
                              "EXT4-fs (sdb1): mounted filesystem with ordered data mode", "I/O error, dev , sector 8",
                              "I/O error, dev sdb", "sd 2:0:0:0: [1234] Sense Key : Medium Error"}) {
        EXPECT_FALSE(host::kernelStorageLine(other)) << other;
    }
}

// What a line says went wrong comes from its status, sense key or error fields, and the alias the log tool listed
// after its device field is read back from that place only.
TEST(KernelStorageLineTests, FailuresComeFromTheFormsOwnFields) {
    using Failure = host::KernelStorageFailure;
    const std::tuple<const char*, Failure, const char*> cases[] = {
        {"I/O error, dev sdb (disk1), sector 2048 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2", Failure::medium,
         "disk1"},
        {"critical medium error, dev sdb, sector 8", Failure::medium, ""},
        // Other words after the fields are not the status.
        {"timeout error, dev sdb (disk1), sector 8 op 0x0:(READ) uncorrectable media error disk7", Failure::trouble,
         "disk1"},
        {"Buffer I/O error on dev sdb1 (disk1s1), logical block 0, async page read", Failure::medium, "disk1s1"},
        {"sd 2:0:0:0: [sdb (disk1)] tag#5 Sense Key : Medium Error [current]", Failure::medium, "disk1"},
        {"sd 2:0:0:0: [sdb] tag#5 Add. Sense: Unrecovered read error - auto reallocate failed", Failure::medium, ""},
        {"sd 2:0:0:0: [sdb] tag#5 Sense Key : Not Ready [current]", Failure::trouble, ""},
        {"sd 2:0:0:0: [sdb] Attached SCSI disk", Failure::none, ""},
        {"sd 2:0:0:0: [sdb] Medium Error uncorrectable", Failure::none, ""},
        {"virtio_blk virtio1: [vda (disk0)] 41943040 512-byte logical blocks (21.5 GB/20.0 GiB)", Failure::none,
         "disk0"},
        {"loop3 (disk4): detected capacity change from 0 to 2048", Failure::none, "disk4"},
        {"ata1.00: error: { UNC }", Failure::medium, ""},
        {"ata1.00: error: { ICRC ABRT }", Failure::trouble, ""},
        {"ata1.00: status: { DRDY ERR }", Failure::trouble, ""},
        {"ata1.00: cmd 60/08:00:00:08:00/00:00:00:00:00/40 tag 0 ncq dma 4096 in", Failure::trouble, ""},
        {"ata1.00: cmd 60/08:00:00:08:00/00:00:00:00:00/40 tag 0 ncq dma 4096 in\n         res "
         "41/40:00:00:08:00/00:00:00:00:00/40 Emask 0x409 (media error) <F>",
         Failure::medium, ""},
        {"ata3: EH complete", Failure::none, ""},
        {"nvme0n1 (disk2): Read(0x2) @ LBA 2048, 8 blocks, Unrecovered Read Error (sct 0x2 / sc 0x81) DNR",
         Failure::medium, "disk2"},
        {"nvme0n1: Write(0x1) @ LBA 0, 8 blocks, Invalid Field in Command (sct 0x0 / sc 0x2) DNR", Failure::trouble,
         ""},
        {"nvme nvme0: I/O 123 QID 4 timeout, aborting", Failure::trouble, ""},
        {"mmcblk0 (disk3): error -110 transferring data, sector 2048, nr 8", Failure::trouble, "disk3"},
    };
    for (const auto& [message, failure, alias] : cases) {
        const auto line = host::kernelStorageLine(message);
        ASSERT_TRUE(line) << message;
        EXPECT_EQ(line->failure, failure) << message;
        EXPECT_EQ(line->alias(message), alias) << message;
    }
    // Half a port line is none: its fields run to their end.
    for (const char* partial : {"ata1: cmd 00/", "ata1.00: cmd 60/08:00", "ata1: error: { UNC", "ata1: status: {",
                                "ata1.00: failed command: ", "ata1: exception Emask 0x0"}) {
        EXPECT_FALSE(host::kernelStorageLine(partial)) << partial;
    }
}

// A process names itself (up to 15 bytes) and the kernel writes lines about it that begin with that name or carry it
// further on: named after the start of every storage form, its lines are still no storage line.
TEST(KernelStorageLineTests, AProcessNamedAfterAFormIsNoDevice) {
    const std::vector<std::string> forms = {
        "I/O error vda",  // the name that made a crash a disk error
        "I/O error, dev sdb, sector 2048", "blk_update_request: I/O error, dev vda, sector 8",
        "critical medium error, dev sdb, sector 8", "Buffer I/O error on dev sdb1, logical block 0",
        "sd 2:0:0:0: [sdb] tag#5 Sense Key : Medium Error", "virtio_blk virtio1: [vda] 8 512-byte logical blocks",
        "ata1.00: error: { UNC }", "ata1.00: cmd 60/08:00:00:08:00/00:00:00:00:00/40 tag 0", "ata3: EH complete",
        "nvme0n1: Read(0x2) @ LBA 2048, 8 blocks, Unrecovered Read Error", "nvme nvme0: I/O 123 QID 4 timeout",
        "mmcblk0: error -110 transferring data", "loop3: detected capacity change from 0 to 2048",
        "mmcblk0: mmc0:aaaa SC32G 29.7 GiB",
        // The shortest starts of the port's lines, whole within a name.
        "ata1: cmd 00/", "ata1.0: cmd 00/", "ata2: cmd 60/", "ata1: error: { ", "ata1: status: {",
        "ata1: SError: {", "ata1: irq_stat ", "ata1: failed co", "ata1: exception",
    };
    // The kernel's lines that begin with a process's name, or carry it within.
    const std::vector<std::string> lines = {
        "{}[2464]: segfault at 0 ip 000055d3c2a1b139 sp 00007ffd5e3c1a40 error 6 in a.out[55d3c2a1b000+1000] likely "
        "on CPU 3 (core 3, socket 0)",
        "{}[2464]: segfault at 10 ip 000055d3c2a1b139 sp 00007ffd5e3c1a40 error 6",
        "traps: {}[2464] general protection fault ip:55d3c2a1b139 sp:7ffd5e3c1a40 error:0 in a.out[55d3c2a1b000+1000]",
        "traps: {}[2464] trap invalid opcode ip:55d3c2a1b139 sp:7ffd5e3c1a40 error:0 in a.out[55d3c2a1b000+1000]",
        "{} invoked oom-killer: gfp_mask=0x140cca(GFP_HIGHUSER_MOVABLE|__GFP_COMP), order=0, oom_score_adj=0",
        "{}: page allocation failure: order:4, mode:0x40dc0(GFP_KERNEL|__GFP_COMP|__GFP_ZERO), nodemask=(null)",
        "Out of memory: Killed process 2464 ({}) total-vm:123456kB, anon-rss:1234kB, file-rss:0kB",
        "{} (2464): drop_caches: 3",
        // Faulting in a file the process named with the words of a disk's failure.
        "{}[22289]: segfault at 0 ip 00007f2a1c000000 sp 00007ffd5e3c1a40 error 15 in media error disk0 "
        "uncorrectable corrupt I/O error, dev sda, sector 8[7f2a1c000000+1000]",
    };
    for (const auto& form : forms) {
        const auto name = form.substr(0, 15);
        for (const auto& line : lines) {
            const auto message = fmt::format(fmt::runtime(line), name);
            EXPECT_FALSE(host::kernelStorageLine(message)) << message;
            EXPECT_TRUE(host::attachedNames(message).empty()) << message;
            EXPECT_FALSE(host::readErrorOf("3,1,1,-;" + message, {"vda", "sdb", "sdb1"})) << message;
        }
    }
}

TEST(LogShowTests, KernelAttachLinesOfOneName) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"loop1: detected capacity change from 0 to 2048", "loop1", true},
        {"loop10: detected capacity change from 0 to 2048", "loop1", false},
        {"loop1: detected capacity change from 2048 to 4096", "loop1", false},  // a resize, not an attach
        {"sd 2:0:0:0: [sdb] Attached SCSI removable disk", "sdb", true},
        {"sd 2:0:0:0: [sdb] 1953525168 512-byte logical blocks: (1.00 TB/932 GiB)", "sdb", true},
        {"sd 2:0:0:0: [sdb] Sense Key : Medium Error [current]", "sdb", false},
        {"sd 2:0:0:0: [sdbc] Attached SCSI disk", "sdb", false},
        {"virtio_blk virtio1: [vdb] 2097152 512-byte logical blocks (1.07 GB/1.00 GiB)", "vdb", true},
        {"mmcblk0: mmc0:aaaa SC32G 29.7 GiB", "mmcblk0", true},
        {"I/O error, dev loop1, sector 8 op 0x0:(READ)", "loop1", false},
    };
    for (const auto& [message, name, attach] : cases) {
        EXPECT_EQ(host::isKernelAttachLine(message, name), attach) << message;
    }
}

TEST(LogShowTests, KernelLinesAreDatedFromTheKernelsClock) {
    const auto origin = at(1714550000);
    // The ring buffer's records: level (and facility), sequence, the kernel's stamp in microseconds, flags.
    const struct {
        const char* record;
        std::optional<std::pair<int, std::string>> entry;  // level and message; none when skipped
    } cases[] = {
        {"3,100,8953123456,-;ata3.00: failed command: READ FPDMA QUEUED\n SUBSYSTEM=scsi\n DEVICE=+scsi:2:0:0:0\n",
         std::pair{3, "ata3.00: failed command: READ FPDMA QUEUED"}},
        {"6,101,1,-;sd 2:0:0:0: [sdb] Sense Key : Medium Error [current]\n",
         std::pair{6, "sd 2:0:0:0: [sdb] Sense Key : Medium Error [current]"}},
        {"2,102,8954000000,-,caller=T12;critical", std::pair{2, "critical"}},
        {"3,103,8954000000,c;a\\x5cb \\x0a two lines \\xzz", std::pair{3, "a\\b \n two lines \\xzz"}},
        // A program's line written into the buffer (facility user) is not the kernel's.
        {"14,104,8955000000,-;disk0: I/O error, from a program", std::nullopt},
        {"a line without its header", std::nullopt},
        {"3,105,-;no stamp", std::nullopt},
        {"3,106,12.5,-;a stamp that is no count", std::nullopt},
        {"3,107,8955000000,-", std::nullopt},
    };
    std::vector<host::KernelLogEntry> entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const auto entry = host::parseKernelRecord(c.record, origin);
        ASSERT_EQ(entry.has_value(), c.entry.has_value());
        if (!entry) continue;
        EXPECT_EQ(std::pair(entry->priority, entry->message), *c.entry);
        entries.push_back(*entry);
    }
    EXPECT_EQ(entries[0].time.time_since_epoch(), std::chrono::microseconds(1714558953123456));
    EXPECT_EQ(entries[1].time, origin + std::chrono::microseconds(1));
    // A buffer that cannot be opened is no reading.
    EXPECT_FALSE(host::readKernelRingBuffer(origin, "/nonexistent/kmsg"));
    // In the listing an error is an error, as on the journal path.
    EXPECT_NE(host::compactLogLine(entries[0]).find(" E  kernel[0:0] ata3.00"), std::string::npos);

    // The journal's kernel stamp is read the same way; its own receiving time only where the stamp is missing.
    const auto journal = host::parseJournalJson(
        R"j({"__REALTIME_TIMESTAMP":"1714558954000000","_SOURCE_MONOTONIC_TIMESTAMP":"8953123456","MESSAGE":"a"})j" "\n"
        R"j({"__REALTIME_TIMESTAMP":"1714558960000000","MESSAGE":"b"})j" "\n",
        origin);
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0].time, entries[0].time);
    EXPECT_EQ(journal[1].time.time_since_epoch(), std::chrono::seconds(1714558960));
}

// The machine's own ring buffer, read to its newest record: the kernel's lines of this boot.
TEST(LogShowTests, TheRingBufferIsReadToItsNewestRecord) {
    if (::geteuid() != 0) GTEST_SKIP() << "the ring buffer may be closed to other users";
    const auto origin = host::kernelClockOrigin();
    const auto entries = host::readKernelRingBuffer(origin);
    ASSERT_TRUE(entries);
    ASSERT_FALSE(entries->empty());
    // Stamped by the kernel's clock since boot, which runs with the monotonic clock the origin is taken from.
    for (const auto& entry : *entries) {
        EXPECT_GE(entry.time, origin);
        EXPECT_LE(entry.time, std::chrono::system_clock::now() + 1s);
        EXPECT_LE(entry.priority, 7);
    }
}

// An empty journal is an empty log only for a caller who may see the system's messages of a journal that
// keeps files; otherwise the ring buffer decides, and when it was refused too, nothing was read, and the
// caller is told what would read it on this machine.
TEST(LogShowTests, WhichSourceCountsAsRead) {
    const std::vector<host::KernelLogEntry> one{{std::chrono::system_clock::time_point{}, 3, "sda: I/O error"}};
    const std::vector<host::KernelLogEntry> none;
    struct Case {
        std::optional<std::vector<host::KernelLogEntry>> journal;
        std::optional<std::vector<host::KernelLogEntry>> ring;
        bool seesSystemJournal;
        bool journalHoldsFiles;
        std::optional<std::size_t> read;  // how many entries; none when the log counts as unread
    };
    for (const auto& c : {Case{one, std::nullopt, false, true, 1}, Case{none, one, false, true, 1},
                          Case{std::nullopt, none, false, true, 0}, Case{none, std::nullopt, true, true, 0},
                          Case{none, std::nullopt, false, true, std::nullopt},
                          Case{std::nullopt, std::nullopt, true, true, std::nullopt},
                          // an adm member on a machine whose journal keeps nothing, dmesg restricted
                          Case{none, std::nullopt, true, false, std::nullopt}, Case{none, one, true, false, 1}}) {
        const host::KernelMessageSources sources{c.journal, c.ring, c.seesSystemJournal, c.journalHoldsFiles};
        const auto messages = host::readableKernelMessages(sources);
        ASSERT_EQ(messages.has_value(), c.read.has_value());
        if (messages) {
            EXPECT_EQ(messages->size(), *c.read);
        } else {
            EXPECT_EQ(host::kernelLogRefusal(sources), c.journalHoldsFiles ? host::kernelLogRefusedMessage
                                                                          : host::kernelLogWithoutJournalMessage);
        }
    }
    // Where no journal runs at all, no journal setting is advised: only root reads the log there.
    host::KernelMessageSources noDaemon{std::vector<host::KernelLogEntry>{}, std::nullopt, true, false, false};
    EXPECT_FALSE(host::readableKernelMessages(noDaemon));
    EXPECT_EQ(host::kernelLogRefusal(noDaemon), host::kernelLogWithoutJournalDaemonMessage);
    noDaemon.journalHoldsFiles = true;
    EXPECT_EQ(host::kernelLogRefusal(noDaemon), host::kernelLogRefusedMessage);
}

// The daemon runs where it listens, whatever is installed.
TEST(LogShowTests, TheJournalDaemonRunsWhereItsSocketIs) {
    testsupport::TempDir dir("journal-daemon");
    const host::LinuxRoot root{dir.path()};
    std::filesystem::create_directories(dir / "run/systemd/journal");
    testsupport::writeFile(dir / "run/systemd/journal/socket", "");
    EXPECT_FALSE(host::journalDaemonRuns(root));
    std::filesystem::remove(dir / "run/systemd/journal/socket");
    const int listener = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (dir / "run/systemd/journal/socket").string();
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_TRUE(host::journalDaemonRuns(root));
    ::close(listener);
}

// Only journal files count, in a machine's folder below the volatile or the persistent place; a folder made
// for a journal that never wrote is no journal.
TEST(LogShowTests, TheJournalHoldsFilesOnlyWhenItWroteSome) {
    testsupport::TempDir dir("journal-files");
    const host::LinuxRoot root{dir.path()};
    std::filesystem::create_directories(dir / "var/log/journal/0123456789abcdef0123456789abcdef");
    std::filesystem::create_directories(dir / "run/log/journal");
    testsupport::writeFile(dir / "var/log/journal/README", "");
    EXPECT_FALSE(host::systemJournalHoldsFiles(root));
    for (const char* file : {"run/log/journal/0123456789abcdef0123456789abcdef/system.journal",
                             "var/log/journal/0123456789abcdef0123456789abcdef.ns/system@0001-0002.journal~"}) {
        testsupport::TempDir machine("journal-files");
        testsupport::writeFile(machine / file, "LPKSHHRH");
        EXPECT_TRUE(host::systemJournalHoldsFiles(host::LinuxRoot{machine.path()})) << file;
    }
}

// On this machine, where dmesg is restricted, as an ordinary user outside adm and systemd-journal, and as a
// member of adm where the journal keeps no files: the stand-in says the log could not be read and what would
// read it here, instead of printing an empty (clean) listing.
TEST(LogProgramTests, AUserKeptFromTheKernelLogIsToldSo) {
    if (::getuid() != 0) GTEST_SKIP() << "runs as root, which runs the stand-in as nobody";
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    const auto asNobody = [](const std::string& groups, const std::string& program,
                             const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"--reuid=65534", "--regid=65534", groups, "--", program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        testsupport::ProgramOptions options;
        options.environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
        return testsupport::runProgram("/usr/bin/setpriv", command, options);
    };
    if (asNobody("--clear-groups", "/usr/bin/dmesg", {"--kernel"}).exitCode == 0) {
        GTEST_SKIP() << "dmesg is open to every user here (kernel.dmesg_restrict = 0)";
    }
    const bool journalKept = host::systemJournalHoldsFiles();
    std::vector<std::string> groupSets{"--clear-groups"};
    if (!journalKept) groupSets.push_back("--groups=adm");
    const auto log = fs::path(buildpaths::bundleDir) / "Contents/Resources/bin/log";
    for (const auto& groups : groupSets) {
        const auto run = asNobody(groups, log.string(), {"show", "--last", "2h", "--style", "compact"});
        EXPECT_EQ(run.exitCode, host::kernelLogRefusedStatus) << groups;
        EXPECT_EQ(run.standardOutput, "") << groups;
        EXPECT_EQ(run.standardError, journalKept                 ? host::kernelLogRefusedMessage
                                     : host::journalDaemonRuns() ? host::kernelLogWithoutJournalMessage
                                                                 : host::kernelLogWithoutJournalDaemonMessage)
            << groups;
    }
}

TEST(LogProgramTests, ReplaysTheRecordingOnASimulatedMachineAndRefusesOtherCommands) {
    const std::vector<std::string> show = {"show", "--last", "24h", "--style", "compact", "--predicate", storagePredicate};
    const auto machine = testsupport::onSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
    const auto replay = testsupport::runBundleProgram("Resources/bin/log", show, machine);
    EXPECT_EQ(replay.exitCode, 0);
    EXPECT_EQ(replay.standardOutput, testsupport::readFile(*machine.machine / "log/show.txt"));

    const auto quiet = testsupport::runBundleProgram("Resources/bin/log", show,
                                                     testsupport::onSimulatedMachine("macbook-pro-nvme"));
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.standardOutput, testsupport::readFile(testsupport::machineFolder("macbook-pro-nvme") / "log/show.txt"));

    const auto linux = testsupport::runBundleProgram("Resources/bin/log", show);
    EXPECT_EQ(linux.exitCode, 0);
    EXPECT_TRUE(linux.standardOutput.starts_with("Filtering the log data using")) << linux.standardOutput;

    EXPECT_EQ(testsupport::runBundleProgram("Resources/bin/log", {"stream"}).exitCode, 64);

    // A recording of a log that was kept from the user.
    testsupport::TempDir copy("log-refused");
    const auto refusedMachine = copy / "machine";
    fs::copy(*machine.machine, refusedMachine, fs::copy_options::recursive);
    testsupport::writeFile(refusedMachine / "log/refused", "");
    testsupport::ProgramOptions refusedOptions;
    refusedOptions.machine = refusedMachine;
    const auto refused = testsupport::runBundleProgram("Resources/bin/log", show, refusedOptions);
    EXPECT_EQ(refused.exitCode, host::kernelLogRefusedStatus);
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_EQ(refused.standardError, host::kernelLogRefusedMessage);
}

// The kernel's lines about a read of the system's own probe (its disk or a partition of it, at the read's time,
// at one of its sectors where the line names one) are the probe's; every other line stays the disk's. The record
// holds the reads of many disks, out of time order, and one long read that began well before the line.
TEST(ProbeReadLines, OnlyLinesAboutTheProbesOwnReadsAreMarked) {
    if (::geteuid() != 0) GTEST_SKIP() << "the record read back is root's";
    const auto t0 = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    std::vector<host::ProbeRead> kept;
    for (int disk = 0; disk < 200; ++disk) {
        if (disk == 5 || disk == 7) continue;
        for (int second = 300; second > -300; second -= 30) {
            const auto asked = t0 + std::chrono::seconds(second + disk);
            kept.push_back({"loop" + std::to_string(disk), 0, 8, asked, asked + 1s});
        }
    }
    kept.push_back({"loop7", 0, 8, t0 + 10s, t0 + 11s});
    kept.push_back({"loop7", 100, 8, t0 - 30s, t0 + 30s});
    kept.push_back({"loop5", 0, 8, t0, t0 + 2s});
    kept.push_back({"sdb", 4096, 128, t0, t0 + 1s});
    // Kept by root's probes, read back as the log tool reads them.
    testsupport::TempDir dir("drevon-probe-reads");
    testsupport::writeFile(dir / "proc/sys/kernel/random/boot_id", "b1\n");
    host::keepProbeReads(host::probeReadRecordBeside(dir / "run/drevon/disk-content.json"), "b1", kept);
    const auto reads = host::probeReadsOf(host::LinuxRoot{dir.path()});
    ASSERT_EQ(reads.size(), kept.size());
    host::ProbeReadLines lines([&] { return reads; });
    const struct {
        const char* message;
        std::chrono::seconds after;
        bool probes;
    } cases[] = {
        {"I/O error, dev loop5, sector 0 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 2s, true},
        {"I/O error, dev loop5, sector 7 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 0s, true},
        {"Buffer I/O error on dev loop5, logical block 0, async page read", 1s, true},
        {"sd 2:0:0:0: [sdb] tag#3 FAILED Result: hostbyte=DID_OK driverbyte=DRIVER_OK", 1s, true},
        {"critical medium error, dev sdb, sector 4100 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2", 1s, true},
        {"Buffer I/O error on dev sdb1, logical block 12, async page read", 1s, true},
        {"I/O error, dev loop7, sector 100 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 20s, true},
        // Another sector, another disk, another time: the user's own errors.
        {"I/O error, dev loop5, sector 8 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 1s, false},
        {"critical medium error, dev sdb, sector 4224 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2", 1s, false},
        {"I/O error, dev loop50, sector 0 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 1s, false},
        {"I/O error, dev sdc, sector 4096 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2", 1s, false},
        {"I/O error, dev loop5, sector 0 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 60s, false},
        {"I/O error, dev loop7, sector 100 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 40s, false},
        {"EXT4-fs (loop5): mounted filesystem with ordered data mode", 1s, false},
        // A line that already carries the mark is shown as it is.
        {"[PROBE] I/O error, dev loop5, sector 0 op 0x0:(READ) flags 0x4000 phys_seg 1 prio class 2", 1s, false},
    };
    for (const auto& c : cases) EXPECT_EQ(lines.isAboutProbeRead(c.message, t0 + c.after), c.probes) << c.message;

    // A record of another boot, or one cut short within a line, gives no reads.
    const auto record = host::probeReadRecordBeside(dir / "run/drevon/disk-content.json");
    const auto whole = testsupport::readFile(record);
    for (const auto& damaged : {std::string("drevon probe reads 1\nboot b0\nsdb 4096 128 1 2\n"),
                                whole.substr(0, whole.size() - 3)}) {
        testsupport::writeFile(record, damaged);
        EXPECT_TRUE(host::probeReadsOf(host::LinuxRoot{dir.path()}).empty()) << damaged.substr(0, 40);
    }
}

// The listing asks for the probes' reads only when a line it lists names a disk, and once; the predicate judges
// the kernel's message, never the mark, which the listed line about a probe read then begins with.
TEST(ProbeReadLines, TheReadsAreAskedForOnlyForAListedLineThatNamesADisk) {
    const auto t0 = at(1714558953);
    const auto entries = [&](std::vector<std::string> messages) {
        std::vector<host::KernelLogEntry> listed{{t0 - 48h, 3, "I/O error, dev sdb, sector 2048 (before the window)"}};
        for (auto& message : messages) listed.push_back({t0, 3, std::move(message)});
        return listed;
    };
    const auto show = [&](std::vector<std::string> messages, const std::string& predicate, int& asked) {
        const auto request = host::parseLogShowArguments({"show", "--last", "24h", "--predicate", predicate});
        const host::ProbeReadLines lines([&] {
            ++asked;
            return std::vector<host::ProbeRead>{{"sdb", 2048, 8, t0 - 1s, t0}};
        });
        return host::showKernelLog(entries(std::move(messages)), t0 - 24h, *request, sampleAliases(), lines);
    };
    int asked = 0;
    // An ATA port's line names no disk; the attach line names one but is not listed.
    const auto unnamed =
        show({"ata3.00: failed command: READ FPDMA QUEUED", "sd 2:0:0:0: [sdb] Attached SCSI removable disk"},
             "eventMessage CONTAINS 'failed'", asked);
    EXPECT_EQ(asked, 0);
    EXPECT_NE(unnamed.find("] ata3.00: failed command: READ FPDMA QUEUED\n"), std::string::npos) << unnamed;
    EXPECT_EQ(unnamed.find("Attached"), std::string::npos) << unnamed;

    const std::vector<std::string> named{"I/O error, dev sdb, sector 2048", "I/O error, dev sdb, sector 4096"};
    asked = 0;
    const auto marked = show(named, "eventMessage BEGINSWITH 'I/O error'", asked);
    EXPECT_EQ(asked, 1);
    EXPECT_NE(marked.find("] [PROBE] I/O error, dev sdb (disk1), sector 2048\n"), std::string::npos) << marked;
    EXPECT_NE(marked.find("] I/O error, dev sdb (disk1), sector 4096\n"), std::string::npos) << marked;
    asked = 0;
    const auto none = show(named, "eventMessage BEGINSWITH '[PROBE]'", asked);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(none.find("kernel[0:0]"), std::string::npos) << none;
}

}  // namespace

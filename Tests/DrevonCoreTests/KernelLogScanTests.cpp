/*
 * Checks how kernel log text turns into disk error events: which lines count, what disk and
 * severity they get, and which lines belong to one failed request. Tests of the text call the
 * static parser directly. Tests of a whole scan write a small shell script as the log tool, so the
 * command line, the exit status and the device lists are covered too. A scan separates drive
 * errors, errors of other devices and lines of the system's own probe, and caps the lists while
 * the counts stay complete. It also tells a log that was not read from one without errors.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <fmt/format.h>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::KernelDiskLogEvent;
using drevon::KernelDriverTelemetryReader;
using Severity = drevon::SmartAttributeSeverity;

// The default of 40 equals the limit that the scan tests pass, so both routes cut at the same
// place.
std::vector<KernelDiskLogEvent> parse(std::string_view output, std::int64_t maxEvents = 40) {
    return KernelDriverTelemetryReader::parseKernelLogOutput(output, maxEvents);
}

// The first two words are taken as the timestamp without checking that they are a date, which is
// why "apfs: disk5" lands there and the event has no disk. Extra spaces between the two are
// reduced to one, but those before the message stay except for the first. A line of one word has
// no timestamp, and a line of two words keeps its whole text as the message as well. A slice such
// as disk3s1 is reported as its disk, disk3.
TEST(KernelLogScanTests, LineSplitsIntoTimestampMessageDiskAndSeverity) {
    struct Case {
        const char* line;
        const char* timestamp;
        const char* message;
        std::optional<std::string> disk;
        Severity severity;
    };
    const Case cases[] = {
        {"2024-11-18 09:14:02.118 Df kernel[0:1b4] disk3s1: I/O error", "2024-11-18 09:14:02.118",
         "Df kernel[0:1b4] disk3s1: I/O error", "disk3", Severity::critical},
        {"2024-11-18  09:14:02.118   E kernel disk12: command timeout, port reset", "2024-11-18 09:14:02.118",
         "  E kernel disk12: command timeout, port reset", "disk12", Severity::warning},
        {"2024-11-18 09:14:02 kernel: Media Error on unknown device", "2024-11-18 09:14:02",
         "kernel: Media Error on unknown device", std::nullopt, Severity::critical},
        // The disk is looked for in the message only.
        {"apfs: disk5 metadata corrupt", "apfs: disk5", "metadata corrupt", std::nullopt, Severity::critical},
        {"disk2:error", "", "disk2:error", "disk2", Severity::warning},
        {"uncorrectable disk7", "uncorrectable disk7", "uncorrectable disk7", "disk7", Severity::critical},
    };
    for (const auto& c : cases) {
        const auto events = parse(c.line);
        ASSERT_EQ(events.size(), 1u) << c.line;
        EXPECT_EQ(events[0].timestamp, c.timestamp) << c.line;
        EXPECT_EQ(events[0].message, c.message) << c.line;
        EXPECT_EQ(events[0].diskID, c.disk) << c.line;
        EXPECT_EQ(events[0].severity, c.severity) << c.line;
    }
}

TEST(KernelLogScanTests, LinesThatAreNotStorageErrorsAreSkipped) {
    // The first two are the tool's own heading lines, which quote the search words and would
    // otherwise match. The next three name a disk and an error but belong to sandbox, privacy or
    // entitlement messages. The rest lack a disk, lack an error word, or are blank.
    for (const char* line : {
             "Filtering the log data using \"disk error\"",
             "Timestamp               Ty Process[PID:TID] disk error",
             "2024-11-18 09:14:02.118 Df kernel disk3: error reading, Sandbox: deny",
             "2024-11-18 09:14:02.118 Df tccd disk3: I/O error for TCC",
             "2024-11-18 09:14:02.118 Df kernel missing entitlement for disk3 I/O error",
             "2024-11-18 09:14:02.118 Df kernel usb reset on port 3",
             "2024-11-18 09:14:02.118 Df kernel disk3 mounted",
             "   ",
         }) {
        EXPECT_TRUE(parse(line).empty()) << line;
    }
}

TEST(KernelLogScanTests, NewestLinesComeFirstUpToTheLimit) {
    // The first two lines end in CR LF and the others in LF, and both forms must parse. The tool
    // prints the oldest line first, so the result runs the other way.
    const std::string output =
        "2024-11-18 09:00:00.000 Df kernel disk1: I/O error one\r\n"
        "2024-11-18 10:00:00.000 Df kernel disk2: I/O error two\r\n"
        "2024-11-18 10:30:00.000 Df kernel nothing to see\n"
        "2024-11-18 11:00:00.000 Df kernel disk3: I/O error three\n";
    const auto all = parse(output);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].diskID, "disk3");
    EXPECT_EQ(all[2].diskID, "disk1");
    // Ids must differ between events of one scan.
    EXPECT_NE(all[0].id, all[1].id);

    const auto two = parse(output, 2);
    // The limit drops the oldest events: of three, disk3 and disk2 stay. A limit of 0 or below
    // gives an empty list.
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].diskID, "disk2");
    EXPECT_TRUE(parse(output, 0).empty());
    EXPECT_TRUE(parse(output, -1).empty());
}

// Lines the kernel wrote for failing reads, in the stand-in's compact form with the aliases in place.
constexpr const char* kReadaheadFailed =
    "2026-12-16 21:40:01.114 E  kernel[0:0] I/O error, dev disk112, sector 0 op 0x0:(READ) flags 0x80700 phys_seg 1 "
    "prio class 2\n";
// Same disk and sector as the readahead line, 2 ms later and with other flags, so flags cannot be
// used to tell requests apart.
constexpr const char* kPageRetryFailed =
    "2026-12-16 21:40:01.116 E  kernel[0:0] I/O error, dev disk112, sector 0 op 0x0:(READ) flags 0x0 phys_seg 1 prio "
    "class 2\n";
// This layer names a logical block instead of a sector, so it can only be joined by relating the
// two units. In these samples a block is 8 sectors: block 1 goes with sector 8.
constexpr const char* kBufferLayer =
    "2026-12-16 21:40:01.116 E  kernel[0:0] Buffer I/O error on dev disk112, logical block 0, async page read\n";

TEST(KernelLogScanTests, OneFailedRequestIsOneEventHoweverManyLinesTheKernelWrote) {
    const std::string oneRead = std::string(kReadaheadFailed) + kPageRetryFailed + kBufferLayer;
    struct Case {
        const char* what;
        std::string output;
        std::size_t events;
    };
    // Events stay apart when the time, the sector or the disk differs: 10 seconds between two
    // reads, sector 0 against sector 8, disk112 against disk3. The sense lines carry no sector and
    // are held together by tag#5. Their buffer line fits the failing sector too, since 22967744 *
    // 8 is 183741952.
    const Case cases[] = {
        {"readahead, page retry and buffer layer of one dd read", oneRead, 1},
        {"the same read run again ten seconds later", oneRead +
             "2026-12-16 21:40:11.520 E  kernel[0:0] I/O error, dev disk112, sector 0 op 0x0:(READ) flags 0x0 "
             "phys_seg 1 prio class 2\n"
             "2026-12-16 21:40:11.520 E  kernel[0:0] Buffer I/O error on dev disk112, logical block 0, async page "
             "read\n",
         2},
        {"a readahead whose pages fail one by one", std::string(kReadaheadFailed) + kPageRetryFailed + kBufferLayer +
             "2026-12-16 21:40:01.117 E  kernel[0:0] I/O error, dev disk112, sector 8 op 0x0:(READ) flags 0x0 "
             "phys_seg 1 prio class 2\n"
             "2026-12-16 21:40:01.117 E  kernel[0:0] Buffer I/O error on dev disk112, logical block 1, async page "
             "read\n",
         2},
        {"a drive's sense lines under one command tag",
         "2026-12-16 21:41:07.802 E  kernel[0:0] sd 2:0:0:0: [disk1] tag#5 Sense Key : Medium Error [current]\n"
         "2026-12-16 21:41:07.802 E  kernel[0:0] sd 2:0:0:0: [disk1] tag#5 Add. Sense: Unrecovered read error - auto "
         "reallocate failed\n"
         "2026-12-16 21:41:07.803 E  kernel[0:0] critical medium error, dev disk1, sector 183741952 op 0x0:(READ) "
         "flags 0x0 phys_seg 1 prio class 2\n"
         "2026-12-16 21:41:07.803 E  kernel[0:0] Buffer I/O error on dev disk1s2, logical block 22967744, async page "
         "read\n",
         1},
        {"the same sector failing on two disks", oneRead +
             "2026-12-16 21:40:01.118 E  kernel[0:0] I/O error, dev disk3, sector 0 op 0x0:(READ) flags 0x0 phys_seg "
             "1 prio class 2\n",
         2},
        {"lines without a time are never joined", "disk5: I/O error, sector 0\ndisk5: I/O error, sector 0\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.output).size(), c.events);
    }
    // The event is the request's first line, as grave as the gravest of its lines.
    const auto sense = parse(cases[3].output);
    // The index refers to the sense-line case, so a case inserted before it would change what is
    // checked here.
    ASSERT_EQ(sense.size(), 1u);
    EXPECT_EQ(sense[0].timestamp, "2026-12-16 21:41:07.802");
    EXPECT_EQ(sense[0].severity, Severity::critical);
    EXPECT_EQ(sense[0].diskID, "disk1");
}

// The kernel's lines are graded by their own fields and name the disk the log tool listed after their device
// field; a line about a crashed process names none, whatever its process and file are called.
TEST(KernelLogScanTests, KernelLinesAreGradedByTheirFormsFields) {
    // An empty severity means that no event is expected at all, while an empty disk with a
    // severity means an event that names no disk.
    struct Case {
        const char* message;
        std::optional<std::string> disk;
        std::optional<Severity> severity;  // none: no event
    };
    // Text after the recognised fields has no say: in the second case "timeout" makes it a warning
    // for disk1, although "uncorrectable" and disk7 follow. The loop device still gives an event
    // but has no disk name. In the segfault and trap lines the process name imitates a device
    // error, and the probe mark in front does not change the result.
    const Case cases[] = {
        {"sd 2:0:0:0: [sdb (disk1)] tag#5 Sense Key : Medium Error [current]", "disk1", Severity::critical},
        {"timeout error, dev sdb (disk1), sector 8 op 0x0:(READ) uncorrectable media error disk7", "disk1",
         Severity::warning},
        {"Buffer I/O error on dev nvme0n1p2 (disk0s2), logical block 0, async page read", "disk0", Severity::critical},
        {"I/O error, dev loop3, sector 0 op 0x0:(READ) flags 0x0 phys_seg 1 prio class 2", std::nullopt,
         Severity::critical},
        {"mmcblk0 (disk3): error -110 transferring data, sector 2048, nr 8", "disk3", Severity::warning},
        {"sd 2:0:0:0: [sdb (disk1)] Attached SCSI disk error", std::nullopt, std::nullopt},
        {"ata1: cmd 00/[22289]: segfault at 0 ip 00007f2a1c000000 sp 00007ffd5e3c1a40 error 4 in media error disk0"
         "[7f2a1c000000+1000]",
         std::nullopt, std::nullopt},
        {"I/O error, dev [2464]: segfault at 0 ip 0 sp 0 error 6 in uncorrectable disk2 corrupt[55d3c2a1b000+1000]",
         std::nullopt, std::nullopt},
        {"traps: disk0: I/O err[2464] trap invalid opcode ip:55d3c2a1b139 sp:7ffd5e3c1a40 error:0 in a.out",
         std::nullopt, std::nullopt},
        {"[PROBE] traps: disk0: I/O err[2464] trap invalid opcode ip:55d3c2a1b139", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The prefix is what marks the line as one from the kernel in compact form, so the message
        // is judged by its fields.
        const auto events = parse(std::string("2026-12-16 21:41:07.802 E  kernel[0:0] ") + c.message + "\n");
        if (!c.severity) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].diskID, c.disk);
        EXPECT_EQ(events[0].severity, *c.severity);
    }
}

// A scan over a log tool that prints `output`, with `aliases` as the machine's alias table.
drevon::KernelLogScan scanOf(const std::filesystem::path& folder, const std::string& output,
                             host::DiskAliasTable aliases = {}, const std::set<std::string>& listedImages = {}) {
    // The log text goes into its own file and the script only prints it, so quotes or dollar signs
    // in a log line are not interpreted by the shell. Each temporary stream is closed at the end
    // of its statement, so both files are complete before the tool runs.
    const auto lines = folder / "lines.txt";
    std::ofstream(lines) << output;
    const auto tool = folder / "log";
    std::ofstream(tool) << "#!/bin/sh\ncat '" << lines.string() << "'\n";
    // A newly written file is not executable, and the reader has to start this one as a program.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const KernelDriverTelemetryReader reader([] { return host::IORegistry(); }, tool, [aliases] { return aliases; });
    return reader.scanKernelDiskErrorLog(24, 40, listedImages);
}

// Errors of a device that is no drive are set aside before anything is cut: present, removed or never seen by
// any listing, each is counted under its own name, and the drive's errors keep their place in the list.
TEST(KernelLogScanTests, DevicesThatAreNoDriveAreSetAsideBeforeTheCap) {
    testsupport::TempDir folder("drevon-log-tool");
    host::DiskAliasTable aliases;
    // The flag after the device number decides: disk0 has true and counts as a drive, disk112 has
    // false and is set aside. The other two devices take different routes: loop9 is in no table,
    // and disk4 is named only in the set of listed images.
    aliases.disks.push_back({"disk0", "nvme0n1", "259:0", true, {}, {}, {}});
    aliases.disks.push_back({"disk112", "loop3", "7:3", false, {}, {}, {}});  // detached since
    std::string output = "2026-12-16 08:00:00.000 E  kernel[0:0] I/O error, dev disk0, sector 2048 op 0x0:(READ) "
                         "flags 0x0 phys_seg 1 prio class 2\n";
    // Each pass uses a new second and a new sector, so no two lines are joined and each device
    // ends up with exactly 30 events.
    for (int i = 0; i < 30; ++i) {
        output += fmt::format("2026-12-16 09:00:{:02}.000 E  kernel[0:0] I/O error, dev disk112, sector {} op "
                              "0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n",
                              i, i * 8);
        output += fmt::format("2026-12-16 09:01:{:02}.000 E  kernel[0:0] I/O error, dev loop9, sector {} op 0x0:(READ) "
                              "flags 0x0 phys_seg 1 prio class 2\n",
                              i, i * 8);
        output += fmt::format("2026-12-16 09:02:{:02}.000 E  kernel[0:0] I/O error, dev disk4, sector {} op 0x0:(READ) "
                              "flags 0x0 phys_seg 1 prio class 2\n",
                              i, i * 8);
    }
    const auto scan = scanOf(folder.path(), output, aliases, {"disk4"});
    using Source = drevon::KernelEventSource;
    EXPECT_EQ(scan.total(Source::drive), (drevon::KernelErrorCount{1, 1}));
    const auto aside = scan.countsByDisk(Source::notADrive);
    EXPECT_EQ(aside.size(), 3u);
    EXPECT_EQ(aside.at("disk112").events, 30);
    EXPECT_EQ(aside.at("loop9").events, 30);
    EXPECT_EQ(aside.at("disk4").events, 30);
    // The total is the drive's 1 plus 3 * 30 from the other devices, counted before the cap
    // applies.
    EXPECT_EQ(scan.eventCount(), 91);
    // The drive's one error is listed however many newer ones the images had; of theirs the newest 40.
    ASSERT_EQ(scan.events.size(), 41u);
    // The list is newest first. The 40 places for other devices go to the 30 errors of disk4 and
    // the last 10 of loop9, and the drive's error from 08:00 follows as number 41. One shared cap
    // would have pushed it out.
    EXPECT_EQ(scan.events.back().diskID, "disk0");
    EXPECT_EQ(scan.sourceOf(scan.events.back()), Source::drive);
    EXPECT_EQ(scan.events.front().diskID, "disk4");
    EXPECT_EQ(scan.sourceOf(scan.events.front()), Source::notADrive);
}

// The system's own probe reads are listed apart and never counted as errors; of many, the newest 40 are listed
// and all of them counted, as for a drive's own.
TEST(KernelLogScanTests, TheProbesOwnLinesAreCappedToTheNewestAndCounted) {
    testsupport::TempDir folder("drevon-log-tool");
    std::string output = "2026-12-16 08:00:00.000 E  kernel[0:0] I/O error, dev disk2, sector 2048 op 0x0:(READ) "
                         "flags 0x0 phys_seg 1 prio class 2\n";
    // The mark stands directly before the message, and apart from it these lines look like
    // ordinary read errors of disk3. Without it they would raise the error count from 1 to 46.
    for (int i = 0; i < 45; ++i) {
        output += fmt::format("2026-12-16 09:00:{:02}.000 E  kernel[0:0] {}I/O error, dev disk3, sector {} op "
                              "0x0:(READ) flags 0x0 phys_seg 1 prio class 2\n",
                              i, host::kProbeLineMark, i * 8);
    }
    const auto scan = scanOf(folder.path(), output);
    EXPECT_EQ(scan.eventCount(), 1);
    EXPECT_EQ(scan.ownProbeLineCount, 45);
    ASSERT_EQ(scan.ownProbeEvents.size(), 40u);
    // The lines run from second 0 to 44; keeping the newest 40 leaves 44 down to 5.
    EXPECT_EQ(scan.ownProbeEvents.front().timestamp, "2026-12-16 09:00:44.000");
    EXPECT_EQ(scan.ownProbeEvents.back().timestamp, "2026-12-16 09:00:05.000");
}

TEST(KernelLogScanTests, MessagesAreCutAtTwoHundredFortyCharacters) {
    // Multi-byte characters count once each.
    const std::string tail(300 - 17, 'x');
    std::string accented;
    // Each é is one character but two bytes in UTF-8, so a cut by bytes would give a shorter text
    // here.
    for (int i = 0; i < 300; ++i) accented += "é";
    const auto plain = parse("2024-11-18 09:14:02 disk1: I/O error" + tail);
    const auto wide = parse("2024-11-18 09:14:02 disk1: I/O error " + accented);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(plain[0].message, ("disk1: I/O error" + tail).substr(0, 240));
    // The text before the accents has 17 characters, which leaves 240 - 17 = 223 accented ones at
    // two bytes each. A result of 240 bytes would mean that the cut was made by bytes.
    EXPECT_EQ(wide[0].message.size(), 17u + 2 * 223);
}

TEST(KernelLogScanTests, RecordedMacReportsItsFailingDisk) {
    const testsupport::ScopedEnv machine(
        "DREVON_HOST_FIXTURE", testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    // The reader is built without arguments, so the environment variable set above is what leads
    // it to the recorded machine.
    const auto scan = KernelDriverTelemetryReader().scanKernelDiskErrorLog(24, 40);
    EXPECT_TRUE(scan.wasRead);
    const auto& events = scan.events;
    // The corruption notice names no disk and says none of the storage error words, so it is left out.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.front().timestamp, "2024-11-19 08:02:12.340");
    EXPECT_EQ(events.front().severity, Severity::warning);
    // The message names the slice disk1s2, while the event is filed under the whole disk, as the
    // loop below expects.
    EXPECT_EQ(events.back().message, "Df kernel[0:1b4] disk1s2: I/O error.");
    for (const auto& event : events) EXPECT_EQ(event.diskID, "disk1");
}

TEST(KernelLogScanTests, ToolIsAskedForOneToOneHundredSixtyEightHoursAndItsLinesReadWhateverItsStatus) {
    testsupport::TempDir folder("drevon-log-tool");
    const auto tool = folder.path() / "log";
    // The script prints the number of its arguments and the first six, so the event text itself
    // shows the command line. It then exits with 3, which must not discard the line it has already
    // printed.
    std::ofstream(tool) << "#!/bin/sh\n"
                           "echo \"2024-11-18 09:14:02.118 Df kernel disk2: I/O error $# $1 $2 $3 $4 $5 $6\"\n"
                           "exit 3\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const KernelDriverTelemetryReader reader([] { return host::IORegistry(); }, tool);
    // Hours are limited to the range from 1 to 168: 0 and -5 become 1h, and 500 becomes 168h.
    for (const auto& [hours, argument] : std::vector<std::pair<std::int64_t, std::string>>{
             {0, "1h"}, {-5, "1h"}, {24, "24h"}, {168, "168h"}, {500, "168h"}}) {
        const auto scan = reader.scanKernelDiskErrorLog(hours, 40);
        EXPECT_TRUE(scan.wasRead);
        const auto& events = scan.events;
        ASSERT_EQ(events.size(), 1u) << hours;
        // The seventh argument is the predicate text; it is counted but not printed, so its
        // wording can change without breaking this test.
        EXPECT_EQ(events[0].message,
                  "Df kernel disk2: I/O error 7 show --last " + argument + " --style compact --predicate");
    }

}

// A log that could not be read is never an empty one: neither a missing tool nor one that failed without a
// line of log (the stand-in refusing an ordinary user) reads as zero errors.
TEST(KernelLogScanTests, ALogThatWasNotReadIsNoCleanLog) {
    testsupport::TempDir folder("drevon-log-tool");
    const auto refusing = folder.path() / "refusing";
    // This tool and the empty one print the same heading to standard output; they differ in the
    // exit status and in the complaint on standard error. A heading is no line of log, so a
    // failing status here means that nothing was read.
    std::ofstream(refusing) << "#!/bin/sh\n"
                               "echo 'Filtering the log data using \"x\"'\n"
                               "echo 'log: the kernel log could not be read' >&2\n"
                               "exit 77\n";
    const auto empty = folder.path() / "empty";
    std::ofstream(empty) << "#!/bin/sh\necho 'Filtering the log data using \"x\"'\n";
    for (const auto& tool : {refusing, empty}) std::filesystem::permissions(tool, std::filesystem::perms::owner_all);

    struct Case {
        std::filesystem::path tool;
        bool wasRead;
    };
    // The file "absent" is never created, which covers a tool that cannot be started at all.
    for (const auto& c : {Case{refusing, false}, Case{folder.path() / "absent", false}, Case{empty, true}}) {
        SCOPED_TRACE(c.tool.filename().string());
        const auto scan = KernelDriverTelemetryReader([] { return host::IORegistry(); }, c.tool).scanKernelDiskErrorLog(500, 40);
        EXPECT_EQ(scan.wasRead, c.wasRead);
        EXPECT_TRUE(scan.events.empty());
        // The limited window is reported even when the log was not read, so 500 hours still show
        // as 168.
        EXPECT_EQ(scan.windowHours, 168);
    }
}

}  // namespace

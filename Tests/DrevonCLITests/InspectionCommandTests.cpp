// audit, check, panics, blockers, writers and kernel-errors run as the whole program on the simulated
// machines.

#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "HostPlatform/BuildPaths.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/OrdinaryAccountRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TextOccurrences.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramOptions;
using testsupport::ProgramRun;
using testsupport::drevon;
using testsupport::drevonOn;

const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";
const std::string kMacBookPro = "macbook-pro-nvme";
const std::string kMacBookAir = "macbook-air-disk-image";

std::string rule(int width) {
    std::string line;
    for (int i = 0; i < width; ++i) line += "─";
    return line;
}

TEST(InspectionCommands, CheckExitsWithTheGateLevelInBothForms) {
    for (const auto& machine : {kMacMini, kMacBookPro, kMacBookAir}) {
        SCOPED_TRACE(machine);
        testsupport::TempDir data("drevon-data");
        ProgramOptions options;
        options.environment["XDG_DATA_HOME"] = data.path().string();
        const auto text = drevonOn(machine, {"check"}, options);
        const auto json = drevonOn(machine, {"check", "--json"}, options);
        EXPECT_EQ(json.exitCode, text.exitCode);
        EXPECT_EQ(json.standardError, "");
        const auto record = host::parseJson(json.standardOutput);
        EXPECT_EQ(record.at("exitCode").get<int>(), json.exitCode);
        const std::vector<std::string> statuses{"OK", "WARNING", "CRITICAL"};
        ASSERT_TRUE(json.exitCode >= 0 && json.exitCode <= 2) << json.exitCode;
        EXPECT_EQ(record.at("status"), statuses[json.exitCode]);
        // The tag names the status; the summary after it does not say it again.
        const auto summary = record.at("summary").get<std::string>();
        const auto lead = statuses[json.exitCode] + " — ";
        ASSERT_TRUE(summary.starts_with(lead)) << summary;
        EXPECT_EQ(text.standardOutput.substr(0, text.standardOutput.find('\n')),
                  "[" + statuses[json.exitCode] + "] " + summary.substr(lead.size()));
        EXPECT_EQ(testsupport::occurrences(text.standardOutput, "\n  • "), record.at("findings").size());
        EXPECT_EQ(record.at("driveCount").get<int>() > 0, true);
        std::vector<std::string> keys;
        for (const auto& [key, value] : record.items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"driveCount", "exitCode", "findings", "status", "summary"}));
        EXPECT_TRUE(fs::exists(data / "Brantovel/Drevon/Simulated machines" / machine / "baselines.json"));
    }
    EXPECT_EQ(drevonOn(kMacMini, {"check"}).exitCode, 2);
}

TEST(InspectionCommands, PanicsListsTheRecentStorageReports) {
    const auto text = drevonOn(kMacMini, {"panics"});
    EXPECT_EQ(text.exitCode, 0);
    const auto lines = testsupport::linesOf(text.standardOutput);
    ASSERT_EQ(lines.size(), 4u) << text.standardOutput;
    EXPECT_EQ(lines[0], "Drevon Storage Kernel Panic Forensics (last 30 days): 1 report(s)");
    EXPECT_EQ(lines[1], rule(84));
    EXPECT_TRUE(lines[2].starts_with("  [CRITICAL] ")) << lines[2];
    EXPECT_TRUE(lines[2].ends_with(" · Kernel_2024-11-17-031122_Mac-mini.panic")) << lines[2];
    EXPECT_TRUE(lines[3].starts_with("      ")) << lines[3];

    const auto json = drevonOn(kMacBookPro, {"panics", "--days", "30", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const auto answer = host::parseJson(json.standardOutput);
    EXPECT_EQ(answer.at("foldersNotRead").size(), 0u);
    const auto& events = answer.at("panics");
    ASSERT_FALSE(events.empty());
    for (const auto& event : events) EXPECT_TRUE(event.at("occurredAt").get<std::string>().ends_with("Z"));

    // A machine with no report folder at all has nothing to read: that is no clean week.
    const auto unread = drevonOn(kMacBookAir, {"panics", "--days", "7"});
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_EQ(testsupport::linesOf(unread.standardOutput).front(),
              "Drevon Storage Kernel Panic Forensics (last 7 days): not checked (nothing could be read)");
    EXPECT_EQ(testsupport::linesOf(unread.standardOutput).back(), "  ⚠ No panic report folder was found.");

    // The same machine with its report folders there and empty: a clean week.
    const testsupport::TempDir folder("drevon-panics-empty");
    const auto machine = folder / "machine";
    std::filesystem::copy(testsupport::machineFolder(kMacBookAir), machine, std::filesystem::copy_options::recursive);
    for (const char* reports : {"system", "user"}) {
        std::filesystem::create_directories(machine / "DiagnosticReports" / reports);
    }
    testsupport::ProgramOptions options;
    options.machine = machine;
    const auto week = testsupport::drevon({"panics", "--days", "7"}, options);
    EXPECT_EQ(week.exitCode, 0);
    EXPECT_EQ(testsupport::linesOf(week.standardOutput).front(),
              "Drevon Storage Kernel Panic Forensics (last 7 days): 0 report(s)");
    EXPECT_EQ(testsupport::linesOf(week.standardOutput).back(),
              "  ✅ Clean: Zero NVMe/ANS2, APFS, or USB Storage kernel panic reports found.");
}

// "0 report(s)" stood above "Panic reports not read in …": where folders went unread the heading says what the
// audit says of them, on a recorded machine and on this one, for root and for an account that cannot list root's
// crash folders.
TEST(InspectionCommands, PanicsNeverCountsUnreadFoldersAsClean) {
    testsupport::TempDir copy("drevon-machine");
    const auto machine = copy / kMacMini;
    fs::copy(testsupport::machineFolder(kMacMini), machine, fs::copy_options::recursive);
    testsupport::writeFile(machine / "DiagnosticReports" / "refused", "user\n");
    ProgramOptions recorded;
    recorded.machine = machine;
    const auto heading = [](const ProgramRun& run) { return testsupport::linesOf(run.standardOutput).front(); };

    const auto incomplete = testsupport::runBundleProgram("MacOS/drevon", {"panics"}, recorded);
    EXPECT_EQ(incomplete.exitCode, 1);
    EXPECT_EQ(heading(incomplete), "Drevon Storage Kernel Panic Forensics (last 30 days): 1 (incomplete)");
    const auto reason = "  ⚠ Panic reports not read in " + (machine / "DiagnosticReports/user").string();
    EXPECT_NE(incomplete.standardOutput.find(reason), std::string::npos) << incomplete.standardOutput;

    const auto none = drevonOn("linux-vm-nothing-read", {"panics"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(heading(none), "Drevon Storage Kernel Panic Forensics (last 30 days): none in what could be read");

    // This machine: the heading follows what the JSON says was read, for each account.
    const auto program = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
    const auto asNobody = testsupport::ordinaryAccountUnavailable();
    for (const bool nobody : {false, true}) {
        if (nobody && asNobody) continue;
        SCOPED_TRACE(nobody ? "nobody" : "this account");
        const auto run = [&](const std::vector<std::string>& arguments) {
            return nobody ? testsupport::runAsNobody(program, arguments) : testsupport::drevon(arguments);
        };
        const auto text = run({"panics"});
        const auto answer = host::parseJson(run({"panics", "--json"}).standardOutput);
        const auto found = answer.at("panics").size();
        const bool unread = !answer.at("foldersNotRead").empty();
        EXPECT_EQ(text.exitCode, unread ? 1 : 0);
        const auto count = !unread ? std::to_string(found) + " report(s)"
                           : found == 0 ? std::string("none in what could be read")
                                        : std::to_string(found) + " (incomplete)";
        EXPECT_EQ(heading(text), "Drevon Storage Kernel Panic Forensics (last 30 days): " + count);
        if (unread) {
            EXPECT_EQ(text.standardOutput.find("Clean"), std::string::npos) << text.standardOutput;
        }
    }
}

// The container line is APFS's only where the disk utility lists an APFS container (a recorded Mac): a Linux
// machine's status, report and help carry no APFS words.
TEST(InspectionCommands, ALinuxMachineReadsNoAPFSWords) {
    testsupport::TempDir folder("drevon-no-apfs");
    for (const auto& machine : std::vector<std::optional<std::string>>{std::nullopt, "linux-vm-nothing-read"}) {
        SCOPED_TRACE(machine.value_or("this machine"));
        const ProgramOptions options = machine ? testsupport::onSimulatedMachine(*machine) : ProgramOptions{};
        const auto page = folder / (machine.value_or("here") + ".html");
        for (const auto& arguments : std::vector<std::vector<std::string>>{
                 {"status"}, {"help"}, {"triage"}, {"audit"}, {"report", "--out", page.string()}}) {
            const auto run = testsupport::drevon(arguments, options);
            EXPECT_EQ(run.standardOutput.find("APFS"), std::string::npos) << arguments.front() << run.standardOutput;
        }
        EXPECT_EQ(testsupport::readFile(page).find("APFS"), std::string::npos);
    }
    EXPECT_NE(drevonOn(kMacBookPro, {"status"}).standardOutput.find("\n    APFS Info:  "), std::string::npos);
}

TEST(InspectionCommands, BlockersOfADiskOrAMountPoint) {
    const auto disk = drevonOn(kMacMini, {"blockers", "/dev/disk3"});
    EXPECT_EQ(disk.exitCode, 0) << disk.standardError;
    const auto lines = testsupport::linesOf(disk.standardOutput);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Drevon Safe-Eject Blocker Inspector (/Volumes/SSD BACKUP): 4 locking process(es)");
    EXPECT_EQ(testsupport::occurrences(disk.standardOutput, "\n  • PID "), 4u);
    EXPECT_EQ(disk.standardOutput.find("safe to eject"), std::string::npos);
    EXPECT_EQ(drevonOn(kMacMini, {"blockers", "/Volumes/SSD BACKUP"}).standardOutput, disk.standardOutput);

    const auto idle = drevonOn(kMacMini, {"blockers", "/Volumes/Archive"});
    EXPECT_EQ(idle.exitCode, 0);
    EXPECT_EQ(idle.standardOutput,
              "Drevon Safe-Eject Blocker Inspector (/Volumes/Archive): 0 locking process(es)\n"
              "  ✅ Clean: No user processes holding open files — safe to eject.\n");

    // Root's answer has the shape everyone else's has: the list inside an object that says whose it is.
    const auto json = drevonOn(kMacMini, {"blockers", "disk3", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const auto answer = host::parseJson(json.standardOutput);
    ASSERT_TRUE(answer.is_object()) << json.standardOutput;
    EXPECT_EQ(answer.at("blockers").size(), 4u);
    EXPECT_EQ(answer.at("ownProcessesOnly"), false);
}

// A target that names nothing, or a volume lsof could not look at, is never called safe to eject.
TEST(InspectionCommands, BlockersNeverCallsAnUninspectedVolumeSafe) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string errorStart;
    };
    const std::vector<Case> cases{
        {{"blockers"}, 2, "Usage: drevon blockers <diskID-or-mountPath> [--json]\n"},
        {{"blockers", "--json"}, 2, "Usage: drevon blockers"},
        {{"blockers", "disk99"}, 2, "Blocker inspection error: no disk or mounted volume named disk99\n"},
        {{"blockers", "/Volumes/Nowhere"}, 2, "Blocker inspection error: no disk or mounted volume named /Volumes/Nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        const auto run = drevonOn(kMacMini, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.standardError.starts_with(c.errorStart)) << run.standardError;
        EXPECT_EQ(run.standardOutput.find("safe to eject"), std::string::npos);
    }

    // A folder inside a volume is not the volume.
    testsupport::TempDir folder("drevon-blockers");
    const auto inside = testsupport::runBundleProgram("MacOS/drevon", {"blockers", folder.path().string()});
    EXPECT_EQ(inside.exitCode, 2);
    EXPECT_TRUE(inside.standardError.starts_with("Blocker inspection error: ")) << inside.standardError;
    EXPECT_EQ(inside.standardOutput, "");
}

// The boot volume is never looked at: neither it nor a disk that holds it reads as safe to eject, and a
// failed inspection prints no count or list that could be taken for its result.
TEST(InspectionCommands, BlockersNeverCallsTheBootVolumeSafe) {
    const std::string bootVolume =
        "Blocker inspection error: / is the boot volume: it is not inspected and cannot be ejected.\n";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"blockers", "/"}, {"blockers", "/", "--json"}, {"blockers", "disk0"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = drevonOn(kMacMini, arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.standardError.find(bootVolume), std::string::npos) << run.standardError;
        EXPECT_EQ(run.standardOutput, "");
    }
}

// Without root, lsof sees only the user's own processes: an idle answer is no all-clear.
TEST(InspectionCommands, BlockersWithoutRootSaysWhoseProcessesWereSeen) {
    if (::getuid() != 0) GTEST_SKIP() << "runs as root, which runs the tool as nobody";
    constexpr const char* setpriv = "/usr/bin/setpriv";
    if (::access(setpriv, X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
    const auto tool = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
    const auto asNobody = [&](const std::vector<std::string>& arguments) {
        return testsupport::runAsNobody(tool, arguments, {}, testsupport::onSimulatedMachine(kMacMini));
    };
    const auto text = asNobody({"blockers", "/Volumes/Archive"});
    EXPECT_EQ(text.exitCode, 0) << text.standardError;
    EXPECT_EQ(text.standardOutput,
              "Drevon Safe-Eject Blocker Inspector (/Volumes/Archive): 0 locking process(es)\n"
              "  ⚠ Only your own processes were inspected: run as root to see those of every user.\n");
    // The JSON says so itself, beside the list: a script reading standard output alone is told too.
    const auto json = asNobody({"blockers", "/Volumes/Archive", "--json"});
    EXPECT_EQ(json.exitCode, 0);
    const auto answer = host::parseJson(json.standardOutput);
    ASSERT_TRUE(answer.is_object()) << json.standardOutput;
    EXPECT_EQ(answer.at("blockers"), host::Json::array());
    EXPECT_EQ(answer.at("ownProcessesOnly"), true);
    EXPECT_EQ(json.standardError, "Only your own processes were inspected: run as root to see those of every user.\n");
}

// lsof answering with an error is no answer: the volume may well be held open.
TEST(InspectionCommands, BlockersWhenLsofFails) {
    testsupport::TempDir copy("drevon-machine");
    const auto machine = copy / kMacMini;
    fs::copy(testsupport::machineFolder(kMacMini), machine, fs::copy_options::recursive);
    testsupport::writeFile(machine / "lsof" / "results.json", R"({
  "/Volumes/Archive": {"exitCode": 1, "stdout": "", "stderr": "lsof: status error on /Volumes/Archive: Permission denied\n"}
})");
    ProgramOptions options;
    options.machine = machine;
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"blockers", "/Volumes/Archive"},
                                                                       {"blockers", "/Volumes/Archive", "--json"}}) {
        SCOPED_TRACE(::testing::PrintToString(arguments));
        const auto run = testsupport::runBundleProgram("MacOS/drevon", arguments, options);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.standardError,
                  "Blocker inspection error: lsof could not inspect /Volumes/Archive: "
                  "lsof: status error on /Volumes/Archive: Permission denied\n");
        EXPECT_EQ(run.standardOutput, "");
    }
}

// The Mac mini was recorded by a user who could not read some processes' usage: its list says it holds
// only that user's processes, as blockers does; a table that shows every process says it is complete, in
// the same shape.
TEST(InspectionCommands, WritersListsTheHeaviestFirst) {
    const std::string ownOnly = "Only your own processes were inspected: run as root to see those of every user.";
    const auto run = drevonOn(kMacMini, {"writers", "--top", "3"});
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = testsupport::linesOf(run.standardOutput);
    ASSERT_EQ(lines.size(), 7u) << run.standardOutput;
    EXPECT_TRUE(lines[6].starts_with("  Write counts what a process handed to the system to write: ")) << lines[6];
    EXPECT_EQ(lines[0], "Drevon Top SSD TBW Writers (Top 3 active processes)");
    EXPECT_EQ(lines[1], rule(78));
    EXPECT_EQ(lines[2], "  ⚠ " + ownOnly);
    EXPECT_EQ(lines[3], "  PID 2210   rsync                      Write: 64.41 GB   Read: 64.42 GB   [HEAVY TBW]");

    const auto all = drevonOn(kMacMini, {"writers"});
    EXPECT_EQ(testsupport::linesOf(all.standardOutput).size(), 3u + 11u + 1u) << all.standardOutput;
    const auto json = drevonOn(kMacMini, {"writers", "--json"});
    const auto answer = host::parseJson(json.standardOutput);
    EXPECT_EQ(answer.at("writers").size(), 11u);
    EXPECT_EQ(answer.at("ownProcessesOnly"), true);
    EXPECT_EQ(json.standardError, ownOnly + "\n");

    testsupport::TempDir copy("drevon-writers");
    const auto machine = copy / kMacMini;
    fs::copy(testsupport::machineFolder(kMacMini), machine, fs::copy_options::recursive);
    testsupport::writeFile(machine / "processes.json", R"([
  {"pid": 412, "path": "/usr/bin/rsync", "bytesRead": 10, "bytesWritten": 2097152},
  {"pid": 9, "name": "kworker/u32:3-events_unbound", "bytesRead": 0, "bytesWritten": 1048576},
  {"pid": 77, "path": "/usr/bin/bash", "bytesRead": 0, "bytesWritten": 0, "othersWritesDiscarded": 314572800}
])");
    ProgramOptions options;
    options.machine = machine;
    const auto everyone = testsupport::runBundleProgram("MacOS/drevon", {"writers"}, options);
    const auto shown = testsupport::linesOf(everyone.standardOutput);
    ASSERT_EQ(shown.size(), 7u) << everyone.standardOutput;
    EXPECT_TRUE(shown[2].starts_with("  PID 412    rsync ")) << shown[2];
    EXPECT_FALSE(shown[2].ends_with("[for others]")) << shown[2];
    // A kernel thread goes by the kernel's short name, without the work a worker serves now: it fits the column.
    // Its bytes were written for others (a loop device's worker), whose figures hold them too: the row says so.
    EXPECT_TRUE(shown[3].starts_with("  PID 9      kworker/u32:3" + std::string(13, ' ') + " Write: ")) << shown[3];
    EXPECT_TRUE(shown[3].ends_with(" [for others]")) << shown[3];
    EXPECT_TRUE(shown[4].starts_with("  [for others]: a kernel thread writes for processes")) << shown[4];
    // What bash deleted before it reached the disk stays in its writers' figures: the list says how much, and who.
    EXPECT_EQ(shown[5], "  ⚠ PID 77 (bash) deleted 314.6 MB that other processes wrote before it reached the disk: it "
                        "is still counted for the processes that wrote it, as the system keeps no record of whose it "
                        "was.");
    const auto complete = testsupport::runBundleProgram("MacOS/drevon", {"writers", "--json"}, options);
    const auto completeAnswer = host::parseJson(complete.standardOutput);
    ASSERT_TRUE(completeAnswer.is_object()) << complete.standardOutput;
    ASSERT_EQ(completeAnswer.at("writers").size(), 2u);
    EXPECT_EQ(completeAnswer.at("writers")[0].at("writesForOthers"), false);
    EXPECT_EQ(completeAnswer.at("writers")[1].at("writesForOthers"), true);
    EXPECT_EQ(completeAnswer.at("ownProcessesOnly"), false);
    ASSERT_EQ(completeAnswer.at("othersWritesDiscarded").size(), 1u);
    EXPECT_EQ(completeAnswer.at("othersWritesDiscarded")[0].at("pid"), 77);
    EXPECT_EQ(completeAnswer.at("othersWritesDiscarded")[0].at("bytes"), 314572800);
    EXPECT_EQ(complete.standardError, "");
}

TEST(InspectionCommands, KernelErrorsListsTheLogEvents) {
    const auto run = drevonOn(kMacMini, {"kernel-errors", "--hours", "48"});
    EXPECT_EQ(run.exitCode, 0);
    const auto lines = testsupport::linesOf(run.standardOutput);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("Drevon Kernel Disk I/O Error Radar (last 48h): ")) << lines[0];
    EXPECT_EQ(lines[0], "Drevon Kernel Disk I/O Error Radar (last 48h): " + std::to_string(lines.size() - 1) +
                            " event(s)");
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_TRUE(lines[i].starts_with("  [")) << lines[i];

    EXPECT_EQ(drevonOn(kMacBookAir, {"kernel-errors"}).standardOutput,
              "Drevon Kernel Disk I/O Error Radar (last 24h): 0 event(s)\n");
}

// The simulated machine's disk image is told from its drive as a real host tells a loop device from a drive: 45
// newer errors of the image beside the internal drive's 2 leave the drive's listed and graded, the image's
// listed as not graded, and the heading counts each apart: how many of each were listed.
TEST(InspectionCommands, KernelErrorsOfASimulatedDiskImageAreListedUngradedBesideTheDrives) {
    testsupport::TempDir folder("drevon-image-errors");
    const auto copy = folder / kMacBookAir;
    fs::copy(testsupport::machineFolder(kMacBookAir), copy, fs::copy_options::recursive);
    std::string log = "Timestamp               Ty Process[PID:TID]\n";
    const auto failingReads = [&log](const std::string& device, int count, int minute) {
        for (int i = 0; i < count; ++i) {
            log += fmt::format("2026-12-15 09:{:02}:{:02}.118 E  kernel[0:0] I/O error, dev {}, sector {} op 0x0:(READ) "
                               "flags 0x0 phys_seg 1 prio class 2\n",
                               minute + i / 60, i % 60, device, i * 8);
        }
    };
    failingReads("disk0", 2, 0);
    failingReads("disk4", 45, 10);
    testsupport::writeFile(copy / "log/show.txt", log);
    ProgramOptions options;
    options.machine = copy;
    const auto run = testsupport::runBundleProgram("MacOS/drevon", {"kernel-errors"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    const auto lines = testsupport::linesOf(run.standardOutput);
    ASSERT_EQ(lines.size(), 43u) << run.standardOutput;
    EXPECT_EQ(lines[0],
              "Drevon Kernel Disk I/O Error Radar (last 24h): 2 event(s) · 40 of 45 not graded (devices that are no "
              "drive)");
    EXPECT_EQ(testsupport::occurrences(run.standardOutput, "\n  [CRITICAL] disk0 "), 2u);
    EXPECT_EQ(testsupport::occurrences(run.standardOutput, "\n  [NOT GRADED · CRITICAL] disk4 "), 40u);
}

// A drive whose driver counted no error while the kernel logged its failed reads: triage names them in the medium's
// pillar, in text and JSON alike, and finds the medium the cause.
TEST(InspectionCommands, TriageWeighsTheDrivesKernelLogErrors) {
    testsupport::TempDir folder("drevon-triage-log");
    const auto copy = folder / kMacBookAir;
    fs::copy(testsupport::machineFolder(kMacBookAir), copy, fs::copy_options::recursive);
    testsupport::writeFile(copy / "log/show.txt",
                           "Timestamp               Ty Process[PID:TID]\n"
                           "2026-12-15 09:14:02.118 Df kernel[0:1b4] disk0s2: media error: uncorrectable read at "
                           "block 183741952\n"
                           "2026-12-15 09:20:00.000 Df kernel[0:1b4] disk3: I/O error.\n");
    ProgramOptions options;
    options.machine = copy;
    options.environment["XDG_DATA_HOME"] = (folder / "data").string();
    const auto text = testsupport::runBundleProgram("MacOS/drevon", {"triage", "disk0"}, options);
    EXPECT_EQ(text.exitCode, 0) << text.standardError;
    const std::string named = "1 failed read/write request(s) in the kernel log (last 24h)";
    EXPECT_NE(text.standardOutput.find("Media & Surface"), std::string::npos);
    EXPECT_NE(text.standardOutput.find(named), std::string::npos) << text.standardOutput;
    EXPECT_EQ(text.standardOutput.find("No Root-Cause Faults"), std::string::npos) << text.standardOutput;

    const auto json = testsupport::runBundleProgram("MacOS/drevon", {"triage", "disk0", "--json"}, options);
    const auto analysis = host::parseJson(json.standardOutput).at("analyses").at(0);
    EXPECT_EQ(analysis.at("primaryCauseDomain"), "mediaSurface");
    EXPECT_NE(analysis.at("pillars").at(0).at("summaryEN").get<std::string>().find(named), std::string::npos);
    EXPECT_EQ(analysis.at("warnAgainstFsckBeforeClone"), true);
}

// A copy of a simulated machine whose kernel log is kept from the user (the log stand-in refuses).
fs::path machineWithRefusedLog(const testsupport::TempDir& folder, const std::string& machine) {
    const auto copy = folder / machine;
    fs::copy(testsupport::machineFolder(machine), copy, fs::copy_options::recursive);
    testsupport::writeFile(copy / "log/refused", "");
    return copy;
}

// A kernel log the user may not read is never a clean one: each command that reads it says it was not
// read and who may read it, grades what it did read, and counts no zero.
TEST(InspectionCommands, AKernelLogKeptFromTheUserIsNamedNeverCountedAsClean) {
    const std::string notRead =
        "Kernel log not read: reading it needs root, or membership in the adm or systemd-journal group where the "
        "system journal keeps its files.";
    testsupport::TempDir folder("drevon-refused-log");
    ProgramOptions refused;
    refused.machine = machineWithRefusedLog(folder, kMacBookAir);
    refused.environment["XDG_DATA_HOME"] = (folder / "data").string();
    const auto on = [&](const std::vector<std::string>& arguments) {
        return testsupport::runBundleProgram("MacOS/drevon", arguments, refused);
    };

    const auto errors = on({"kernel-errors"});
    EXPECT_EQ(errors.exitCode, 1);
    EXPECT_EQ(errors.standardOutput, "");
    EXPECT_EQ(errors.standardError, notRead + "\n");

    // The gate grades what it read (this machine's drives are fine) and names the log among its findings.
    const auto check = on({"check"});
    EXPECT_EQ(check.exitCode, drevonOn(kMacBookAir, {"check"}).exitCode);
    EXPECT_NE(check.standardOutput.find("\n  • NOT CHECKED [kernel log]: " + notRead + "\n"), std::string::npos)
        << check.standardOutput;
    EXPECT_EQ(host::parseJson(on({"check", "--json"}).standardOutput).at("findings").back(),
              "NOT CHECKED [kernel log]: " + notRead);

    const auto audit = on({"audit"});
    EXPECT_EQ(audit.exitCode, 0);
    EXPECT_NE(audit.standardOutput.find("Kernel Disk Errors:** " + notRead), std::string::npos) << audit.standardOutput;
    EXPECT_EQ(audit.standardOutput.find("Kernel Disk Errors:** 0"), std::string::npos);
    EXPECT_EQ(audit.standardOutput.find("passed with zero hardware alerts"), std::string::npos);
    const auto graded = host::parseJson(on({"audit", "--json"}).standardOutput);
    const auto readable = host::parseJson(drevonOn(kMacBookAir, {"audit", "--json"}).standardOutput);
    EXPECT_EQ(graded.at("overallScore"), readable.at("overallScore"));
    EXPECT_EQ(graded.at("kernelLogNotReadReason"), notRead);
    EXPECT_FALSE(readable.contains("kernelLogNotReadReason"));

    const auto triage = on({"triage"});
    EXPECT_EQ(triage.exitCode, 0);
    EXPECT_EQ(testsupport::linesOf(triage.standardOutput).at(2), "⚠ " + notRead);
    const auto triageJson = on({"triage", "--json"});
    EXPECT_EQ(host::parseJson(triageJson.standardOutput).at("kernelLogNotReadReason"), notRead);
    EXPECT_EQ(triageJson.standardError, notRead + "\n");
}

// On this machine, as an ordinary user where dmesg is restricted and the journal closed to them, and as a member of
// adm, to whom a journal that keeps no files opens nothing either: the advice fits this machine (no group helps
// where the journal keeps no files), and the check's and the audit's headlines name the unread log first.
TEST(InspectionCommands, KernelErrorsAsAnOrdinaryUserOnThisMachine) {
    if (const auto why = testsupport::ordinaryAccountUnavailable()) GTEST_SKIP() << *why;
    ProgramOptions options;
    options.environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    if (testsupport::runAsNobody("/usr/bin/dmesg", {"--kernel"}, {}, options).exitCode == 0) {
        GTEST_SKIP() << "dmesg is open to every user here (kernel.dmesg_restrict = 0)";
    }
    const auto* adm = ::getgrnam("adm");
    ASSERT_NE(adm, nullptr);
    const auto advice = std::string(host::systemJournalHoldsFiles() ? drevon::kernelLogNotReadEN
                                    : host::journalDaemonRuns()     ? drevon::kernelLogNotReadWithoutJournalEN
                                                                    : drevon::kernelLogNotReadWithoutJournalDaemonEN);
    const auto drevonProgram = fs::path(buildpaths::bundleDir) / "Contents/MacOS/drevon";
    for (const auto& groups : std::vector<std::vector<gid_t>>{{}, {adm->gr_gid}}) {
        const bool admMember = !groups.empty();
        if (admMember && host::systemJournalHoldsFiles()) continue;  // the journal may well be open to adm here
        const auto run = testsupport::runAsNobody(drevonProgram, {"kernel-errors"}, groups, options);
        EXPECT_EQ(run.exitCode, 1) << admMember;
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_EQ(run.standardError, advice + "\n") << admMember;
        if (!admMember) continue;
        const auto check = testsupport::runAsNobody(drevonProgram, {"check"}, groups, options);
        const auto headline = testsupport::linesOf(check.standardOutput).at(0);
        EXPECT_NE(headline.find("] Kernel log not read — "), std::string::npos) << check.standardOutput;
        const auto audit = testsupport::runAsNobody(drevonProgram, {"audit"}, groups, options);
        // Nothing else was read here either: no grade, and what it could not cover named beside it.
        EXPECT_NE(audit.standardOutput.find("Overall Grade:** not graded (nothing read) — Not covering: the kernel log "
                                            "(not read)"),
                  std::string::npos)
            << audit.standardOutput;
        EXPECT_NE(audit.standardOutput.find(advice), std::string::npos) << audit.standardOutput;
    }
}

TEST(InspectionCommands, AuditExportsByExtensionThenPrints) {
    testsupport::TempDir folder("drevon-audit");
    ProgramOptions options;
    options.workingDirectory = folder.path();

    const auto markdown = drevonOn(kMacMini, {"audit", "--out", "report.MD"}, options);
    EXPECT_EQ(markdown.exitCode, 0) << markdown.standardError;
    const auto exportLine = "✅ Exported Full Storage Audit to " + (folder / "report.MD").string() + "\n";
    ASSERT_TRUE(markdown.standardOutput.starts_with(exportLine)) << markdown.standardOutput;
    const auto written = testsupport::readFile(folder / "report.MD");
    EXPECT_TRUE(written.starts_with("#")) << written.substr(0, 80);

    // With JSON on standard output, the export line goes to standard error.
    const auto html = drevonOn(kMacMini, {"audit", "--out", "report.pdf", "--json"}, options);
    EXPECT_EQ(html.exitCode, 0);
    const auto page = testsupport::readFile(folder / "report.pdf");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_EQ(host::parseJson(html.standardOutput).at("drives").size(), 3u);
    EXPECT_EQ(html.standardError, "✅ Exported Full Storage Audit to " + (folder / "report.pdf").string() + "\n");

    const auto json = drevonOn(kMacMini, {"audit", "--out", "a.json"}, options);
    EXPECT_EQ(host::parseJson(testsupport::readFile(folder / "a.json")).at("drives").size(), 3u);

    testsupport::writeFile(folder / "file", "");
    const auto failed = drevonOn(kMacMini, {"audit", "--out", (folder / "file/a.md").string()});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.standardOutput, "");
    EXPECT_TRUE(failed.standardError.starts_with("Audit export error: ")) << failed.standardError;
}

}  // namespace

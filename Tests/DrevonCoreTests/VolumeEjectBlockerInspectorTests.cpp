#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "DrevonCore/Engine/VolumeEjectBlockerInspector.hpp"
#include "DrevonCoreTests/Samples/ScriptedToolRunner.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/ChildProcess.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::VolumeBlockerInspectionFailure;
using drevon::VolumeBlockerProcess;
using drevon::VolumeEjectBlockerInspector;
using Paths = std::vector<std::string>;

std::vector<VolumeBlockerProcess> parse(std::string_view output, std::optional<std::int32_t> excluding = std::nullopt) {
    return VolumeEjectBlockerInspector::parseLsofFieldOutput(output, excluding);
}

std::string lsofKey(const std::string& mountPoint) { return "lsof -n -P -F pcn +f -- " + mountPoint; }

// lsof's field output for one process holding `count` files named <prefix>0, <prefix>1, …
std::string holder(std::int32_t pid, const std::string& name, int count, const std::string& prefix) {
    std::string out = "p" + std::to_string(pid) + "\nc" + name + "\n";
    for (int i = 0; i < count; ++i) out += "n" + prefix + std::to_string(i) + "\n";
    return out;
}

TEST(VolumeEjectBlockerInspectorTests, FieldOutputBecomesOneRecordPerProcess) {
    EXPECT_EQ(parse("p123\ncfoo\nn/Volumes/X/a\nn/Volumes/X/a\nn/Volumes/X/b\n"),
              (std::vector<VolumeBlockerProcess>{{123, "foo", {"/Volumes/X/a", "/Volumes/X/b"}}}));
    // Names and paths keep their blanks; a carriage return is no part of a path.
    EXPECT_EQ(parse("p602\r\ncPlex Media Serve\r\nn/Volumes/SSD BACKUP/Holiday 2023.mkv\r\n"),
              (std::vector<VolumeBlockerProcess>{{602, "Plex Media Serve", {"/Volumes/SSD BACKUP/Holiday 2023.mkv"}}}));
    // A path before the command name is filed under the pid until the name comes.
    EXPECT_EQ(parse("p123\nn/a\n"), (std::vector<VolumeBlockerProcess>{{123, "PID 123", {"/a"}}}));
    EXPECT_EQ(parse("p123\nn/a\ncbar\nn/b\n"), (std::vector<VolumeBlockerProcess>{{123, "bar", {"/a", "/b"}}}));
    // A process seen again keeps its name and adds to its paths.
    EXPECT_EQ(parse("p7\nczsh\nn/a\np8\ncvim\nn/b\np7\nn/c\n"),
              (std::vector<VolumeBlockerProcess>{{7, "zsh", {"/a", "/c"}}, {8, "vim", {"/b"}}}));
}

TEST(VolumeEjectBlockerInspectorTests, MalformedAndExcludedLinesAreIgnored) {
    const auto records = parse(
        "n/orphan\n"         // before any process
        "p10\ncidle\n"       // a process without files
        "p20\ncbusy\nn/x\n"
        "pnot-a-number\n"    // the previous process stays current
        "n/y\nf12\nk33\nn\n" // unknown tags and an empty name
        "p99999999999\nn/z\n" // beyond 32 bits: still process 20
        "p30\ncself\nn/mine\n",
        30);
    EXPECT_EQ(records, (std::vector<VolumeBlockerProcess>{{20, "busy", {"/x", "/y", "/z"}}}));
}

TEST(VolumeEjectBlockerInspectorTests, ParseKeeps25PathsAndOrdersEqualCountsByPID) {
    const auto many = parse(holder(5, "cp", 30, "/Volumes/X/file"));
    ASSERT_EQ(many.size(), 1u);
    EXPECT_EQ(many[0].openFileCount(), 25);
    EXPECT_EQ(many[0].openPaths.back(), "/Volumes/X/file24");

    const auto ordered = parse(holder(9, "zsh", 1, "/a") + holder(3, "vim", 1, "/b") + holder(6, "cp", 2, "/c"));
    ASSERT_EQ(ordered.size(), 3u);
    EXPECT_EQ(ordered[0].pid, 6);
    EXPECT_EQ(ordered[1].pid, 3);
    EXPECT_EQ(ordered[2].pid, 9);
}

TEST(VolumeEjectBlockerInspectorTests, OnlyLsofErrorsAreFailuresNotItsWarnings) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"lsof: WARNING: can't stat() fuse.gvfsd-fuse file system /run/user/1000/gvfs\n"
         "      Output information may be incomplete.\n",
         ""},
        {"lsof: not a file system: /tmp\n", "lsof: not a file system: /tmp"},
        {"lsof: WARNING: can't stat() tracefs file system /sys/kernel/tracing\n"
         "      Output information may be incomplete.\n"
         "lsof: status error on /Volumes/X: No such file or directory\n"
         "      extra\n",
         "lsof: status error on /Volumes/X: No such file or directory\nextra"},
    };
    for (const auto& [standardError, expected] : cases) {
        EXPECT_EQ(VolumeEjectBlockerInspector::lsofErrorText(standardError), expected) << standardError;
    }
}

TEST(VolumeEjectBlockerInspectorTests, MountPointsAreMergedAndSortedByCountThenName) {
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    const std::string own = std::to_string(::getpid());
    tools->answer(lsofKey("/Volumes/A"), holder(55, "Finder", 20, "/Volumes/A/") + holder(1, "beta", 3, "/Volumes/A/b") +
                                             "p" + own + "\ncdrevon\nn/Volumes/A/self\n");
    tools->answer(lsofKey("/Volumes/B"),
                  holder(55, "renamed", 20, "/Volumes/B/") + holder(2, "x", 1, "/Volumes/B/x") +
                      holder(3, "Alpha", 3, "/Volumes/B/a") + holder(56, "cp", 1, "/Volumes/B/nothing"),
                  1);
    const VolumeEjectBlockerInspector inspector(tools);
    const auto inspection = inspector.inspectBlockers({"/Volumes/A", "", "/Volumes/B"});

    EXPECT_EQ(tools->runs, (Paths{lsofKey("/Volumes/A"), lsofKey("/Volumes/B")}));
    EXPECT_TRUE(inspection.isComplete());
    ASSERT_EQ(inspection.blockers.size(), 5u);
    // The first name seen stays; the union of both volumes passes the per-run limit.
    EXPECT_EQ(inspection.blockers[0].processName, "Finder");
    EXPECT_EQ(inspection.blockers[0].openFileCount(), 40);
    EXPECT_EQ(inspection.blockers[0].openPaths[20], "/Volumes/B/0");
    EXPECT_EQ(inspection.blockers[1].processName, "Alpha");
    EXPECT_EQ(inspection.blockers[2].processName, "beta");
    EXPECT_EQ(inspection.blockers[3].processName, "cp");
    EXPECT_EQ(inspection.blockers[4].processName, "x");
}

// Run from a shell inside the volume, what a user does: the shell that started the inspection holds the volume only
// as long as the user stays in it, and is set apart from the processes that block the eject; lsof itself starts
// in "/", so neither it nor the child it forks holds the volume.
TEST(VolumeEjectBlockerInspectorTests, TheProcessesThatStartedTheInspectionAreSetApartAndLsofStartsInTheRoot) {
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    tools->answer(lsofKey("/Volumes/A"), holder(::getppid(), "bash", 1, "/Volumes/A/cwd") +
                                             holder(::getpid(), "drevon", 1, "/Volumes/A/self") +
                                             holder(55, "Finder", 2, "/Volumes/A/"));
    const auto inspection = VolumeEjectBlockerInspector(tools).inspectBlockers({"/Volumes/A"});
    EXPECT_EQ(tools->workingDirectories, (std::vector<std::filesystem::path>{"/"}));
    ASSERT_EQ(inspection.blockers.size(), 1u);
    EXPECT_EQ(inspection.blockers[0].processName, "Finder");
    ASSERT_EQ(inspection.launchers.size(), 1u);
    EXPECT_EQ(inspection.launchers[0].pid, ::getppid());
    EXPECT_FALSE(inspection.isSafeToEject());
}

// Everything is open on "/" and it is never ejected: it is not inspected, and never reads as idle.
TEST(VolumeEjectBlockerInspectorTests, TheBootVolumeIsNeverInspectedNorSafe) {
    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    tools->missingTools.insert("lsof");
    EXPECT_TRUE(VolumeEjectBlockerInspector(tools).inspectBlockers({""}).isComplete());
    const auto boot = VolumeEjectBlockerInspector(tools).inspectBlockers({"/", ""});
    EXPECT_FALSE(boot.isSafeToEject());
    ASSERT_EQ(boot.failures.size(), 1u);
    EXPECT_EQ(boot.failures[0].kind(), VolumeBlockerInspectionFailure::Kind::bootVolume);
    EXPECT_EQ(boot.failures[0].localizedDescription(),
              "/ is the boot volume: it is not inspected and cannot be ejected.");
    EXPECT_TRUE(tools->runs.empty());
}

TEST(VolumeEjectBlockerInspectorTests, UninspectedMountPointsAreFailuresNeverAnAllClear) {
    using Kind = VolumeBlockerInspectionFailure::Kind;
    auto missing = std::make_shared<drevonsamples::ScriptedToolRunner>();
    missing->missingTools.insert("lsof");
    const auto withoutLsof = VolumeEjectBlockerInspector(missing).inspectBlockers({"/Volumes/A", "/Volumes/B"});
    EXPECT_FALSE(withoutLsof.isSafeToEject());
    ASSERT_EQ(withoutLsof.failures.size(), 2u);
    EXPECT_EQ(withoutLsof.failures[1].kind(), Kind::lsofMissing);
    EXPECT_EQ(withoutLsof.failures[1].mountPoint(), "/Volumes/B");
    EXPECT_TRUE(missing->runs.empty());

    auto tools = std::make_shared<drevonsamples::ScriptedToolRunner>();
    // /Volumes/A has no answer, so its run throws as a tool that cannot start does.
    tools->answer(lsofKey("/Volumes/B"), "", 1);
    vyra::VyraProcessResult refused;
    refused.exitCode = 1;
    const std::string message = "lsof: not a file system: /Volumes/C\n";
    refused.stderr.assign(message.begin(), message.end());
    tools->answers[lsofKey("/Volumes/C")] = refused;
    tools->answer(lsofKey("/Volumes/D"), holder(41, "rsync", 1, "/Volumes/D/"), 0);

    const auto inspection = VolumeEjectBlockerInspector(tools).inspectBlockers(
        {"/Volumes/A", "/Volumes/B", "/Volumes/C", "/Volumes/D"});
    ASSERT_EQ(inspection.failures.size(), 2u);
    EXPECT_EQ(inspection.failures[0].kind(), Kind::lsofNotStarted);
    EXPECT_EQ(inspection.failures[0].mountPoint(), "/Volumes/A");
    EXPECT_EQ(inspection.failures[1].kind(), Kind::lsofReportedError);
    EXPECT_EQ(inspection.failures[1].detail(), "lsof: not a file system: /Volumes/C");
    EXPECT_EQ(inspection.failures[1].localizedDescription(),
              "lsof could not inspect /Volumes/C: lsof: not a file system: /Volumes/C");
    // The volumes that were inspected still count.
    ASSERT_EQ(inspection.blockers.size(), 1u);
    EXPECT_EQ(inspection.blockers[0].processName, "rsync");
}

TEST(VolumeEjectBlockerInspectorTests, RecordIsStoredWithItsThreeKeys) {
    const VolumeBlockerProcess record{602, "Plex Media Serve", {"/Volumes/SSD BACKUP/a.mkv"}};
    const auto json = host::encodeJson(record, host::JsonStyle::compact);
    EXPECT_EQ(json, R"({"openPaths":["\/Volumes\/SSD BACKUP\/a.mkv"],"pid":602,"processName":"Plex Media Serve"})");
    EXPECT_EQ(host::decodeJson<VolumeBlockerProcess>(json), record);
    EXPECT_THROW(host::decodeJson<VolumeBlockerProcess>(R"({"pid":602,"processName":"x"})"), host::JsonDecodeError);
}

TEST(VolumeEjectBlockerInspectorTests, SimulatedMachineReplaysItsRecordedLsof) {
    testsupport::ScopedEnv machine(std::string(host::kHostFixtureVariable),
                                   testsupport::machineFolder("mac-mini-usb-ssd-failing-hdd").string());
    const auto inspection =
        VolumeEjectBlockerInspector().inspectBlockers({"/Volumes/SSD BACKUP", "/Volumes/Archive"});
    EXPECT_TRUE(inspection.isComplete());
    std::vector<std::string> names;
    for (const auto& blocker : inspection.blockers) names.push_back(blocker.processName);
    EXPECT_EQ(names, (Paths{"mds_stores", "Plex Media Serve", "rsync", "zsh"}));

    const auto unknown = VolumeEjectBlockerInspector().inspectBlockers({"/Volumes/Nothing"});
    ASSERT_EQ(unknown.failures.size(), 1u);
    EXPECT_EQ(unknown.failures[0].detail(), "lsof: not a file system: /Volumes/Nothing");
}

// A child that keeps `file` open as its standard output until it is stopped.
class FileHoldingChild {
public:
    explicit FileHoldingChild(const std::filesystem::path& file)
        : output_(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
          child_("/bin/sleep", {"60"}, writingTo(output_)) {
        ::close(output_);
    }

    pid_t pid() const { return child_.pid(); }
    void stop() {
        child_.signal(SIGTERM);
        child_.wait();
    }

private:
    static testsupport::ChildSetup writingTo(int output) {
        if (output < 0) throw std::runtime_error("cannot open the file to hold");
        testsupport::ChildSetup setup;
        setup.standardOutput = output;
        return setup;
    }

    int output_;
    testsupport::ChildProcess child_;
};

TEST(VolumeEjectBlockerInspectorTests, RealLsofFindsAChildHoldingAFileOnAMountPoint) {
    std::unique_ptr<testsupport::TempDir> folder;
    {
        testsupport::ScopedEnv tmp("TMPDIR", "/dev/shm");
        folder = std::make_unique<testsupport::TempDir>("drevon-blocker");
    }
    const auto file = folder->path() / "held open.log";
    FileHoldingChild child(file);
    ASSERT_GT(child.pid(), 0);
    // The file is opened before the child turns into sleep; wait for the latter.
    const auto comm = "/proc/" + std::to_string(child.pid()) + "/comm";
    for (int i = 0; i < 500 && testsupport::readFile(comm) != "sleep\n"; ++i) ::usleep(10'000);

    const VolumeEjectBlockerInspector inspector;
    const auto held = inspector.inspectBlockers({"/dev/shm"});
    EXPECT_TRUE(held.isComplete());
    const auto blocker = std::find_if(held.blockers.begin(), held.blockers.end(),
                                      [&](const auto& b) { return b.pid == child.pid(); });
    ASSERT_NE(blocker, held.blockers.end());
    EXPECT_EQ(blocker->processName, "sleep");
    EXPECT_EQ(blocker->openPaths, Paths{file.string()});

    child.stop();
    // lsof exits with 1 when nothing is open; that is an answer, not a failure.
    const auto idle = inspector.inspectBlockers({"/dev/shm"});
    EXPECT_TRUE(idle.isComplete());
    for (const auto& b : idle.blockers) EXPECT_NE(b.openPaths, Paths{file.string()});

    // Run from inside the volume, lsof would find itself and the child it forks holding it.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(folder->path());
    const auto fromInside = inspector.inspectBlockers({"/dev/shm"});
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(fromInside.isComplete());
    for (const auto& b : fromInside.blockers) EXPECT_NE(b.processName, "lsof") << b.pid;

    // A folder is no file system: lsof says so, and the inspection says it could not look.
    const auto notMounted = inspector.inspectBlockers({folder->path().string()});
    ASSERT_EQ(notMounted.failures.size(), 1u);
    EXPECT_EQ(notMounted.failures[0].kind(), VolumeBlockerInspectionFailure::Kind::lsofReportedError);
}

}  // namespace

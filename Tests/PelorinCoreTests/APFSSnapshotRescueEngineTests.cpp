/*
 * Checks a snapshot rescue engine in four areas: parsing and listing local snapshots, building and
 * running the mount and unmount commands, reporting their failures, and comparing a snapshot
 * folder with a live one. The engine gets a scripted runner in place of real tools, so a test
 * queues its answers first, calls the engine, then reads back the recorded runs. The quoting test
 * also passes the built shell text through a real /bin/sh. The folder comparisons work on real
 * files in temporary directories, with modification times set by hand.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/APFSSnapshotRescueEngine.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace {

using namespace pelorin;
namespace fs = std::filesystem;
using Status = SnapshotDiffEntry::DiffStatus;

// Answers runs in order and records each as the tool's file name followed by its arguments.
class QueuedToolRunner final : public vyra::ExternalToolRunner {
public:
    bool executable = true;
    // Answers are functions rather than stored results so that one of them can throw. Both queues
    // are mutable because the runner interface declares run as const.
    mutable std::deque<std::function<vyra::VyraProcessResult()>> answers;
    mutable std::vector<std::vector<std::string>> runs;

    void answer(std::int32_t exitCode, const std::string& out, const std::string& err = "") {
        // Captures by value, since out and err may refer to temporaries that are gone by the time
        // the engine triggers the run.
        answers.push_back([=] {
            return vyra::VyraProcessResult{exitCode, {out.begin(), out.end()}, {err.begin(), err.end()}};
        });
    }
    // Queues a launch that throws, which the engine must handle separately from a tool that starts
    // and exits with a nonzero code.
    void fail() {
        answers.push_back([]() -> vyra::VyraProcessResult {
            throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        });
    }

    bool isExecutableFile(const fs::path&) const override { return executable; }
    vyra::VyraProcessResult run(const fs::path& tool, const std::vector<std::string>& arguments) const override {
        // Recorded before an answer is taken, so a run that throws still shows up in runs. The
        // unmount test depends on this.
        runs.push_back({tool.filename().string()});
        runs.back().insert(runs.back().end(), arguments.begin(), arguments.end());
        if (answers.empty()) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory));
        // Copied and popped before the call: pop_front destroys the stored function, and a
        // throwing answer must be used up like any other.
        const auto next = answers.front();
        answers.pop_front();
        return next();
    }
};

// Dereferences the parse result unchecked, so pass only text that is a valid timestamp.
std::chrono::system_clock::time_point at(const char* iso) { return *host::iso8601::parse(iso); }

TEST(APFSSnapshotListing, ParsesNamesStampsAndKindsNewestFirst) {
    const auto snapshots = APFSSnapshotRescueEngine::parseTmutilOutput(
        "Snapshots for disk /:\n"
        "com.apple.os.update-MSUPrepareUpdate\n"
        "com.apple.TimeMachine.2024-05-01-101530.local\n",
        "/Volumes/Work");

    ASSERT_EQ(snapshots.size(), 2u);
    // The mount point comes from the second argument, not from the "/" in the heading line. The
    // stamp is read as UTC, so 101530 becomes 10:15:30Z.
    EXPECT_EQ(snapshots[0],
              (APFSSnapshotInfo{"com.apple.TimeMachine.2024-05-01-101530.local", "/Volumes/Work", "2024-05-01-101530",
                                at("2024-05-01T10:15:30Z"), "Time Machine Local APFS"}));
    // A name without a stamp serves as its own label and has no date, which puts it last although
    // it came first in the input.
    EXPECT_EQ(snapshots[1],
              (APFSSnapshotInfo{"com.apple.os.update-MSUPrepareUpdate", "/Volumes/Work",
                                "com.apple.os.update-MSUPrepareUpdate", std::nullopt, "macOS Update Snapshot"}));
}

TEST(APFSSnapshotListing, TakesNamesFromOddLinesAndKeepsTheOrderOfEqualDates) {
    const auto snapshots = APFSSnapshotRescueEngine::parseTmutilOutput(
        "  SNAPSHOTS FOR DISK /Volumes/Work:  \n"
        "\n"
        "   1: com.apple.TimeMachine.2024-05-01-101530.local \r\n"
        "backup.2024-05-01-101530.first\n"
        "no dot in this line\n"
        "custom.snapshot-2024-13-01-101530\n",
        "/");

    // Six lines give three snapshots: the heading, the blank line and the line without a dot yield
    // nothing. The "1: " prefix and the trailing space and carriage return are stripped from the
    // name.
    ASSERT_EQ(snapshots.size(), 3u);
    // Both stamps are equal, so input order decides. Sorting ties by name would put "backup" first
    // and fail here.
    EXPECT_EQ(snapshots[0].id, "com.apple.TimeMachine.2024-05-01-101530.local");
    EXPECT_EQ(snapshots[1].id, "backup.2024-05-01-101530.first");
    EXPECT_EQ(snapshots[1].kindLabel, "APFS Local Snapshot");
    // A stamp that is no date keeps its text as the label but gives no date, so it sorts last.
    EXPECT_EQ(snapshots[2].timestampLabel, "2024-13-01-101530");
    EXPECT_FALSE(snapshots[2].createdAt);
}

TEST(APFSSnapshotListing, RunsTheBackupToolForExistingPathsAndKeepsTheFirstOfEachName) {
    testsupport::TempDir volume;
    const auto runner = std::make_shared<QueuedToolRunner>();
    runner->answer(0,
                   "com.apple.TimeMachine.2024-05-01-101530.local\n"
                   "com.apple.TimeMachine.2024-06-01-101530.local\n"
                   "com.apple.TimeMachine.2024-05-01-101530.local\n");
    const APFSSnapshotRescueEngine engine(runner);

    const auto snapshots = engine.listSnapshots(volume.path().string());

    ASSERT_EQ(runner->runs.size(), 1u);
    EXPECT_EQ(runner->runs[0], (std::vector<std::string>{"tmutil", "listlocalsnapshots", volume.path().string()}));
    // The May name was printed twice but counts once, and June moves ahead of it as the newer
    // date.
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].timestampLabel, "2024-06-01-101530");
    EXPECT_EQ(snapshots[1].volumeMountPoint, volume.path().string());
}

TEST(APFSSnapshotListing, ListsNothingWhenTheToolIsMissingFailsOrThePathIsGone) {
    testsupport::TempDir volume;
    const auto runner = std::make_shared<QueuedToolRunner>();
    const APFSSnapshotRescueEngine engine(runner);

    // With no executable tool the engine must stop before running anything, hence the check that
    // runs stays empty.
    runner->executable = false;
    EXPECT_TRUE(engine.listSnapshots(volume.path().string()).empty());
    EXPECT_TRUE(runner->runs.empty());

    runner->executable = true;
    EXPECT_TRUE(engine.listSnapshots((volume / "missing").string()).empty());
    EXPECT_TRUE(runner->runs.empty());

    // The output holds a valid name, yet exit code 1 makes the engine discard it.
    runner->answer(1, "com.apple.TimeMachine.2024-05-01-101530.local\n");
    EXPECT_TRUE(engine.listSnapshots(volume.path().string()).empty());
    // A launch that throws also ends as an empty list; the exception does not reach the caller.
    runner->fail();
    EXPECT_TRUE(engine.listSnapshots(volume.path().string()).empty());
}

// Runs the shell lines with every command replaced by one that prints its arguments, one a line.
std::string argumentsSeenByTheShell(std::string script) {
    // printf repeats its format for each argument, giving one line apiece. Only the first
    // occurrence of each command is replaced, which is enough because the scripts use each at most
    // once.
    for (const std::string command : {"mkdir -p", "/sbin/mount_apfs", "/sbin/umount"}) {
        if (const auto at = script.find(command); at != std::string::npos) {
            script.replace(at, command.size(), "printf '%s\\n'");
        }
    }
    return vyra::VyraProcessRunner::run("/bin/sh", {"-c", script}).stdoutString();
}

// What an AppleScript string literal holds, from the text between its quotes.
std::string appleScriptStringValue(const std::string& body) {
    std::string value;
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) ++i;
        value += body[i];
    }
    return value;
}

TEST(APFSSnapshotMount, QuotesEveryValueSoThatItReachesTheToolsUnchanged) {
    // The values mix spaces, apostrophes, double quotes and backslashes, which are special to the
    // shell, to AppleScript or to both.
    const APFSSnapshotInfo snapshot{"com.apple.it's \"odd\"", "/Volumes/-My \\Disk", "x", std::nullopt, "x"};
    const std::string target = "/tmp/mnt 'a\\b\"c";

    const auto script = APFSSnapshotRescueEngine::buildReadOnlyMountScript(snapshot, target);

    // Inside single quotes only the apostrophe needs care: '\'' closes the quoting, adds a literal
    // apostrophe and reopens it. The "--" ends the options, so a path after it cannot be taken for
    // one.
    EXPECT_EQ(script,
              "mkdir -p -- '/tmp/mnt '\\''a\\b\"c'\n"
              "/sbin/mount_apfs -o rdonly,nobrowse -s 'com.apple.it'\\''s \"odd\"' -- '/Volumes/-My \\Disk' "
              "'/tmp/mnt '\\''a\\b\"c'");
    EXPECT_EQ(argumentsSeenByTheShell(script), "--\n" + target + "\n-o\nrdonly,nobrowse\n-s\n" + snapshot.id +
                                                   "\n--\n" + snapshot.volumeMountPoint + "\n" + target + "\n");
    EXPECT_EQ(argumentsSeenByTheShell(APFSSnapshotRescueEngine::buildUnmountScript(target)), "--\n" + target + "\n");

    const auto runner = std::make_shared<QueuedToolRunner>();
    runner->answer(0, "");
    EXPECT_EQ(APFSSnapshotRescueEngine(runner).mountSnapshotReadOnlyWithElevation(snapshot, target), target);
    ASSERT_EQ(runner->runs.size(), 1u);
    const auto& run = runner->runs[0];
    ASSERT_EQ(run.size(), 3u);
    EXPECT_EQ(run[0], "osascript");
    EXPECT_EQ(run[1], "-e");
    const std::string head = "do shell script \"";
    const std::string tail = "\" with administrator privileges";
    ASSERT_TRUE(run[2].starts_with(head) && run[2].ends_with(tail)) << run[2];
    // The two script lines are expected as one, joined by "&&", so the mount runs only if mkdir
    // succeeded. Undoing the AppleScript escapes must give back exactly this text.
    auto joined = script;
    joined.replace(joined.find('\n'), 1, " && ");
    EXPECT_EQ(appleScriptStringValue(run[2].substr(head.size(), run[2].size() - head.size() - tail.size())), joined);
}

TEST(APFSSnapshotMount, ReportsAFailedOrRefusedMountWithTheToolsErrorText) {
    const APFSSnapshotInfo snapshot{"com.apple.TimeMachine.2024-05-01-101530.local", "/", "x", std::nullopt, "x"};
    struct Case {
        std::string stderrText;
        std::string expected;
    };
    // Empty and blank error text both fall back to the general message; other text is used with
    // its outer whitespace trimmed.
    for (const auto& c :
         std::vector<Case>{{"", "Snapshot mount cancelled or failed."},
                           {" \n", "Snapshot mount cancelled or failed."},
                           {"  execution error: User canceled. (-128)\n", "execution error: User canceled. (-128)"}}) {
        const auto runner = std::make_shared<QueuedToolRunner>();
        runner->answer(1, "", c.stderrText);
        try {
            APFSSnapshotRescueEngine(runner).mountSnapshotReadOnlyWithElevation(snapshot, "/tmp/snap");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.stderrText;
        } catch (const RecoverySafetyError& error) {
            EXPECT_EQ(error, RecoverySafetyError(RecoverySafetyError::InvalidPath{c.expected}));
        }
    }
    // A tool that cannot be launched keeps its system_error instead of being turned into a
    // RecoverySafetyError.
    const auto missingTool = std::make_shared<QueuedToolRunner>();
    missingTool->fail();
    EXPECT_THROW(APFSSnapshotRescueEngine(missingTool).mountSnapshotReadOnlyWithElevation(snapshot, "/tmp/snap"),
                 std::system_error);
}

TEST(APFSSnapshotMount, UnmountsOnlyATargetThatExistsAndNeverFails) {
    testsupport::TempDir mount;
    const auto runner = std::make_shared<QueuedToolRunner>();
    const APFSSnapshotRescueEngine engine(runner);

    // An empty or missing target must return before any tool is run.
    engine.unmountSnapshot("");
    engine.unmountSnapshot((mount / "missing").string());
    EXPECT_TRUE(runner->runs.empty());

    // The launch throws, but the engine swallows it; the recorded run proves that the unmount was
    // attempted.
    runner->fail();
    EXPECT_NO_THROW(engine.unmountSnapshot(mount.path().string()));
    ASSERT_EQ(runner->runs.size(), 1u);
    EXPECT_EQ(runner->runs[0], (std::vector<std::string>{"umount", "--", mount.path().string()}));
}

class SnapshotDiff : public ::testing::Test {
protected:
    testsupport::TempDir snapshot{"drevon-snapshot"};
    testsupport::TempDir live{"drevon-live"};
    const std::chrono::system_clock::time_point base = at("2024-05-01T10:15:30Z");

    static void write(const fs::path& path, std::size_t size, std::chrono::system_clock::time_point modified) {
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, std::string(size, 'x'));
        // The time is set after the file is written, because writing would move it to the present.
        // It is split into whole seconds and leftover nanoseconds, so an offset of 2500ms on base
        // leaves 500,000,000 in the second field.
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
        const timespec times[2] = {{nanos / 1'000'000'000, nanos % 1'000'000'000},
                                   {nanos / 1'000'000'000, nanos % 1'000'000'000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    // A negative liveLater makes the live copy older than the snapshot's.
    void both(const std::string& name, std::size_t snapshotSize, std::size_t liveSize,
              std::chrono::milliseconds liveLater) {
        write(snapshot / name, snapshotSize, base);
        write(live / name, liveSize, base + liveLater);
    }
};

TEST_F(SnapshotDiff, ListsDeletedThenChangedFilesLargestFirst) {
    using namespace std::chrono_literals;
    write(snapshot / "notes.txt", 10, base);
    write(snapshot / "sub/dir/holiday.jpg", 100, base);
    write(snapshot / ".hidden", 5, base);
    // The largest file here, yet missing from the expected list: contents of an .app folder are
    // left out, while the dot file above is reported.
    write(snapshot / "Viewer.app/Contents/inside.jpg", 1000, base);
    // Equal sizes exactly 2 seconds apart count as unchanged, even with the live copy older; 2.5
    // seconds apart counts as modified.
    both("same-size-2s-apart.txt", 7, 7, -2000ms);
    both("same-size-2.5s-apart.txt", 7, 7, 2500ms);
    // Times match, so the size alone marks this file as modified. The entry reports 50, the
    // snapshot's size, not the live 8.
    both("resized.txt", 50, 8, 0ms);
    // Has no live counterpart, so it would be listed as deleted if links were not skipped.
    fs::create_symlink(snapshot / "notes.txt", snapshot / "link.txt");

    const APFSSnapshotRescueEngine engine(std::make_shared<QueuedToolRunner>());
    // The "sub/.././" and the trailing slash must not leak into the results: the paths checked
    // below are relative to the plain roots.
    const auto entries =
        engine.diffSnapshotFolder("snap-1", (snapshot / "sub/.././").string(), live.path().string() + "/", 100);

    std::vector<std::tuple<std::string, Status, std::int64_t>> seen;
    for (const auto& entry : entries) seen.emplace_back(entry.relativePath, entry.status, entry.fileSize);
    // Status outranks size: the 5-byte deleted file comes before the 50-byte modified one, and
    // size orders only within each group.
    EXPECT_EQ(seen, (std::vector<std::tuple<std::string, Status, std::int64_t>>{
                        {"sub/dir/holiday.jpg", Status::deletedFromLive, 100},
                        {"notes.txt", Status::deletedFromLive, 10},
                        {".hidden", Status::deletedFromLive, 5},
                        {"resized.txt", Status::modifiedInLive, 50},
                        {"same-size-2.5s-apart.txt", Status::modifiedInLive, 7},
                    }));
    const auto& photo = entries[0];
    EXPECT_EQ(photo.snapshotID, "snap-1");
    EXPECT_EQ(photo.snapshotFilePath, (snapshot / "sub/dir/holiday.jpg").string());
    // The live path is filled in even for a deleted file, naming where it would be.
    EXPECT_EQ(photo.liveFilePath, (live / "sub/dir/holiday.jpg").string());
    EXPECT_FALSE(fs::exists(photo.liveFilePath));
    EXPECT_EQ(photo.modifiedAt, base);
    EXPECT_EQ(photo.category, RescueFileCategory::photo);
    EXPECT_NE(entries[0].id, entries[1].id);
}

TEST_F(SnapshotDiff, StopsTheWalkAtTheLimitAndSortsWhatItFound) {
    for (std::size_t size = 1; size <= 5; ++size) write(snapshot / fmt::format("file-{}.txt", size), size, base);
    const APFSSnapshotRescueEngine engine(std::make_shared<QueuedToolRunner>());

    // Which three files are found depends on directory order, so the test checks only their count
    // and falling sizes. The sizes are all different, so strict comparison holds.
    const auto three = engine.diffSnapshotFolder("s", snapshot.path().string(), live.path().string(), 3);

    ASSERT_EQ(three.size(), 3u);
    EXPECT_GT(three[0].fileSize, three[1].fileSize);
    EXPECT_GT(three[1].fileSize, three[2].fileSize);
    // A limit of zero and a missing snapshot folder both give an empty result rather than an
    // error.
    EXPECT_TRUE(engine.diffSnapshotFolder("s", snapshot.path().string(), live.path().string(), 0).empty());
    EXPECT_TRUE(engine.diffSnapshotFolder("s", (snapshot / "missing").string(), live.path().string(), 9).empty());
}

}  // namespace

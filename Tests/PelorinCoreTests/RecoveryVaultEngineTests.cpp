/*
 * Exercises an engine that copies files from protected folders into a vault, then lists, restores
 * and forgets those copies. Some tests write real files under docs, take a snapshot and compare
 * the engine's answers with what is on disk. Others build entries by hand and write the index,
 * which must be in place before the engine is opened. Opening a second engine on the same vault
 * shows what was really saved, as opposed to held in memory. Capture times come from a manual
 * clock, so they move only when a test advances it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "PelorinCore/Services/RecoveryVaultEngine.hpp"
#include "PelorinCore/Services/RecoveryVaultIndex.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pelorin::PersistedVaultState;
using pelorin::RecoveryVaultEngine;
using pelorin::RecoveryVaultEntry;

constexpr std::int64_t MiB = 1024 * 1024;

// Keeps the order of the entries, so tests of sorting compare the result directly and the others
// sort it first.
std::vector<std::string> namesOf(const std::vector<RecoveryVaultEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.fileName);
    return names;
}

// Counts direct children only. The error code form makes a folder that is missing count as 0
// instead of throwing.
std::size_t filesIn(const fs::path& folder) {
    std::error_code error;
    std::size_t count = 0;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

class RecoveryVaultTest : public ::testing::Test {
protected:
    fs::path vault() const { return dir_ / "vault"; }
    fs::path docs() const { return dir_ / "docs"; }
    fs::path index() const { return vault() / "vault-index.json"; }

    // Each call builds a new engine over the same vault folder and the fixture's clock, so a later
    // advance of clock_ shows up in the captures of an engine that is already open.
    std::shared_ptr<RecoveryVaultEngine> open() { return RecoveryVaultEngine::create(vault(), clock_); }

    fs::path put(const std::string& relative, const std::string& content) {
        const auto path = docs() / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, content);
        return path;
    }

    // An entry the vault could have written, with its copy in place; its original is where `originalPath` says.
    RecoveryVaultEntry stored(const std::string& originalPath, std::int64_t byteLength, int capturedSecond) {
        const auto id = host::Uuid::random();
        const fs::path original(originalPath);
        RecoveryVaultEntry entry(id, originalPath, docs().string(), original.filename().string(), "bin",
                                 pelorin::RescueFileCategory::other, pelorin::vaultBlobName(id, "bin"), byteLength,
                                 clock_.wallNow(), clock_.wallNow() + std::chrono::seconds(capturedSecond), false);
        fs::create_directories(vault() / "blobs");
        testsupport::writeFile(vault() / "blobs" / entry.vaultBlobName, "copy of " + originalPath);
        return entry;
    }

    // Replaces any index already there. The engine has to be opened afterwards to see it.
    void writeIndex(const PersistedVaultState& state) {
        fs::create_directories(vault());
        testsupport::writeFile(index(), host::encodeJson(state));
    }

    testsupport::TempDir dir_{"pelorin-vault"};
    host::ManualClock clock_;
};

TEST_F(RecoveryVaultTest, CapturesTheFilesWorthKeeping) {
    const auto photo = put("Trip/PHOTO.JPG", "jpeg bytes");
    // A missing extension is no reason to skip a file, whereas the empty file, the Finder file and
    // the whole node_modules folder below are passed over.
    put("notes", "no extension");
    put("empty.txt", "");
    put(".DS_Store", "finder");
    put("node_modules/lib/index.js", "skipped folder");
    // The size limit is inclusive: 1,048,576 bytes are captured and one byte more is not.
    put("limit.bin", std::string(1 * MiB, 'x'));
    put("over.bin", std::string(1 * MiB + 1, 'x'));
    fs::create_symlink(photo, docs() / "link.jpg");
    const auto engine = open();
    engine->updateRetentionLimits(std::nullopt, 1 * MiB, std::nullopt);
    engine->addProtectedFolder(docs().string());

    // Skipped files appear in neither count, so the second number stays 0. The link is skipped
    // too, and its target is captured once, under its own path.
    EXPECT_EQ(engine->snapshotFolder(docs().string(), 100), (RecoveryVaultEngine::SnapshotCounts{3, 0}));
    auto names = namesOf(engine->allEntries());
    // The clock has not moved, so all three entries share one capture time and their order is not
    // something to rely on.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"PHOTO.JPG", "limit.bin", "notes"}));

    for (const auto& entry : engine->allEntries()) {
        if (entry.fileName != "PHOTO.JPG") continue;
        EXPECT_EQ(entry.originalPath, photo.string());
        EXPECT_EQ(entry.protectedFolderPath, docs().string());
        EXPECT_EQ(entry.relativePath(), "Trip/PHOTO.JPG");
        // The extension is stored in lower case, and the blob name uses that form, while the file
        // name and original path keep the capitals.
        EXPECT_EQ(entry.fileExtension, "jpg");
        EXPECT_EQ(entry.category, pelorin::RescueFileCategory::photo);
        EXPECT_EQ(entry.vaultBlobName, entry.id.uuidString() + ".jpg");
        EXPECT_EQ(entry.byteLength, 10);
        EXPECT_EQ(entry.capturedAt, clock_.wallNow());
        EXPECT_EQ(testsupport::readFile(engine->blobURL(entry)), "jpeg bytes");
    }
    // The index holds what the engine holds.
    EXPECT_EQ(open()->allEntries().size(), 3u);
}

TEST_F(RecoveryVaultTest, AnUnchangedFolderCapturesNothingAndWritesNothing) {
    put("a.txt", "alpha");
    put("sub/b.txt", "beta");
    const auto engine = open();
    engine->addProtectedFolder(docs().string());
    EXPECT_EQ(engine->snapshotAllProtectedFolders(3000).captured, 2);
    // With the index gone, any save would bring it back, so its absence after the next snapshot
    // shows that nothing was written. The engine still knows both files from memory.
    fs::remove(index());
    EXPECT_EQ(engine->snapshotAllProtectedFolders(3000), (RecoveryVaultEngine::SnapshotCounts{0, 2}));
    EXPECT_FALSE(fs::exists(index()));
    // The bound counts candidates, whatever becomes of them.
    EXPECT_EQ(engine->snapshotFolder(docs().string(), 1), (RecoveryVaultEngine::SnapshotCounts{0, 1}));
}

// The vault's own folder is passed over by what it is, not by its name: a vault kept inside a protected
// folder never copies its copies or its index, while another folder of the same name is captured.
TEST_F(RecoveryVaultTest, AVaultInsideAProtectedFolderNeverCopiesItself) {
    put("a.txt", "alpha");
    put("Sub/Safe/b.txt", "beta");
    const auto engine = RecoveryVaultEngine::create(docs() / "Safe", clock_);
    engine->addProtectedFolder(docs().string());
    EXPECT_EQ(engine->snapshotAllProtectedFolders(3000).captured, 2);
    // The second pass is the telling one: by now the vault holds two blobs and an index, which
    // would be picked up as new files if the walk entered it.
    EXPECT_EQ(engine->snapshotAllProtectedFolders(3000), (RecoveryVaultEngine::SnapshotCounts{0, 2}));
    auto names = namesOf(engine->allEntries());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(RecoveryVaultTest, AChangedFileGainsRevisionsUpToTheLimit) {
    const auto file = put("report.pdf", "v1");
    const auto engine = open();
    engine->updateRetentionLimits(std::nullopt, std::nullopt, 2);
    engine->snapshotFolder(docs().string(), 100);
    // Taken while there is a single entry, so the path of the oldest copy is known when it is
    // later expected to be gone.
    const auto firstCopy = engine->blobURL(engine->allEntries().front());

    const auto written = fs::last_write_time(file);
    fs::last_write_time(file, written + 900ms);  // under a second: the same revision
    EXPECT_EQ(engine->snapshotFolder(docs().string(), 100).unchanged, 1);
    // The content never changes; the modification time alone makes a new revision. Each step moves
    // it a full second past the one last captured. Advancing the clock gives the revisions
    // distinct capture times, so newest first can be checked. Three captures against a limit of 2
    // push out the first entry and its copy.
    for (int step = 1; step <= 2; ++step) {
        clock_.advance(10s);
        fs::last_write_time(file, written + std::chrono::seconds(step));
        EXPECT_EQ(engine->snapshotFolder(docs().string(), 100).captured, 1);
    }
    const auto entries = engine->allEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_GT(entries[0].capturedAt, entries[1].capturedAt);
    EXPECT_FALSE(fs::exists(firstCopy));
    EXPECT_EQ(filesIn(vault() / "blobs"), 2u);
}

TEST_F(RecoveryVaultTest, ALostCopyIsForgottenAndCapturedAgain) {
    put("a.txt", "alpha");
    const auto engine = open();
    engine->snapshotFolder(docs().string(), 100);
    fs::remove(engine->blobURL(engine->allEntries().front()));
    // The original is unchanged, so comparing it with the entry alone would give {0, 1}. The
    // missing copy has to be noticed, and the single entry left afterwards shows that the stale
    // one was replaced, not joined.
    EXPECT_EQ(engine->snapshotFolder(docs().string(), 100), (RecoveryVaultEngine::SnapshotCounts{1, 0}));
    ASSERT_EQ(engine->allEntries().size(), 1u);
    EXPECT_TRUE(fs::exists(engine->blobURL(engine->allEntries().front())));
}

TEST_F(RecoveryVaultTest, RefusesFoldersThatCannotBeProtected) {
    const auto engine = open();
    // The last path lies beside the vault but begins with the same text, and it is refused as
    // well.
    for (const auto& path : {std::string(), std::string("/"), (vault() / "blobs").string(), vault().string() + "2"}) {
        engine->addProtectedFolder(path);
        EXPECT_TRUE(engine->currentConfig().protectedFolders.empty()) << path;
    }
    // A refused folder must not trigger a save either.
    EXPECT_FALSE(fs::exists(index()));

    // The dots and the trailing slash are normalised before storing, so the plain path added next
    // is recognised as a duplicate. docs has not been created in this test, so a folder need not
    // exist to be protected.
    engine->addProtectedFolder((docs() / ".." / "docs" / "").string());
    engine->addProtectedFolder(docs().string());
    EXPECT_EQ(engine->currentConfig().protectedFolders, std::vector<std::string>{docs().string()});
    EXPECT_EQ(open()->currentConfig().protectedFolders, std::vector<std::string>{docs().string()});
}

TEST_F(RecoveryVaultTest, RetentionLimitsAreClampedAndSaved) {
    const auto engine = open();
    // Sizes that are too small do not end at the smallest accepted value: 50 MiB gives 2 GiB and
    // 512 KiB gives 250 MiB, although 100 MiB and 1 MiB are taken as they are below. The revision
    // count is pulled into its range instead, 0 to 1 and 50 to 20.
    engine->updateRetentionLimits(50 * MiB, 512 * 1024, 0);
    auto config = engine->currentConfig();
    EXPECT_EQ(config.maxVaultBytes, 2'147'483'648);
    EXPECT_EQ(config.maxSingleFileBytes, 262'144'000);
    EXPECT_EQ(config.maxRevisionsPerFile, 1);
    engine->updateRetentionLimits(100 * MiB, 1 * MiB, 50);
    config = engine->currentConfig();
    EXPECT_EQ(config.maxVaultBytes, 100 * MiB);
    EXPECT_EQ(config.maxSingleFileBytes, 1 * MiB);
    EXPECT_EQ(config.maxRevisionsPerFile, 20);
    EXPECT_EQ(open()->currentConfig(), config);
}

TEST_F(RecoveryVaultTest, CopiesOfDeletedFilesShareTheBudgetNewestFirst) {
    PersistedVaultState state;
    // Only live.bin has an original on disk, so its 900 MiB stay outside the budget. Of the
    // deleted ones newest.bin uses 60 of 100 MiB; adding middle.bin or old.bin would make 120, so
    // both go.
    state.entries = {
        stored((docs() / "old.bin").string(), 60 * MiB, 1), stored((docs() / "newest.bin").string(), 60 * MiB, 3),
        stored((docs() / "middle.bin").string(), 60 * MiB, 2), stored(put("live.bin", "here").string(), 900 * MiB, 0)};
    writeIndex(state);
    const auto engine = open();
    // Changing the limits also applies them at once, with no snapshot needed.
    engine->updateRetentionLimits(100 * MiB, std::nullopt, std::nullopt);
    EXPECT_EQ(namesOf(engine->allEntries()), (std::vector<std::string>{"newest.bin", "live.bin"}));
    EXPECT_EQ(filesIn(vault() / "blobs"), 2u);
}

TEST_F(RecoveryVaultTest, TheNewestDeletedCopyIsKeptEvenOverBudget) {
    PersistedVaultState state;
    state.config.maxVaultBytes = 100 * MiB;
    // huge.bin alone exceeds the 100 MiB budget five times over and is kept as the newest deleted
    // copy. small.bin would bring the total to 501 MiB, so it is dropped despite its size.
    state.entries = {stored((docs() / "huge.bin").string(), 500 * MiB, 5),
                     stored((docs() / "small.bin").string(), 1 * MiB, 1)};
    writeIndex(state);
    const auto engine = open();
    // Passing no values leaves the limits as loaded but still runs the pruning.
    engine->updateRetentionLimits(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(namesOf(engine->allEntries()), std::vector<std::string>{"huge.bin"});
}

TEST_F(RecoveryVaultTest, ListsDeletedOriginalsFirstAndSummarises) {
    PersistedVaultState state;
    state.config.protectedFolders = {docs().string()};
    // Capture times alternate between live and deleted files, so sorting by time alone would give
    // gone-new, live-new, gone-old, live-old and fail the check below.
    state.entries = {
        stored(put("live-old.txt", "1").string(), 10, 1), stored((docs() / "gone-old.txt").string(), 20, 2),
        stored(put("live-new.txt", "1").string(), 30, 3), stored((docs() / "gone-new.txt").string(), 40, 4)};
    state.entries[0].usedAPFSClone = true;
    writeIndex(state);
    const auto engine = open();
    EXPECT_EQ(namesOf(engine->allEntries()),
              (std::vector<std::string>{"gone-new.txt", "gone-old.txt", "live-new.txt", "live-old.txt"}));
    pelorin::RecoveryVaultSummary expected;
    expected.protectedFoldersCount = 1;
    expected.totalEntries = 4;
    expected.deletedEntriesCount = 2;
    expected.liveProtectedCount = 2;
    expected.totalLogicalBytes = 100;
    // Only the two missing originals count here, 20 + 40, whereas the logical total adds all four:
    // 10 + 20 + 30 + 40 = 100.
    expected.deletedRetainedBytes = 60;
    expected.apfsClonedCount = 1;
    EXPECT_EQ(engine->summary(), expected);
}

TEST_F(RecoveryVaultTest, RestoresToTheOriginalPlaceOrBesideIt) {
    const auto original = put("Letters/2026/note.txt", "first draft");
    const auto engine = open();
    engine->snapshotFolder(docs().string(), 100);
    const auto entry = engine->allEntries().front();

    // Removes the parent folders along with the file, so restoring has to create them again.
    fs::remove_all(docs() / "Letters");
    EXPECT_EQ(engine->restoreEntry(entry), original);
    EXPECT_EQ(testsupport::readFile(original), "first draft");
    // The original is back in place and must not be overwritten, so a number is added before the
    // extension.
    EXPECT_EQ(engine->restoreEntry(entry), docs() / "Letters" / "2026" / "note_restore1.txt");
    // An empty destination means the original place, just like none at all, and the number moves
    // on to the next free one.
    EXPECT_EQ(engine->restoreEntry(entry, ""), docs() / "Letters" / "2026" / "note_restore2.txt");

    const auto elsewhere = dir_ / "restored" / "here";
    // The chosen folder is created on demand, and the name stays plain because nothing there has
    // taken it.
    EXPECT_EQ(engine->restoreEntry(entry, elsewhere.string()), elsewhere / "note.txt");
    EXPECT_EQ(testsupport::readFile(elsewhere / "note.txt"), "first draft");
    // Restoring copies out of the vault; the entry remains and can be restored again.
    EXPECT_EQ(engine->allEntries(), std::vector<RecoveryVaultEntry>{entry});
}

TEST_F(RecoveryVaultTest, RestoringKeepsTheLastExtensionOnly) {
    put("archive.tar.gz", "tarball");
    const auto engine = open();
    engine->snapshotFolder(docs().string(), 100);
    const auto entry = engine->allEntries().front();
    EXPECT_EQ(entry.fileExtension, "gz");
    // The number goes before the last dot, so the stem is "archive.tar" and the suffix stays "gz".
    EXPECT_EQ(engine->restoreEntry(entry), docs() / "archive.tar_restore1.gz");
}

TEST_F(RecoveryVaultTest, RestoringAMissingCopyNamesIt) {
    put("a.txt", "alpha");
    const auto engine = open();
    engine->snapshotFolder(docs().string(), 100);
    const auto entry = engine->allEntries().front();
    fs::remove(engine->blobURL(entry));
    try {
        engine->restoreEntry(entry);
        FAIL();
    } catch (const pelorin::RecoverySafetyError& error) {
        // The error names the missing blob in the vault, not the original path or the restore
        // target.
        EXPECT_EQ(error.errorCase(), pelorin::RecoverySafetyError::Case(
                                         pelorin::RecoverySafetyError::InvalidPath{engine->blobURL(entry).string()}));
    }
}

TEST_F(RecoveryVaultTest, ForgettingEntriesRemovesTheirCopiesOnly) {
    put("a.txt", "alpha");
    put("b.txt", "beta");
    const auto engine = open();
    engine->addProtectedFolder(docs().string());
    engine->snapshotAllProtectedFolders(100);
    engine->deleteEntry(engine->allEntries().front());
    EXPECT_EQ(engine->allEntries().size(), 1u);
    EXPECT_EQ(filesIn(vault() / "blobs"), 1u);

    engine->purgeAllEntries();
    EXPECT_TRUE(engine->allEntries().empty());
    EXPECT_EQ(filesIn(vault() / "blobs"), 0u);
    // Purging forgets the copies but keeps the list of protected folders, which is why the next
    // snapshot captures both files again.
    EXPECT_EQ(open()->currentConfig().protectedFolders, std::vector<std::string>{docs().string()});

    engine->snapshotAllProtectedFolders(100);
    // The trailing slash still matches the stored folder. With false, the folder loses protection
    // and its entries stay.
    engine->removeProtectedFolder(docs().string() + "/", false);
    EXPECT_EQ(engine->allEntries().size(), 2u);
    // The folder has to be protected again before it can be removed with true, which drops its
    // entries and their copies but leaves the originals alone.
    engine->addProtectedFolder(docs().string());
    engine->removeProtectedFolder(docs().string(), true);
    EXPECT_TRUE(engine->allEntries().empty());
    EXPECT_EQ(filesIn(vault() / "blobs"), 0u);
    EXPECT_TRUE(fs::exists(docs() / "a.txt"));
}

// An index the vault cannot read is kept aside; the vault starts empty and its next save writes anew.
TEST_F(RecoveryVaultTest, AnUndecodableIndexIsKeptAsideNotOverwritten) {
    PersistedVaultState state;
    state.entries = {stored((docs() / "a.bin").string(), 10, 1)};
    auto json = host::parseJson(host::encodeJson(state));
    // The text remains valid JSON, so the failure comes from decoding an entry with a missing
    // field and not from parsing.
    json["entries"][0].erase("usedAPFSClone");
    writeIndex({});
    testsupport::writeFile(index(), json.dump());

    const auto engine = open();
    EXPECT_TRUE(engine->allEntries().empty());
    EXPECT_EQ(engine->currentConfig(), pelorin::RecoveryVaultConfig{});
    // Forces a save. Had the unreadable index stayed under its own name, this would have replaced
    // it.
    engine->setAutoWatchEnabled(false);
    std::vector<std::string> aside;
    for (const auto& file : fs::directory_iterator(vault())) {
        if (file.path().filename().string().starts_with("vault-index.json.corrupt-")) aside.push_back(file.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testsupport::readFile(aside[0]), json.dump());
    EXPECT_FALSE(open()->currentConfig().autoWatchEnabled);
}

// Names in the index are outside input: entries whose names could lead outside their folders are dropped.
TEST_F(RecoveryVaultTest, EntriesWithUnsafeNamesAreDropped) {
    const auto safe = stored((docs() / "ok.bin").string(), 10, 1);
    // Each entry from here on breaks a rule about names or paths. The blob name matters because
    // copies are read and deleted by it, and this one climbs out of the blobs folder.
    auto escapingBlob = stored((docs() / "b.bin").string(), 10, 2);
    escapingBlob.vaultBlobName = "../../outside.bin";
    auto nestedName = stored((docs() / "c.bin").string(), 10, 3);
    nestedName.fileName = "sub/c.bin";
    auto climbingPath = stored((docs() / "d.bin").string(), 10, 4);
    // The original path is where a restore writes by default, so one that contains ".." is
    // rejected, as is the relative one below.
    climbingPath.originalPath = (docs() / ".." / "d.bin").string();
    auto relativePath = stored("d.bin", 10, 5);
    auto otherName = stored((docs() / "e.bin").string(), 10, 6);
    // The name is plain by itself but disagrees with the last part of the original path, which
    // ends in e.bin.
    otherName.fileName = "f.bin";
    PersistedVaultState state;
    state.entries = {safe, escapingBlob, nestedName, climbingPath, relativePath, otherName};
    writeIndex(state);
    EXPECT_EQ(open()->allEntries(), std::vector<RecoveryVaultEntry>{safe});
}

TEST(RecoveryVaultEntry, RelativePathFallsBackToTheName) {
    // The protected folder ends in a slash and the length is negative: the slash must not disturb
    // the relative path, and the length is raised to 0.
    RecoveryVaultEntry entry(host::Uuid::random(), "/Users/me/Documents/a/b.txt", "/Users/me/Documents/", "b.txt",
                             "txt", pelorin::RescueFileCategory::document, "X.txt", -4, {}, {}, false);
    EXPECT_EQ(entry.byteLength, 0);
    EXPECT_EQ(entry.relativePath(), "a/b.txt");
    // This is a leading part of the original path as text but not a folder that holds it, so only
    // the file name is returned.
    entry.protectedFolderPath = "/Users/me/Documents/a/b";
    EXPECT_EQ(entry.relativePath(), "b.txt");
    EXPECT_TRUE(entry.isDeletedFromOriginalPath());
}

TEST(RecoveryVaultEngine, LivesInTheRescueFolderByDefault) {
    const auto engine = RecoveryVaultEngine::create();
    // XDG_DATA_HOME has to be set where the tests run, because its value goes straight into a
    // path.
    EXPECT_EQ(engine->baseDirectory(),
              fs::path(std::getenv("XDG_DATA_HOME")) / "Brantovel" / "Pelorin" / "RecoveryVault");
    // Creating an engine must not touch the disk by itself.
    EXPECT_FALSE(fs::exists(engine->baseDirectory()));
}

}  // namespace

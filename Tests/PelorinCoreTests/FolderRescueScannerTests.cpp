/*
 * Runs the folder scanner over small trees written into a temporary directory and checks which
 * files become items, how they are named, noted and sorted, and what the report and progress say.
 * The fixture points the scanner's home, trash, volume and temporary locations into that
 * directory, and gives it a hand-moved clock and a list of document versions. A test writes files,
 * switches on the options it needs, scans, and compares the result. scan() also records the
 * callbacks in called_ and progress_, which hold the latest scan alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "PelorinCore/Engine/FolderRescueScanner.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace pelorin;
using namespace std::chrono_literals;

using rescuesupport::everyCategory;

// Answers from a map keyed by the full path text. A path that is not listed has no versions, so
// tests that leave the map empty get no revision items.
class ListedVersions final : public DocumentVersionSource {
public:
    std::map<std::string, std::vector<DocumentVersion>> versions;
    std::vector<DocumentVersion> otherVersions(const std::string& filePath) const override {
        const auto found = versions.find(filePath);
        return found == versions.end() ? std::vector<DocumentVersion>{} : found->second;
    }
};

// Starts from default options and lets the callback switch on what the test is about. The
// "nothing" case below shows that the defaults report none of its files, so found items come from
// the flags set here.
FolderScanOptions only(std::function<void(FolderScanOptions&)> set, std::int64_t maxItems = 1000) {
    FolderScanOptions options;
    options.maxItems = maxItems;
    set(options);
    return options;
}

class FolderRescueScannerTest : public ::testing::Test {
protected:
    // The scanned folder lies inside the home, which is what ties it to the user's trash and
    // editor history. The user id matters for volumes, whose trash is split into one folder per
    // id.
    FolderRescueScannerTest() {
        locations_.home = dir_ / "home";
        locations_.config = dir_ / "home/.config";
        locations_.desktopTrash = dir_ / "home/.local/share/Trash/files";
        locations_.volumeFolders = {dir_ / "Volumes"};
        locations_.temporaryFolder = dir_ / "tmp";
        locations_.userID = 501;
        fs::create_directories(folder());
        fs::create_directories(dir_ / "tmp");
    }

    fs::path folder() const { return dir_ / "home/Projects"; }
    // Parents are created first, and the date is set last because writing the content would move
    // it to the present. Tests that rely on sorting pass their own dates.
    fs::path file(const fs::path& path, const std::string& content = "some content",
                  std::chrono::system_clock::time_point modified = at("2024-05-01T10:15:30Z")) {
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, content);
        // last_write_time takes a file clock time, so the system clock time has to be converted.
        fs::last_write_time(path, std::chrono::file_clock::from_sys(modified));
        return path;
    }
    // The text must be a valid ISO 8601 time, since the parse result is dereferenced unchecked.
    static std::chrono::system_clock::time_point at(const char* iso) { return *host::iso8601::parse(iso); }

    // Builds a new scanner per call and empties the records first, so a test may scan several
    // times and look at the last run. The path is handed over as written, without being
    // normalised.
    FolderScanResult scan(const fs::path& path, const FolderScanOptions& options,
                          const std::set<RescueFileCategory>& categories = everyCategory,
                          FolderRescueScanner::CancelTest cancel = {}) {
        progress_.clear();
        called_.clear();
        return FolderRescueScanner(locations_, versions_, clock_)
            .scanWithReport(
                path.string(), options, categories, cancel,
                [&](const RecoverableFileItem& item) { called_.push_back(item.displayName); },
                [&](const CarveScanProgress& report) { progress_.push_back(report); });
    }
    static std::vector<std::pair<std::string, std::string>> namesAndNotes(const FolderScanResult& result) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& item : result.items) out.emplace_back(item.displayName, item.notes);
        return out;
    }

    testsupport::TempDir dir_{"pelorin-folder"};
    RescueLocations locations_;
    std::shared_ptr<ListedVersions> versions_ = std::make_shared<ListedVersions>();
    // Time moves only through advance(), which makes elapsed times and throttled reports exact.
    host::ManualClock clock_;
    std::vector<CarveScanProgress> progress_;
    std::vector<std::string> called_;
};

TEST_F(FolderRescueScannerTest, RefusesAPathThatIsNoFolderWithThePathAsGiven) {
    file(dir_ / "plain.txt");
    // The third path could be shortened, yet the error must carry it unchanged; comparing whole
    // errors checks the text too.
    for (const auto& path : {dir_ / "plain.txt", dir_ / "missing", dir_ / "missing/../missing"}) {
        try {
            scan(path, only([](auto&) {}));
            ADD_FAILURE() << path;
        } catch (const RecoverySafetyError& error) {
            EXPECT_EQ(error, RecoverySafetyError(RecoverySafetyError::InvalidPath{path.string()}));
        }
    }
    // The refusal comes before the opening progress report.
    EXPECT_TRUE(progress_.empty());
}

TEST_F(FolderRescueScannerTest, EachOptionReportsItsOwnKindOfFile) {
    file(folder() / "report.docx");
    file(folder() / "~$report.docx");
    file(folder() / ".secret");
    file(folder() / ".vimrc.swp");
    file(folder() / "sub/notes.txt~");
    file(folder() / ".DS_Store");
    file(folder() / "empty.txt", "");
    file(folder() / "node_modules/lib/index.js");
    file(folder() / "Viewer.app/Contents/Info.plist");

    struct Case {
        const char* label;
        FolderScanOptions options;
        std::vector<std::pair<std::string, std::string>> expected;
    };
    // The temporary pattern wins over the leading dot: ".vimrc.swp" is noted as temporary, not
    // hidden. The note names the scanned folder, so the file in "sub" also reads "in Projects".
    const std::vector<Case> cases = {
        {"regular files",
         only([](auto& o) { o.includeRegularFiles = true; }),
         {{"report.docx", "Existing file (report.docx)"}}},
        {"hidden and temporary files",
         only([](auto& o) { o.includeHiddenAndTempFiles = true; }),
         {{"~$report.docx", "Temporary / Backup file in Projects"},
          {".secret", "Hidden file in Projects"},
          {".vimrc.swp", "Temporary / Backup file in Projects"},
          {"notes.txt~", "Temporary / Backup file in Projects"}}},
        {"nothing", only([](auto&) {}), {}},
    };
    for (const auto& c : cases) {
        const auto result = scan(folder(), c.options);
        auto seen = namesAndNotes(result);
        auto expected = c.expected;
        // Both sides are sorted because a directory walk has no fixed order and these files share
        // one date.
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected) << c.label;
        // Nine files were written but five count as inspected: .DS_Store, the empty file, the one
        // under node_modules and the one inside the .app folder are passed over, whichever options
        // are set.
        EXPECT_EQ(result.report.filesInspected, 5) << c.label;
        EXPECT_EQ(result.report.totalItemsFound, static_cast<std::int64_t>(c.expected.size())) << c.label;
    }

    const auto temporary = scan(folder(), cases[1].options);
    EXPECT_EQ(temporary.report.hiddenAndTempFound, 4);
    const auto& nested = *std::find_if(temporary.items.begin(), temporary.items.end(),
                                       [](const auto& item) { return item.displayName == "notes.txt~"; });
    EXPECT_EQ(nested.relativeOriginalPath, "sub/notes.txt~");
    EXPECT_EQ(nested.sourcePath, (folder() / "sub/notes.txt~").string());
    EXPECT_EQ(nested.sourceKind, RescueSourceKind::autoSaveCache);
    // The length of the default content, "some content".
    EXPECT_EQ(nested.byteLength, 12);
}

TEST_F(FolderRescueScannerTest, ReportsAHiddenDamagedPhotoOnceAndPutsDamagedMediaFirst) {
    // Forty bytes without a JPEG start, so a .jpg file with this content counts as damaged.
    const std::string notAJpeg(40, 'z');
    file(folder() / ".broken.jpg", notAJpeg, at("2024-05-03T00:00:00Z"));
    file(folder() / "cut.jpg", notAJpeg, at("2024-05-01T00:00:00Z"));
    file(folder() / "newest.txt", "fine", at("2024-05-09T00:00:00Z"));
    file(folder() / "older.txt", "fine", at("2024-05-02T00:00:00Z"));

    // With three options on, a file could qualify more than once; .broken.jpg is both hidden and
    // damaged.
    const auto result = scan(folder(), only([](auto& o) {
                                 o.includeHiddenAndTempFiles = true;
                                 o.detectCorruptedMedia = true;
                                 o.includeRegularFiles = true;
                             }));

    std::vector<std::string> order;
    for (const auto& item : result.items) order.push_back(item.displayName);
    // Damaged media goes first although cut.jpg is the oldest; the rest runs from newest to
    // oldest: 9, 3 and 2 May. The hidden photo is sorted by date because it was reported as a
    // hidden file.
    EXPECT_EQ(order, (std::vector<std::string>{"cut.jpg", "newest.txt", ".broken.jpg", "older.txt"}));
    EXPECT_EQ(result.items[0].integrity, RescueIntegrity::partial);
    EXPECT_TRUE(result.items[0].notes.starts_with("Corrupted JPEG")) << result.items[0].notes;
    EXPECT_EQ(result.items[2].notes, "Hidden file in Projects");
    // The counters show the same rule: the hidden photo adds to the first and not to the second.
    EXPECT_EQ(result.report.hiddenAndTempFound, 1);
    EXPECT_EQ(result.report.corruptedMediaFound, 1);
    EXPECT_EQ(result.report.regularFilesFound, 2);
}

TEST_F(FolderRescueScannerTest, NamesStoredRevisionsByTheirDatesAndKeepsEachStoredCopy) {
    const auto document = file(folder() / "Notes.TXT", "current text", at("2024-06-01T08:00:00Z"));
    const auto first = file(dir_ / "store/1", "first draft");
    const auto second = file(dir_ / "store/2", "second draft!");
    const auto undatedCopy = file(dir_ / "store/3", "third");
    file(dir_ / "store/empty", "");
    // Five versions are listed and three survive. "gone" was never written and "empty" has no
    // bytes, so neither can become an item. The first two differ by 50 seconds within one minute.
    versions_->versions[document.string()] = {
        {first.string(), at("2024-05-01T10:15:05Z")},
        {second.string(), at("2024-05-01T10:15:55Z")},
        {(dir_ / "store/gone").string(), at("2024-05-02T00:00:00Z")},
        {(dir_ / "store/empty").string(), at("2024-05-03T00:00:00Z")},
        {undatedCopy.string(), std::nullopt},
    };

    const auto result = scan(folder(), only([](auto& o) { o.includeDocumentVersions = true; }));

    ASSERT_EQ(result.items.size(), 3u);
    // Its borrowed date, 1 June, is also the newest, which puts it first.
    const auto& undated = result.items[0];  // takes the document's own date
    EXPECT_EQ(undated.displayName, "Notes_rev_20240601-0800.txt");
    EXPECT_EQ(undated.sourcePath, undatedCopy.string());
    EXPECT_EQ(undated.byteLength, 5);
    // The name holds the date to the minute, so 10:15:05 and 10:15:55 give the same one. Both
    // copies must stay, told apart by source path. The name has its extension in lower case, while
    // the note keeps "Notes.TXT".
    for (const auto& item : {result.items[1], result.items[2]}) {
        EXPECT_EQ(item.displayName, "Notes_rev_20240501-1015.txt");
        EXPECT_EQ(item.notes, "macOS Document Revision (20240501-1015) of Notes.TXT");
        EXPECT_EQ(item.sourceKind, RescueSourceKind::documentRevisions);
        EXPECT_EQ(item.relativeOriginalPath, "Notes.TXT");
    }
    // The seconds still count for sorting: the later copy comes first.
    EXPECT_EQ(result.items[1].sourcePath, second.string());
    EXPECT_EQ(result.items[1].byteLength, 13);
    EXPECT_EQ(result.items[2].sourcePath, first.string());
    EXPECT_EQ(result.report.documentVersionsFound, 3);
}

TEST_F(FolderRescueScannerTest, LeavesOutCategoriesThatAreNotWanted) {
    file(folder() / "report.docx");
    file(folder() / "photo.jpg", std::string(40, 'z'));

    const auto result =
        scan(folder(), only([](auto& o) { o.includeRegularFiles = true; }), {RescueFileCategory::photo});

    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].displayName, "photo.jpg");
    // The category filter acts before the found callback and before the counters, so the document
    // shows up in neither.
    EXPECT_EQ(called_, std::vector<std::string>{"photo.jpg"});
    EXPECT_EQ(result.report.regularFilesFound, 1);
}

TEST_F(FolderRescueScannerTest, AddsTrashItemsOfTheFoldersVolumeOrUser) {
    file(dir_ / "Volumes/USB/.Trashes/501/holiday.jpg", std::string(40, 'z'));
    file(dir_ / "Volumes/USB/.Trashes/502/not-mine.jpg", std::string(40, 'z'));
    // Written so that the folder to scan exists; it must not be reported, because regular files
    // are off.
    file(dir_ / "Volumes/USB/Photos/kept.jpg");
    file(dir_ / "home/.Trash/thrown-away.txt");
    file(dir_ / "elsewhere/file.txt");
    const auto trashOnly = only([](auto& o) { o.includeTrashAndAutoSave = true; });

    // A folder on a volume brings in that volume's trash, limited to the folder of user 501; what
    // user 502 threw away stays out.
    const auto onVolume = scan(dir_ / "Volumes/USB/Photos", trashOnly);
    ASSERT_EQ(onVolume.items.size(), 1u);
    EXPECT_EQ(onVolume.items[0].displayName, "holiday.jpg");
    EXPECT_EQ(onVolume.items[0].notes, "External Trash (USB)");
    EXPECT_EQ(onVolume.items[0].sourceKind, RescueSourceKind::trashScavenge);
    EXPECT_EQ(onVolume.report.trashAndAutoSaveFound, 1);

    // A folder of the home gets everything the user's own trash and auto-save folders hold.
    const auto inHome = scan(folder(), trashOnly);
    // The notes alone are compared, as they tell which trash an item came from.
    std::set<std::string> notes;
    for (const auto& item : inHome.items) notes.insert(item.notes);
    EXPECT_EQ(notes, (std::set<std::string>{"macOS Trash", "External Trash (USB)"}));
    EXPECT_FALSE(inHome.report.trashBlockedByFullDiskAccess);

    // This folder is in neither the home nor a listed volume, so no trash belongs to it.
    EXPECT_TRUE(scan(dir_ / "elsewhere", trashOnly).items.empty());
}

TEST_F(FolderRescueScannerTest, FindsEditorHistoryOfFilesInTheFolder) {
    // The history folder has an arbitrary name; entries.json links it to the edited file through
    // "resource", and the entry id "c1" names the stored copy beside it.
    const auto history = locations_.config / "Code/User/History/a1b2";
    file(history / "entries.json", R"({"resource":"file://)" + (folder() / "gone.swift").string() +
                                       R"(","entries":[{"id":"c1","timestamp":3000}]})");
    file(history / "c1", "let x = 1");

    const auto result = scan(folder(), only([](auto& o) { o.includeEditorLocalHistory = true; }));

    ASSERT_EQ(result.items.size(), 1u);
    // The item takes its name from the resource, not from "c1". The file itself was never created
    // in the folder, so history has to be found without it.
    EXPECT_EQ(result.items[0].displayName, "gone.swift");
    EXPECT_EQ(result.report.editorHistoryFound, 1);
    // Index 1 is the report right after the opening one.
    EXPECT_EQ(progress_[1].currentPhase, "Checking editor Local History for folder\u2026");
}

TEST_F(FolderRescueScannerTest, FirstAndLastReportsFrameTheScan) {
    for (int i = 0; i < 30; ++i) file(folder() / ("file" + std::to_string(i) + ".txt"), std::string(100, 'x'));
    // An item limit of zero stops the walk before its first file, which leaves the opening and
    // closing reports alone.
    const auto result = scan(folder(), only([](auto& o) { o.includeRegularFiles = true; }, 0));

    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(result.report.filesInspected, 0);
    ASSERT_EQ(progress_.size(), 2u);
    const auto& first = progress_.front();
    EXPECT_EQ(first.currentPhase, "Scanning folder: Projects\u2026");
    EXPECT_EQ(first.bytesScanned, 0u);
    EXPECT_EQ(first.totalBytes, 12u);
    EXPECT_EQ(std::count(first.sectorCells.begin(), first.sectorCells.end(), SectorCellState::scannedData), 5);
    EXPECT_EQ(first.sectorCells.size(), 64u);
    const auto& last = progress_.back();
    EXPECT_EQ(last.currentPhase, "Folder scan complete (0 files inspected)");
    // With nothing read, the closing report gives 1 of 1 bytes, so it still shows as complete
    // instead of 0 of 0, and no cell stays pending.
    EXPECT_EQ(last.bytesScanned, 1u);
    EXPECT_EQ(last.totalBytes, 1u);
    EXPECT_EQ(std::count(last.sectorCells.begin(), last.sectorCells.end(), SectorCellState::pending), 0);
}

TEST_F(FolderRescueScannerTest, ReportsTheWalkEvery25FilesWhenTheThrottleAllows) {
    for (int i = 0; i < 30; ++i) file(folder() / ("file" + std::to_string(i) + ".txt"), std::string(100, 'x'));
    // Moves the clock before the scan starts; the elapsed time checked at the end must leave this
    // second out.
    clock_.advance(1s);
    FolderRescueScanner scanner(locations_, versions_, clock_);
    std::vector<CarveScanProgress> reports;

    // Called directly instead of through scan(), because the found callback has to move the clock:
    // 10 ms for each item, so 250 ms have passed at the 25th file.
    const auto result = scanner.scanWithReport(
        folder().string(), only([](auto& o) { o.includeRegularFiles = true; }), everyCategory, {},
        [&](const RecoverableFileItem&) { clock_.advance(10ms); },
        [&](const CarveScanProgress& report) { reports.push_back(report); });

    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[1].currentPhase, "Scanning Projects (25 files)\u2026");
    EXPECT_EQ(reports[1].bytesScanned, 2500u);
    // The total is an estimate during the walk: 25 / 800 + 0.1 = 0.13125, and 2500 / 0.13125 gives
    // 19047 after truncation. The closing report replaces it with the 3000 bytes really seen.
    EXPECT_EQ(reports[1].totalBytes, static_cast<std::uint64_t>(2500 / (25.0 / 800 + 0.1)));
    EXPECT_EQ(reports[1].hitsFound, 25);
    EXPECT_EQ(reports[2].bytesScanned, 3000u);
    EXPECT_EQ(reports[2].totalBytes, 3000u);
    EXPECT_EQ(reports[2].hitsFound, 30);
    EXPECT_EQ(result.report.filesInspected, 30);
    // Thirty items at 10 ms each.
    EXPECT_DOUBLE_EQ(result.report.elapsedSeconds, 0.3);
}

TEST_F(FolderRescueScannerTest, ACancelKeepsWhatWasFoundAndSkipsTheLaterPhases) {
    file(folder() / "a.txt");
    file(folder() / "b.txt");
    file(dir_ / "home/.Trash/thrown-away.txt");
    bool cancel = false;
    FolderRescueScanner scanner(locations_, versions_, clock_);
    std::vector<std::string> phases;

    // The first item found switches the cancel flag on. The walk must notice before the second
    // file, whichever of the two that is, so the test counts items and does not name them.
    const auto result = scanner.scanWithReport(
        folder().string(), only([](auto& o) {
            o.includeRegularFiles = true;
            o.includeTrashAndAutoSave = true;
            o.includeEditorLocalHistory = true;
        }),
        everyCategory, [&] { return cancel; }, [&](const RecoverableFileItem&) { cancel = true; },
        [&](const CarveScanProgress& report) { phases.push_back(report.currentPhase); });

    EXPECT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.report.filesInspected, 1);
    EXPECT_EQ(result.report.trashAndAutoSaveFound, 0);
    // Trash and editor history were both asked for, but neither runs after the cancel: no history
    // phase appears, and the closing text says that the results were kept.
    EXPECT_EQ(phases,
              (std::vector<std::string>{"Scanning folder: Projects\u2026", "Folder scan stopped (results kept)"}));
}

}  // namespace

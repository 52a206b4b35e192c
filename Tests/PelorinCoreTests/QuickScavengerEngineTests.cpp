/*
 * Checks how leftover files are gathered from trash folders, autosave folders and single files,
 * using a temporary directory that stands in for the user's home, volumes and temporary folder.
 * Locations are turned into an ordered list of labelled roots, the engine walks those roots up to
 * a limit, and the items come back newest first. Root order therefore decides both what the limit
 * cuts off and how equal dates are arranged. Files get fixed modification times so that the order
 * can be predicted.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "PelorinCore/Engine/QuickScavengerEngine.hpp"
#include "PelorinCore/Engine/ScavengeRoots.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::RecoverableFileItem;
using pelorin::RescueSourceKind;
using pelorin::ScavengeRoot;

// Each test gets its own directory tree, and the locations point into it, so the results do not
// depend on what the real user has in the trash.
class QuickScavengerTest : public ::testing::Test {
protected:
    QuickScavengerTest() {
        locations_.home = dir_ / "home";
        locations_.config = dir_ / "home/.config";
        locations_.desktopTrash = dir_ / "home/.local/share/Trash/files";
        locations_.volumeFolders = {dir_ / "Volumes", dir_ / "media"};
        locations_.temporaryFolder = dir_ / "tmp";
        // This number must match the names used in the tests: .Trashes/501 and .Trash-501 are this
        // user's, .Trashes/502 is not.
        locations_.userID = 501;
        // Only the home and temporary folders are created. The volume folders and trashes stay
        // absent until a test makes them, so absent locations are covered too.
        fs::create_directories(dir_ / "home");
        fs::create_directories(dir_ / "tmp");
    }

    // A file of `size` bytes, modified `age` seconds before a fixed moment.
    fs::path file(const std::string& relative, std::size_t size = 10, int age = 0) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, std::string(size, 'x'));
        // The file system uses its own clock type, so the system time has to be converted before
        // it can be set.
        fs::last_write_time(path, std::chrono::file_clock::from_sys(moment(age)));
        return path;
    }
    // A greater age is an earlier time: 60 gives 1,799,999,940 seconds. Counting from a constant
    // rather than from now keeps dates exact, so a test can compare modifiedAt for equality.
    static std::chrono::system_clock::time_point moment(int age) {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000 - age));
    }
    std::string home(const std::string& relative) const { return (dir_ / "home" / relative).string(); }

    // A new engine is made for each call, so it sees the files as they are at that moment. The
    // default limit of 1000 is far above what the tests create.
    std::vector<RecoverableFileItem> scavenge(const std::vector<std::string>& extra = {}, std::int64_t max = 1000) {
        return pelorin::QuickScavengerEngine(locations_).scavenge(extra, max);
    }
    static std::vector<std::string> names(const std::vector<RecoverableFileItem>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.displayName);
        return result;
    }

    testsupport::TempDir dir_{"pelorin-scavenge"};
    pelorin::RescueLocations locations_;
};

// Most of the roots do not exist here, and that must give an empty result, not an error.
TEST_F(QuickScavengerTest, NothingToScavengeGivesNothing) { EXPECT_TRUE(scavenge().empty()); }

TEST_F(QuickScavengerTest, RootsAreTheFixedFoldersThenWhatTheSharedFoldersHoldNow) {
    // The two Premiere folders are created in the reverse of the order expected below, so the list
    // cannot simply follow creation. CoreSync has a folder with a matching name but must not
    // become a root.
    fs::create_directories(dir_ / "home/Library/Application Support/Adobe/Adobe Photoshop 2025/AutoRecover");
    fs::create_directories(dir_ / "home/Library/Application Support/Adobe/Adobe Premiere Pro 25/AutoSave");
    fs::create_directories(dir_ /
                           "home/Library/Application Support/Adobe/Adobe Premiere Pro 25/Adobe Premiere Pro Auto-Save");
    fs::create_directories(dir_ / "home/Library/Application Support/Adobe/CoreSync/AutoRecover");
    file("tmp/scene.blend");
    file("tmp/scene.blend1");
    // The first two Blender names become roots, while the ending .blend2 does not.
    file("tmp/scene.blend2");
    fs::create_directories(dir_ / "Volumes/USB/.Trashes/501");
    fs::create_directories(dir_ / "Volumes/USB/.Trashes/502");
    fs::create_directories(dir_ / "media/Stick/.Trash-501/files");

    const auto s = [&](const std::string& relative) { return (dir_ / relative).string(); };
    const auto trash = RescueSourceKind::trashScavenge;
    const auto autoSave = RescueSourceKind::autoSaveCache;
    // Fixed folders are listed whether or not they exist, and the caller's path comes last without
    // being checked for existence. Folders that depend on the disk's contents appear only when
    // found. The label of a volume trash carries the volume's name, such as USB.
    const std::vector<ScavengeRoot> expected = {
        {home(".Trash"), trash, "macOS Trash"},
        {home(".local/share/Trash/files"), trash, "Trash"},
        {home("Library/Mobile Documents/com~apple~CloudDocs/.Trash"), trash, "iCloud Drive Trash"},
        {home("Library/Containers/com.microsoft.Word/Data/Library/Preferences/AutoRecovery"), autoSave,
         "Word AutoRecovery"},
        {home("Library/Containers/com.microsoft.Excel/Data/Library/Preferences/AutoRecovery"), autoSave,
         "Excel AutoRecovery"},
        {home("Library/Containers/com.microsoft.Powerpoint/Data/Library/Preferences/AutoRecovery"), autoSave,
         "PowerPoint AutoRecovery"},
        {home("Library/Autosave Information"), autoSave, "macOS Autosave Information"},
        {home("Library/Application Support/LibreOffice/4/user/backup"), autoSave, "LibreOffice AutoBackup"},
        {home("Movies/Final Cut Backups"), autoSave, "Final Cut Pro Backups"},
        {home("Library/Application Support/Sublime Text/Local"), autoSave, "Sublime Text Unsaved Session"},
        {home("Library/Application Support/Adobe/Adobe Photoshop 2025/AutoRecover"), autoSave,
         "Adobe Photoshop 2025 AutoRecover"},
        {home("Library/Application Support/Adobe/Adobe Premiere Pro 25/Adobe Premiere Pro Auto-Save"), autoSave,
         "Adobe Premiere Pro 25 AutoRecover"},
        {home("Library/Application Support/Adobe/Adobe Premiere Pro 25/AutoSave"), autoSave,
         "Adobe Premiere Pro 25 AutoRecover"},
        {s("tmp/scene.blend"), autoSave, "Blender AutoSave"},
        {s("tmp/scene.blend1"), autoSave, "Blender AutoSave"},
        {s("Volumes/USB/.Trashes/501"), trash, "External Trash (USB)"},
        {s("media/Stick/.Trash-501/files"), trash, "External Trash (Stick)"},
        {"/somewhere/else", trash, "Custom Folder"},
    };
    EXPECT_EQ(pelorin::scavengeRoots(locations_, {"/somewhere/else"}), expected);
}

TEST_F(QuickScavengerTest, ListsNonEmptyRegularFilesWithTheirRootsLabel) {
    const auto report = file("home/.Trash/Report.PDF", 1234, 60);
    // The files around the report test what is kept: hidden files and nested ones are listed,
    // while the contents of an .app folder, empty files and symbolic links are left out.
    file("home/.Trash/.DS_Store", 6, 30);
    file("home/.Trash/Old.app/Contents/MacOS/Old", 100);
    file("home/.Trash/empty.txt", 0);
    fs::create_symlink(report, dir_ / "home/.Trash/link.pdf");
    file("home/.Trash/nested/deeper/notes.txt", 5, 90);

    const auto items = scavenge();

    // Ages of 30, 60 and 90 seconds give this order, newest first, although the last file lies two
    // folders deep.
    EXPECT_EQ(names(items), (std::vector<std::string>{".DS_Store", "Report.PDF", "notes.txt"}));
    const auto& item = items[1];
    // The extension is stored in lower case while the displayed name keeps its capitals. A name
    // such as .DS_Store, whose only dot is its first character, has no extension.
    EXPECT_EQ(item.fileExtension, "pdf");
    EXPECT_EQ(item.category, pelorin::RescueFileCategory::document);
    EXPECT_EQ(item.sourceKind, RescueSourceKind::trashScavenge);
    EXPECT_EQ(item.sourcePath, report.string());
    EXPECT_EQ(item.relativeOriginalPath, "Report.PDF");
    EXPECT_EQ(item.byteOffset, 0u);
    EXPECT_EQ(item.byteLength, 1234);
    EXPECT_EQ(item.integrity, pelorin::RescueIntegrity::excellent);
    EXPECT_FALSE(item.sha256);
    EXPECT_FALSE(item.extents);
    EXPECT_EQ(item.modifiedAt, moment(60));
    // The notes field carries the label of the root in which the file was found.
    EXPECT_EQ(item.notes, "macOS Trash");
    EXPECT_EQ(items[0].fileExtension, "");
}

TEST_F(QuickScavengerTest, TheLimitStopsFolderRootsButNotSingleFiles) {
    // The files have ages from 100 to 119 seconds, so each of them is older than the two Blender
    // files. The draft has age 0 and would come first if its folder were still read.
    for (int i = 0; i < 20; ++i) file("home/.Trash/file" + std::to_string(i) + ".txt", 10, 100 + i);
    file("home/Library/Autosave Information/draft.rtf", 10, 0);
    file("tmp/a.blend", 10, 50);
    file("tmp/b.blend1", 10, 50);

    const auto items = scavenge({}, 5);

    // Five files from the trash use up the limit, so the autosave folder adds nothing, but the two
    // Blender files are roots of their own and are still taken: 5 + 2 = 7. Sorting happens
    // afterwards and puts them in front.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].displayName, "a.blend");
    EXPECT_EQ(items[1].displayName, "b.blend1");
    for (std::size_t i = 2; i < items.size(); ++i) EXPECT_EQ(items[i].notes, "macOS Trash");
}

TEST_F(QuickScavengerTest, NewestFirstAndEqualDatesInDiscoveryOrder) {
    file("home/.Trash/older.txt", 10, 500);
    file("home/.Trash/same.txt", 10, 100);
    file("home/Library/Autosave Information/same-too.txt", 10, 100);
    file("tmp/new.blend", 10, 0);

    // new.blend belongs to a later root but has the newest date. The two files of age 100 keep the
    // order of their roots, trash before autosave, so the sort must be stable.
    EXPECT_EQ(names(scavenge()), (std::vector<std::string>{"new.blend", "same.txt", "same-too.txt", "older.txt"}));
}

TEST_F(QuickScavengerTest, VolumeTrashesAndCallerFilesCarryTheirLabels) {
    file("Volumes/USB/.Trashes/501/clip.mov", 10);
    file("Volumes/USB/.Trashes/502/not-mine.mov", 10);
    const auto single = file("loose/keep.docx", 10);
    file("loose/other.docx", 10);

    // The caller passes a file, not a folder. That file alone is taken, and its neighbour
    // other.docx stays out.
    const auto items = scavenge({single.string()});

    ASSERT_EQ(items.size(), 2u);
    // Both files have the same date, so the volume trash comes first because its root precedes the
    // caller's.
    EXPECT_EQ(items[0].displayName, "clip.mov");
    EXPECT_EQ(items[0].notes, "External Trash (USB)");
    EXPECT_EQ(items[0].sourceKind, RescueSourceKind::trashScavenge);
    EXPECT_EQ(items[1].sourcePath, single.string());
    EXPECT_EQ(items[1].notes, "Custom Folder");
}

TEST(RescueLocations, ThisUsersFoldersComeFromTheHostLayer) {
    testsupport::ScopedEnv home("HOME", "/home/tester");
    testsupport::ScopedEnv data("XDG_DATA_HOME", "/data/tester");
    // No value means the variable is unset, which brings out the default below the home folder
    // whatever the real environment holds.
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
    // Code editors keep their local history with their settings, in ~/.config unless moved.
    EXPECT_EQ(pelorin::RescueLocations::ofCurrentUser().config, "/home/tester/.config");
    // Set on top of the unset variable above. Locals are destroyed in reverse order, so this
    // override ends before the one it covers.
    testsupport::ScopedEnv movedConfig("XDG_CONFIG_HOME", "/settings/tester");
    const auto locations = pelorin::RescueLocations::ofCurrentUser();
    EXPECT_EQ(locations.home, "/home/tester");
    EXPECT_EQ(locations.config, "/settings/tester");
    // The trash follows the data folder, not the home folder, once XDG_DATA_HOME is set.
    EXPECT_EQ(locations.desktopTrash, "/data/tester/Trash/files");
    EXPECT_EQ(locations.volumeFolders.front(), "/Volumes");
    EXPECT_EQ(locations.temporaryFolder, "/tmp");
    EXPECT_EQ(locations.userID, ::getuid());
}

}  // namespace

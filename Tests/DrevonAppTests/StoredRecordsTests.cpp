#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

class StoredRecordsTests : public StudioFixture {
protected:
    // A data folder that cannot be created, even by root: its parent is a file.
    std::filesystem::path unwritableFolder() {
        testsupport::writeFile(folder / "plain-file", "");
        return folder / "plain-file" / "Drevon";
    }
};

TEST_F(StoredRecordsTests, ASavedNoteIsShownAndAnnounced) {
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    auto& studio = viewModel();
    studio.setDraftNote(" Backup ", "Shelf", "");
    studio.saveDraftNoteForSelectedDrive();
    EXPECT_EQ(studio.userNote(studio.driveReports().front())->customLabel, "Backup");
    EXPECT_EQ(studio.toastMessage(), "Saved persistent serial-linked label for \u2068Archive\u2069.");
    EXPECT_FALSE(studio.toastIsError());
}

TEST_F(StoredRecordsTests, ANoteThatCouldNotBeSavedIsAnErrorAndNotShownAsSaved) {
    labelStore = std::make_shared<DriveLabelStore>(unwritableFolder());
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    auto& studio = viewModel();
    studio.setDraftNote("Backup", "", "");
    studio.saveDraftNoteForSelectedDrive();
    EXPECT_TRUE(studio.toastIsError());
    EXPECT_TRUE(studio.toastMessage()->starts_with("Could not save the label for \u2068Archive\u2069: "))
        << *studio.toastMessage();
    EXPECT_EQ(studio.userNote(studio.driveReports().front()), std::nullopt);
}

TEST_F(StoredRecordsTests, ClearingAHistoryThatStaysIsAnErrorAndKeepsItShown) {
    inspection->setDrives({makeDrive("disk2", "Archive")});
    refresh();
    auto& studio = viewModel();
    ASSERT_EQ(studio.historySnapshots().size(), 1u);
    studio.clearHistory();
    EXPECT_TRUE(studio.historySnapshots().empty());
    EXPECT_EQ(studio.toastMessage(), "Health history cleared.");

    // Folders where the files should be cannot be deleted as files. They appear once the studio has read its
    // stores: met on reading, a folder at a store's name is kept aside as a damaged file would be.
    destroyViewModel();
    historyFolder = folder / "stuck";
    auto& unwritable = viewModel();
    for (const auto* name : {"history.json", "surface_scans.json"}) {
        testsupport::writeFile(historyFolder / name / "inside", "");
    }
    unwritable.clearHistory();
    EXPECT_TRUE(unwritable.toastIsError());
    EXPECT_TRUE(unwritable.toastMessage()->starts_with("Could not clear the health history: "));
    unwritable.clearSurfaceScanHistory();
    EXPECT_TRUE(unwritable.toastIsError());
    EXPECT_TRUE(unwritable.toastMessage()->starts_with("Could not clear the surface scan history: "));
}

}  // namespace
}  // namespace drevon::app::testing

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrevonAppTests/StudioFixture.hpp"
#include "DrevonApp/Views/KernelLogRadarPresentation.hpp"

namespace drevon::app::testing {
namespace {

class StudioKernelLogScanTests : public StudioFixture {
protected:
    StudioKernelLogScanTests() { viewModel().setLanguage(vyra::VyraLanguage::en); }

    const StorageForensicsState& shown() { return viewModel().storageForensics(); }
    void scanKernelLog(std::optional<std::int64_t> hours = std::nullopt) {
        viewModel().scanKernelDiskLogs(hours);
        runPostedUntil([&] { return !shown().isScanningKernelLogs; });
    }
    void scanPanics(std::int64_t days) {
        viewModel().scanStoragePanics(days);
        runPostedUntil([&] { return !shown().isScanningPanics; });
    }
    void expectToast(const std::string& message, bool isError) {
        EXPECT_EQ(viewModel().toastMessage(), message);
        EXPECT_EQ(viewModel().toastIsError(), isError);
    }
};

TEST_F(StudioKernelLogScanTests, TheChosenHoursAreScannedUnlessHoursAreGivenAndACleanScanIsNoError) {
    viewModel().setKernelLogHours(24);
    scanKernelLog();
    expectToast("Kernel log & 30d panic history clean: zero storage errors found.", false);
    EXPECT_TRUE(shown().kernelLogHasScanned && shown().hasScannedPanics);

    forensics->setFindings(0, 1);
    scanKernelLog(1);
    expectToast("Found 0 kernel I/O error(s) (1h) and 1 storage panic report(s) (30d)!", true);
    EXPECT_EQ(shown().kernelLogHours, 24);
    EXPECT_EQ(forensics->requests(),
              (std::vector<std::string>{"log 24 40", "panics 30 20", "log 1 40", "panics 30 20"}));
}

TEST_F(StudioKernelLogScanTests, FindingsAreCappedAndTheLastPanicScanOfEitherKindIsShown) {
    forensics->setFindings(55, 31);
    scanKernelLog(6);
    EXPECT_EQ(shown().kernelLogEvents.size(), 40u);
    EXPECT_EQ(shown().storagePanicEvents.size(), 20u);
    expectToast("Found 40 of 55 kernel I/O error(s) (6h) and 20 storage panic report(s) (30d)!", true);

    forensics->setFindings(55, 2);
    scanPanics(7);
    EXPECT_EQ(shown().storagePanicEvents.size(), 2u);
    EXPECT_EQ(shown().kernelLogEvents.size(), 40u);
    expectToast("WARNING: Found 2 storage-related kernel panic report(s) in the last 7 days!", true);

    forensics->setFindings(0, 0);
    scanPanics(30);
    EXPECT_TRUE(shown().storagePanicEvents.empty());
    expectToast("Crash records clean: zero NVMe/APFS/USB storage kernel panics in the last 30 days.", false);
    EXPECT_EQ(forensics->requests().back(), "panics 30 20");
}

TEST_F(StudioKernelLogScanTests, AScanThatRunsIgnoresASecondStartAndIsNoLongWork) {
    viewModel().scanKernelDiskLogs(std::nullopt);
    viewModel().scanKernelDiskLogs(std::nullopt);
    EXPECT_FALSE(viewModel().hasActiveLongRunningWork());
    runPostedUntil([&] { return !shown().isScanningKernelLogs; });
    EXPECT_EQ(forensics->requests().size(), 2u);  // one log, one panic scan
}

// The selected drive's failed requests in the last scan that read the log are named in its media pillar, as triage
// names them; a later scan that could not read the log takes nothing away from what was read.
TEST_F(StudioKernelLogScanTests, TheDrivesLoggedFailuresReachItsMediaPillar) {
    inspection->setDrives({makeDrive("disk2", "Archive"), makeDrive("disk3", "Scratch")});
    refresh();
    viewModel().setSelectedDriveID("disk2");
    const auto mediaSummary = [&] { return viewModel().selectedDriveFaultIsolation()->pillars.at(0).summaryEN; };
    const auto before = mediaSummary();
    const std::string named = "2 failed read/write request(s) in the kernel log (last 6h)";

    forensics->setDiskErrors("disk2", {3, 2});
    forensics->setDiskErrors("disk3", {9, 9});
    scanKernelLog(6);
    EXPECT_NE(mediaSummary().find(named), std::string::npos) << mediaSummary();
    EXPECT_EQ(viewModel().selectedDriveFaultIsolation()->primaryCauseDomain, FaultDomainKind::mediaSurface);
    EXPECT_NE(viewModel().quickTriageSummary(*viewModel().selectedDrive()).pillars.at(0).summaryEN.find(named),
              std::string::npos);

    forensics->setKernelLogReadable(false);
    scanKernelLog(6);
    EXPECT_NE(mediaSummary().find(named), std::string::npos) << mediaSummary();
    EXPECT_EQ(before.find("kernel log"), std::string::npos) << before;
}

// A log the user may not read is never "clean": the toast and the state say it was not read, and by whom
// it is read.
TEST_F(StudioKernelLogScanTests, ALogThatCouldNotBeReadIsNoCleanLog) {
    forensics->setKernelLogReadable(false);
    scanKernelLog(6);
    EXPECT_TRUE(shown().kernelLogHasScanned);
    EXPECT_FALSE(shown().kernelLogWasRead);
    // The advice fits this machine: who may read the log depends on whether its journal keeps files.
    expectToast(std::string(kernelLogNotReadAdvice()), true);

    forensics->setKernelLogReadable(true);
    scanKernelLog(6);
    EXPECT_TRUE(shown().kernelLogWasRead);
    expectToast("Kernel log & 30d panic history clean: zero storage errors found.", false);
}

// Report folders that could not be listed were "Crash records clean" in the 30-day check and the combined scan:
// both say which were not read, and the card keeps the folders to say so too.
TEST_F(StudioKernelLogScanTests, CrashRecordFoldersThatCouldNotBeReadAreNoCleanRecord) {
    forensics->setUnreadablePanicFolders({"/var/lib/systemd/pstore"});
    const std::string notRead = "Panic reports not read in /var/lib/systemd/pstore: listing needs root.";
    scanPanics(30);
    expectToast(notRead, true);
    EXPECT_EQ(shown().unreadPanicFolders, std::vector<std::filesystem::path>{"/var/lib/systemd/pstore"});
    scanKernelLog(6);
    expectToast(notRead, true);

    // Kernel errors found beside unread folders: the panic figure is the audit's, never "0 storage panic
    // report(s)".
    forensics->setFindings(3, 0);
    scanKernelLog(6);
    expectToast("Found 3 kernel I/O error(s) (6h)! Storage panic reports (30d): none in what could be read.", true);
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    scanKernelLog(6);
    expectToast("Son 6 saatte 3 çekirdek G/Ç hatası bulundu! 30 günlük depolama panic raporu: okunabilenlerde yok.",
                true);
    viewModel().setLanguage(vyra::VyraLanguage::en);

    // Where that closed folder is the only one there, nothing was checked at all: no "in what could be read".
    forensics->setAnyPanicFolderReadable(false);
    scanKernelLog(6);
    expectToast("Found 3 kernel I/O error(s) (6h)! Storage panic reports (30d): not checked (nothing could be read).",
                true);
    forensics->setFindings(0, 0);
    scanPanics(30);
    expectToast(notRead + " No other panic report folder was found.", true);
    EXPECT_TRUE(shown().noPanicFolderRead);
    // No folder there at all lists no folder, and is no clean record either.
    forensics->setUnreadablePanicFolders({});
    scanPanics(30);
    expectToast("No panic report folder was found.", true);
    EXPECT_EQ(KernelLogRadarPresentation::panicNotReadText(shown(), vyra::VyraLanguage::en),
              "No panic report folder was found.");
    scanKernelLog(6);
    expectToast("No panic report folder was found.", true);

    forensics->setAnyPanicFolderReadable(true);
    scanPanics(30);
    expectToast("Crash records clean: zero NVMe/APFS/USB storage kernel panics in the last 30 days.", false);
    EXPECT_TRUE(shown().unreadPanicFolders.empty());
    EXPECT_FALSE(shown().noPanicFolderRead);
}

TEST_F(StudioKernelLogScanTests, InTurkishTheCountsFillTheTurkishText) {
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    forensics->setFindings(3, 0);
    scanKernelLog(6);
    expectToast("Son 6 saatte 3 çekirdek G/Ç hatası ve 30 günde 0 depolama panic raporu bulundu!", true);
}

}  // namespace
}  // namespace drevon::app::testing

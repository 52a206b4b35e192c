// A scan of a real block device from the view model, through the real scanner and raw open: a loop device over
// the test's own image, named the kernel's way. One scan is stopped before its end, one runs to its end; the image
// is unchanged and the finished scan is in the history.
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "DrevonAppTests/ThisMachinesScannerFixture.hpp"
#include "Support/AttachedImage.hpp"
#include "Support/ImageWithRandomEnds.hpp"
#include "VyraKit/Utilities/VyraChecksum.hpp"

namespace drevon::app::testing {
namespace {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr std::uint64_t imageBytes = 256 * MiB;

// No drive report is needed for a device named by path.
class SurfaceScanLoopDeviceTests : public ThisMachinesScannerFixture {
protected:
    void SetUp() override {
        testsupport::writeImageWithRandomEnds(image_, imageBytes, 7);
        hashBefore_ = vyra::VyraChecksum::sha256(image_);
        device_.emplace(image_);
        if (!device_->attached()) {
            GTEST_SKIP() << device_->failure();
        }
    }

    void TearDown() override {
        if (device_ && device_->attached()) {
            EXPECT_TRUE(device_->detach());
        }
    }

    testsupport::TempDir dir_{"surface-loop"};
    std::filesystem::path image_ = dir_ / "medium.img";
    std::string hashBefore_;
    std::optional<testsupport::AttachedImage> device_;
};

TEST_F(SurfaceScanLoopDeviceTests, AStoppedAndAFinishedScanLeaveTheImageAsItWasAndTheFinishedOneRecorded) {
    auto& scan = studio();
    scan.setSurfaceCustomPath("/dev/" + device_->kernelName());
    scan.setSurfaceScanMode(SurfaceScanMode::fullLinear);
    scan.startSurfaceScan();
    ASSERT_TRUE(scan.isSurfaceScanning());
    // Paused before the worker has opened the device (the whole scan takes a fraction of a second), stopped there.
    scan.toggleSurfacePause();
    scan.cancelSurfaceScan();
    finishScan();
    ASSERT_TRUE(scan.surfaceSummary()) << scan.surfaceErrorText().value_or("");
    EXPECT_TRUE(scan.surfaceSummary()->wasCancelled);
    EXPECT_LT(scan.surfaceSummary()->completedCells, 256);
    EXPECT_EQ(scan.toastMessage(), "Surface scan stopped by user.");
    EXPECT_TRUE(scan.surfaceScanRecords().empty());
    // The device was reached under its alias.
    EXPECT_TRUE(scan.surfaceSummary()->targetPath.starts_with("/dev/rdisk")) << scan.surfaceSummary()->targetPath;
    // It is shown as typed, the alias beside it (the disk's, without the raw node's "r").
    EXPECT_EQ(scan.surfaceSummary()->targetDisplayName,
              "/dev/" + device_->kernelName() + " (" +
                  std::filesystem::path(scan.surfaceSummary()->targetPath).filename().string().substr(1) + ")");

    scan.setSurfaceScanMode(SurfaceScanMode::quickZones);
    scan.startSurfaceScan();
    finishScan();
    ASSERT_TRUE(scan.surfaceSummary()) << scan.surfaceErrorText().value_or("");
    EXPECT_TRUE(scan.surfaceSummary()->isCompleted);
    EXPECT_EQ(scan.surfaceSummary()->badBlockCount, 0);
    EXPECT_EQ(scan.toastMessage(), "Surface scan complete — 0 bad sectors found.");
    ASSERT_EQ(scan.surfaceScanRecords().size(), 1u);
    const auto stored = SurfaceScanHistoryStore(historyFolder, 50).loadRecords();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().diskID, scan.surfaceSummary()->targetPath);

    closeStudio();
    ASSERT_TRUE(device_->detach());
    EXPECT_EQ(vyra::VyraChecksum::sha256(image_), hashBefore_);
}

}  // namespace
}  // namespace drevon::app::testing

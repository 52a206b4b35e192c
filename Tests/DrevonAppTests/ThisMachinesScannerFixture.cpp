/*
 * Drives surface scans through the real engine: studio() builds the view model on first use,
 * scan() sets target and mode before starting, and finishScan() runs posted work until scanning
 * ends.
 */
#include "DrevonAppTests/ThisMachinesScannerFixture.hpp"

#include <memory>

#include "DrevonApp/ViewModels/SurfaceScanEngine.hpp"

namespace drevon::app::testing {

RedidIvuzuvViewModel& ThisMachinesScannerFixture::studio() {
    if (!studio_) {
        auto realServices = services();
        realServices.surfaceScanner = std::make_shared<LatencySurfaceScanEngine>();
        studio_.emplace(scheduler, realServices);
    }
    return *studio_;
}

void ThisMachinesScannerFixture::finishScan() {
    while (studio().isSurfaceScanning()) ASSERT_TRUE(scheduler.waitAndRunPosted()) << "the scan never ended";
}

void ThisMachinesScannerFixture::scan(const std::filesystem::path& target, SurfaceScanMode mode) {
    studio().setSurfaceCustomPath(target.string());
    studio().setSurfaceScanMode(mode);
    studio().startSurfaceScan();
    // A failed ASSERT returns only from finishScan(), so the failure is passed on here.
    ASSERT_NO_FATAL_FAILURE(finishScan());
    ASSERT_TRUE(studio().surfaceSummary()) << studio().surfaceErrorText().value_or("");
}

}  // namespace drevon::app::testing

#pragma once
// The studio with this machine's surface scanner, which reads real files and devices: for scans of loop devices,
// mounted media and the folders on them.

#include <optional>

#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {

class ThisMachinesScannerFixture : public StudioFixture {
protected:
    // Made on first use from the fixture's services, with the real scanner in place of the fake one.
    RedidIvuzuvViewModel& studio();
    // Ends the studio, so that nothing of it holds what it scanned.
    void closeStudio() { studio_.reset(); }
    // Lets the running scan reach its end.
    void finishScan();
    // Scans `target` in `mode` to its end; the scan leaves a summary.
    void scan(const std::filesystem::path& target, SurfaceScanMode mode);

private:
    std::optional<RedidIvuzuvViewModel> studio_;
};

}  // namespace drevon::app::testing

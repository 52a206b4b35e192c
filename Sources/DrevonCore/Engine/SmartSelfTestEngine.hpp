#pragma once
// A short or extended self-test of one drive in stages: the drive's own hardware test started
// through smartctl when it is installed, its S.M.A.R.T. verdict and kernel error counters, a
// bounded read probe of its first mounted volume, and either a file-system verification
// (extended) or a look at the container's free-space headroom. Read-only throughout.

#include <functional>
#include <memory>
#include <string>

#include "DrevonCore/Engine/ExternalToolRunner.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon {

class SmartSelfTestEngine {
public:
    using Flag = std::function<bool()>;
    // English text, then Turkish.
    using StageHandler = std::function<void(const std::string&, const std::string&)>;

    // This machine's scanner, verifier and tools.
    SmartSelfTestEngine();
    SmartSelfTestEngine(SurfaceLatencyScanner surfaceScanner, VolumeIntegrityEngine integrityEngine,
                        std::shared_ptr<const ExternalToolRunner> tools);

    // `shouldCancel` is asked before the second and third stage and inside the surface probe; a
    // cancelled run reports the stages it finished. Nothing waits for the drive's own test: it
    // runs on in the drive. Never fails.
    SmartSelfTestReport runSelfTest(const DriveDiagnosticReport& drive, SmartSelfTestKind kind,
                                    const Flag& shouldCancel = {}, const StageHandler& onStageUpdate = {}) const;

private:
    SurfaceLatencyScanner surfaceScanner_;
    VolumeIntegrityEngine integrityEngine_;
    std::shared_ptr<const ExternalToolRunner> tools_;
};

}  // namespace drevon

/*
 * Runs the baseline store's evaluation as a cancellable run and turns a write error into an exit
 * or a warning. The error comes back beside the deltas, so a caller can print those before acting
 * on it.
 */
#include "DrevonCLI/BaselineSeeding.hpp"

#include <chrono>

#include "DrevonCLI/CommandInterruption.hpp"
#include "DrevonCLI/CommandOutput.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::cli {

StoreResult<DriveBaselineStore::Deltas> seedBaselines(const std::vector<DriveDiagnosticReport>& reports) {
    return CommandInterruption::whileCancellable(
        [&] { return DriveBaselineStore().evaluateAndSeed(reports, std::chrono::system_clock::now()); });
}

void exitOnBaselineWriteError(const std::optional<std::string>& writeError) {
    if (writeError) exitWithError("Baseline store error: ", *writeError);
}

void warnOnBaselineWriteError(const std::optional<std::string>& writeError) {
    if (writeError) printErrorLine("Baseline store error: " + *writeError);
}

}  // namespace drevon::cli

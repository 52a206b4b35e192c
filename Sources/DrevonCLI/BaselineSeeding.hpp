#pragma once
// The degradation baselines the drive commands share with the application: seeding the drives seen for
// the first time, and what a store write that failed looks like.

#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Services/DriveBaselineStore.hpp"

namespace drevon::cli {

// Each drive's change since its baseline, keyed by report id; drives without a baseline get one now.
// An interruption lets the store finish its write rather than leave a half-made temporary file.
StoreResult<DriveBaselineStore::Deltas> seedBaselines(const std::vector<DriveDiagnosticReport>& reports);

// "Baseline store error: " and the error on standard error, then exit status 1; nothing without an error. For
// the baseline command, whose work is the store.
void exitOnBaselineWriteError(const std::optional<std::string>& writeError);

// The same words on standard error, and the command goes on: a command that reports on the drives keeps the exit
// status of its report (an account without a home folder still gets its verdict), yet a baseline that could not
// be stored is not left silent, as it would be seeded again on every run.
void warnOnBaselineWriteError(const std::optional<std::string>& writeError);

}  // namespace drevon::cli

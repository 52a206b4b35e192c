#pragma once
// How the drive commands write a change since the baseline: signed ("+0", "-3"), or "—" when the drive's
// current report has no reading of that value and nothing changed, so "+0" never stands for a count nobody
// read (the studio's watchdog card shows the same).

#include <cstdint>
#include <string>

#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"

namespace drevon::cli {

// `format` is a printf format for one signed 64-bit value ("%+lld", "%+lld%%").
std::string changeText(const char* format, std::int64_t change, bool read);
// The data written since the baseline in decimal gigabytes ("+1.25 GB"), or "—" as above.
std::string addedWrittenText(double addedBytes, bool read);

// The drive's own values a change can be read from.
struct BaselineReadings {
    bool health = false;
    bool wear = false;
    bool badSectors = false;
    bool kernelErrors = false;
    bool written = false;
};

BaselineReadings baselineReadings(const DriveDiagnosticReport& report);

}  // namespace drevon::cli

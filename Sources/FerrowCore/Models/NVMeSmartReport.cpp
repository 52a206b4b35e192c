/*
 * Holds the readings of one NVMe drive, carries them to and from JSON and condenses them into a
 * single score. The constructor bounds percentages and byte totals, but decoding writes the
 * members directly, so the scoring has to cope with values outside those bounds. The JSON writer
 * and reader must keep the same key names.
 */
#include "FerrowCore/Models/NVMeSmartReport.hpp"

#include <algorithm>
#include <utility>

#include "FerrowCore/Models/RecordClamps.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace ferrow {
namespace {

std::int64_t percent(std::int64_t value) { return std::clamp<std::int64_t>(value, 0, 100); }

}  // namespace

// A wear of 130 is stored as 100, while the temperature and the unsigned counters are taken as
// given.
NVMeSmartReport::NVMeSmartReport(std::string id, bool isAvailable, std::string modelName,
                                 std::uint8_t criticalWarning, std::int64_t percentageUsed,
                                 std::int64_t availableSparePercent, std::int64_t availableSpareThreshold,
                                 std::int64_t temperatureCelsius, double totalBytesRead, double totalBytesWritten,
                                 std::uint64_t powerCycles, std::uint64_t powerOnHours,
                                 std::uint64_t unsafeShutdowns, std::uint64_t mediaErrors,
                                 std::chrono::system_clock::time_point sampledAt)
    : id(std::move(id)),
      isAvailable(isAvailable),
      modelName(std::move(modelName)),
      criticalWarning(criticalWarning),
      percentageUsed(percent(percentageUsed)),
      availableSparePercent(percent(availableSparePercent)),
      availableSpareThreshold(percent(availableSpareThreshold)),
      temperatureCelsius(temperatureCelsius),
      totalBytesRead(atLeastZero(totalBytesRead)),
      totalBytesWritten(atLeastZero(totalBytesWritten)),
      powerCycles(powerCycles),
      powerOnHours(powerOnHours),
      unsafeShutdowns(unsafeShutdowns),
      mediaErrors(mediaErrors),
      sampledAt(sampledAt) {}

// With 20 percent wear, a critical warning, two media errors, ample spare and 80 degrees, the
// score is 80 - 35 - 20 - 10 = 15.
int NVMeSmartReport::healthScore() const {
    if (!isAvailable) return 0;
    // Decoded records are not clamped, so every step saturates.
    std::int64_t score = std::max<std::int64_t>(host::saturatingSubtract<std::int64_t>(100, percentageUsed), 0);
    // The penalty is flat: it is the same 35 whichever bits, or however many, are set.
    if (criticalWarning != 0) score -= 35;
    // The count is capped at 3 before the cast, so the penalty stops at 30 and a huge unsigned
    // count cannot turn negative as a signed number.
    score -= 10 * static_cast<std::int64_t>(std::min<std::uint64_t>(mediaErrors, 3));
    // Spare exactly at the threshold costs nothing; only a lower value does.
    if (availableSparePercent < availableSpareThreshold) score -= 25;
    if (temperatureCelsius >= 75) score -= 10;
    // Penalties can add up to 100, so a worn drive may fall to -100 before this clamp. The upper
    // bound matters too, since a negative decoded wear starts the score above 100.
    return static_cast<int>(std::clamp<std::int64_t>(score, 0, 100));
}

void toJson(host::Json& out, const NVMeSmartReport& v) {
    host::JsonObjectWriter{out}("id", v.id)("isAvailable", v.isAvailable)("modelName", v.modelName)(
        "criticalWarning", v.criticalWarning)("percentageUsed", v.percentageUsed)(
        "availableSparePercent", v.availableSparePercent)("availableSpareThreshold", v.availableSpareThreshold)(
        "temperatureCelsius", v.temperatureCelsius)("totalBytesRead", v.totalBytesRead)(
        "totalBytesWritten", v.totalBytesWritten)("powerCycles", v.powerCycles)("powerOnHours", v.powerOnHours)(
        "unsafeShutdowns", v.unsafeShutdowns)("mediaErrors", v.mediaErrors)("sampledAt", v.sampledAt);
}

void fromJson(const host::Json& in, NVMeSmartReport& v) {
    host::JsonObjectReader{in}("id", v.id)("isAvailable", v.isAvailable)("modelName", v.modelName)(
        "criticalWarning", v.criticalWarning)("percentageUsed", v.percentageUsed)(
        "availableSparePercent", v.availableSparePercent)("availableSpareThreshold", v.availableSpareThreshold)(
        "temperatureCelsius", v.temperatureCelsius)("totalBytesRead", v.totalBytesRead)(
        "totalBytesWritten", v.totalBytesWritten)("powerCycles", v.powerCycles)("powerOnHours", v.powerOnHours)(
        "unsafeShutdowns", v.unsafeShutdowns)("mediaErrors", v.mediaErrors)("sampledAt", v.sampledAt);
}

}  // namespace ferrow

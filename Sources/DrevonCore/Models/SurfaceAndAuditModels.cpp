#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"

#include <algorithm>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {

namespace {

template <class Io, class Report>
void verifyMembers(Io&& io, Report& v) {
    io("id", v.id)("targetIdentifier", v.targetIdentifier)("volumeName", v.volumeName)("passed", v.passed)(
        "exitCode", v.exitCode)("summaryEN", v.summaryEN)("summaryTR", v.summaryTR)(
        "detectedIssues", v.detectedIssues)("rawOutput", v.rawOutput)("elapsedSeconds", v.elapsedSeconds)(
        "checkedAt", v.checkedAt);
}

template <class Io, class Result>
void thermalMembers(Io&& io, Result& v) {
    io("benchmark", v.benchmark)("tempStartCelsius", v.tempStartCelsius)("tempPeakCelsius", v.tempPeakCelsius)(
        "tempEndCelsius", v.tempEndCelsius)("randomReadAccessTimeMs", v.randomReadAccessTimeMs)(
        "throttlingDetected", v.throttlingDetected);
}

}  // namespace

void toJson(host::Json& out, const VolumeVerifyReport& v) { verifyMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VolumeVerifyReport& v) { verifyMembers(host::JsonObjectReader{in}, v); }

ThermalStressResult::ThermalStressResult(ferrow::DiskBenchmarkResult benchmark,
                                         std::optional<std::int64_t> tempStartCelsius,
                                         std::optional<std::int64_t> tempPeakCelsius,
                                         std::optional<std::int64_t> tempEndCelsius, bool throttlingDetected)
    : benchmark(std::move(benchmark)),
      tempStartCelsius(tempStartCelsius),
      tempPeakCelsius(tempPeakCelsius),
      tempEndCelsius(tempEndCelsius),
      throttlingDetected(throttlingDetected) {
    const double iops = this->benchmark.random4KReadIOPS;
    randomReadAccessTimeMs = iops > 0 ? 1000 / iops : 0;
}

std::optional<std::int64_t> ThermalStressResult::tempDeltaCelsius() const {
    if (!tempStartCelsius || !tempPeakCelsius) return std::nullopt;
    return std::max<std::int64_t>(host::saturatingSubtract(*tempPeakCelsius, *tempStartCelsius), 0);
}

void toJson(host::Json& out, const ThermalStressResult& v) { thermalMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, ThermalStressResult& v) { thermalMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon

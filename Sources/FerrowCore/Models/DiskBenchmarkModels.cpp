#include "FerrowCore/Models/DiskBenchmarkModels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"

namespace ferrow {

namespace {

double atLeastZero(double value) { return std::isnan(value) ? 0 : std::max(value, 0.0); }

}  // namespace

DiskBenchmarkProgress::DiskBenchmarkProgress(double fraction, std::string phaseEN, std::string phaseTR,
                                             double currentMBps)
    : fraction(std::min(atLeastZero(fraction), 1.0)),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)),
      currentMBps(atLeastZero(currentMBps)) {}

DiskBenchmarkResult::DiskBenchmarkResult(host::Uuid id, std::string volumeName, std::string targetPath,
                                         std::int64_t sampleSizeMB, double sequentialWriteMBps,
                                         double sequentialReadMBps, double random4KWriteMBps, double random4KReadMBps,
                                         double random4KWriteIOPS, double random4KReadIOPS, double elapsedSeconds,
                                         std::chrono::system_clock::time_point timestamp)
    : id(id),
      volumeName(std::move(volumeName)),
      targetPath(std::move(targetPath)),
      sampleSizeMB(sampleSizeMB),
      sequentialWriteMBps(atLeastZero(sequentialWriteMBps)),
      sequentialReadMBps(atLeastZero(sequentialReadMBps)),
      random4KWriteMBps(atLeastZero(random4KWriteMBps)),
      random4KReadMBps(atLeastZero(random4KReadMBps)),
      random4KWriteIOPS(atLeastZero(random4KWriteIOPS)),
      random4KReadIOPS(atLeastZero(random4KReadIOPS)),
      elapsedSeconds(atLeastZero(elapsedSeconds)),
      timestamp(timestamp) {}

void toJson(host::Json& out, const DiskBenchmarkResult& v) {
    host::JsonObjectWriter{out}("id", v.id)("volumeName", v.volumeName)("targetPath", v.targetPath)(
        "sampleSizeMB", v.sampleSizeMB)("sequentialWriteMBps", v.sequentialWriteMBps)(
        "sequentialReadMBps", v.sequentialReadMBps)("random4KWriteMBps", v.random4KWriteMBps)(
        "random4KReadMBps", v.random4KReadMBps)("random4KWriteIOPS", v.random4KWriteIOPS)(
        "random4KReadIOPS", v.random4KReadIOPS)("elapsedSeconds", v.elapsedSeconds)("timestamp", v.timestamp);
}

void fromJson(const host::Json& in, DiskBenchmarkResult& v) {
    host::JsonObjectReader{in}("id", v.id)("volumeName", v.volumeName)("targetPath", v.targetPath)(
        "sampleSizeMB", v.sampleSizeMB)("sequentialWriteMBps", v.sequentialWriteMBps)(
        "sequentialReadMBps", v.sequentialReadMBps)("random4KWriteMBps", v.random4KWriteMBps)(
        "random4KReadMBps", v.random4KReadMBps)("random4KWriteIOPS", v.random4KWriteIOPS)(
        "random4KReadIOPS", v.random4KReadIOPS)("elapsedSeconds", v.elapsedSeconds)("timestamp", v.timestamp);
}

}  // namespace ferrow

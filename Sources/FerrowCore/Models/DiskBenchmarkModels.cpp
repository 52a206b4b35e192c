/*
 * Builds benchmark progress reports and results from measured figures and converts results to and
 * from JSON. Both constructors pass their rates through the shared clamping helpers, so a record
 * built that way holds no negative speed or time. The JSON functions work differently: they hand a
 * result's members straight to a reader or writer through one shared list. Progress reports have
 * no JSON form here.
 */
#include "FerrowCore/Models/DiskBenchmarkModels.hpp"

#include <utility>

#include "FerrowCore/Models/RecordClamps.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace ferrow {

DiskBenchmarkProgress::DiskBenchmarkProgress(double fraction, std::string phaseEN, std::string phaseTR,
                                             double currentMBps)
    : fraction(clampedFraction(fraction)),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)),
      currentMBps(atLeastZero(currentMBps)) {}

// The sample size is stored exactly as passed, unlike the speeds, operation rates and elapsed
// time, which go through atLeastZero: a write speed of -3 becomes 0, while a sample size of -3
// stays.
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

namespace {

// One member list writes and reads the record, so the two directions cannot drift apart.
template <class Io, class Result>
void resultMembers(Io&& io, Result& v) {
    // The quoted keys are the stored format, so renaming one stops earlier records from matching
    // it. Result is deduced as const when writing and as mutable when reading, which lets the same
    // chain serve both.
    io("id", v.id)("volumeName", v.volumeName)("targetPath", v.targetPath)("sampleSizeMB", v.sampleSizeMB)(
        "sequentialWriteMBps", v.sequentialWriteMBps)("sequentialReadMBps", v.sequentialReadMBps)(
        "random4KWriteMBps", v.random4KWriteMBps)("random4KReadMBps", v.random4KReadMBps)(
        "random4KWriteIOPS", v.random4KWriteIOPS)("random4KReadIOPS", v.random4KReadIOPS)(
        "elapsedSeconds", v.elapsedSeconds)("timestamp", v.timestamp);
}

}  // namespace

void toJson(host::Json& out, const DiskBenchmarkResult& v) { resultMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DiskBenchmarkResult& v) { resultMembers(host::JsonObjectReader{in}, v); }

}  // namespace ferrow

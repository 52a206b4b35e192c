// Runs one drive test engine on files of this machine and prints its figures as one line of
// "key=value" pairs, for run.sh to set beside the standard tools' figures. Each engine runs in a
// process of its own so that the peak resident size is that of the one run.
//
//   engine-bench make-file PATH MIB            pseudo-random bytes, written and flushed
//   engine-bench surface PATH                  full linear surface scan of an image, 256 cells
//   engine-bench seek PATH SAMPLES             random-seek profile of one file
//   engine-bench consistency PATH MIB          double-read check of a folder or file
//   engine-bench sha256 BYTES CHUNK            in-process SHA-256 of BYTES in CHUNK pieces
//   engine-bench capacity FOLDER MIB           fake-capacity write and verify
//   engine-bench cache-cliff FOLDER MIB CHUNK  sustained-write profile in CHUNK MiB writes
//   engine-bench volume FOLDER MIB             volume speed benchmark

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "DrevonCore/Engine/CapacityIntegrityTester.hpp"
#include "DrevonCore/Engine/DataConsistencyScanner.hpp"
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Engine/SustainedCacheProfiler.hpp"
#include "FerrowCore/Engine/DiskBenchmarkEngine.hpp"

namespace {

using Steady = std::chrono::steady_clock;
constexpr std::uint64_t kMiB = 1'048'576;

// Steady time only moves forward, so a change of the system's wall clock during a run cannot bend
// the figure.
double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so it goes out unscaled. It is the peak since the process
    // started, not since the scan began.
    return usage.ru_maxrss;
}

// Answers false at every call. The seek, consistency, capacity and cache-cliff runs hand it to
// their engines, while the volume run passes nullptr in its place.
const std::function<bool()> never = [] { return false; };

// Fills one 1 MiB buffer again for each block, so memory use does not grow with the file. An
// existing file is cut to nothing first, and a count of 0 leaves it empty.
int makeFile(const std::string& path, std::uint64_t mebibytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        return 1;
    }
    // 1,048,576 / 8 gives 131,072 words, exactly one block.
    std::vector<std::uint64_t> words(kMiB / sizeof(std::uint64_t));
    // The start must not be zero, because shifts and XORs of zero give zero for ever. Being fixed,
    // it yields the same bytes in every run.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (std::uint64_t block = 0; block < mebibytes; ++block) {
        for (auto& word : words) {
            // One xorshift64* step. The state carries over from block to block, so the blocks
            // differ; the multiplication below shapes only the word stored and is not fed back
            // into the state.
            state ^= state >> 12;
            state ^= state << 25;
            state ^= state >> 27;
            word = state * 0x2545F4914F6CDD1DULL;
        }
        // A write that stores fewer bytes than asked ends the run just as an outright error does,
        // and the part already written stays on disk.
        if (::write(fd, words.data(), kMiB) != static_cast<ssize_t>(kMiB)) {
            std::perror(path.c_str());
            ::close(fd);
            return 1;
        }
    }
    // The flush is asked for before the close, while the descriptor is still valid, and its result
    // becomes the exit code. It also keeps the write-back of this file out of a later timed read.
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed ? 0 : 1;
}

// Times the whole call from outside, so setting up the scanner counts too. The line is printed
// even when the scan fails; the exit code is 0 only for a completed scan without bad blocks.
int surface(const std::string& path) {
    const auto start = Steady::now();
    const auto summary = drevon::SurfaceLatencyScanner().scanRawSource(
        path, "bench", drevon::SurfaceScanMode::fullLinear, 256, 0, 100, {"disk0"});
    const double seconds = secondsSince(start);
    // MBps divides by 1,048,576: 134,217,728 bytes in 0.5 s are 128 MiB and print as 256.00.
    fmt::print("seconds={:.6f} bytes={} MBps={:.2f} badBlocks={} maxRssKiB={}\n", seconds, summary.scannedBytes,
               static_cast<double>(summary.scannedBytes) / kMiB / seconds, summary.badBlockCount, peakResidentKiB());
    return summary.isCompleted && summary.badBlockCount == 0 ? 0 : 1;
}

// The profile comes back as a list of tiers by block size, and only the first one of 4096 bytes is
// printed. Read errors appear in the line but leave the exit code at 0; a missing tier gives 1.
int seek(const std::string& path, std::int64_t samples) {
    const auto result = drevon::RandomSeekProfiler().runSeekProfile(path, "bench", samples, never, {});
    for (const auto& tier : result.tiers) {
        if (tier.blockSizeBytes == 4096) {
            fmt::print("iops4k={:.1f} avgMs={:.4f} samples={} readErrors={}\n", tier.iops, tier.avgMs,
                       tier.samplesCount, result.readErrors);
            return 0;
        }
    }
    std::fputs("seek: no 4 KiB tier\n", stderr);
    return 1;
}

int consistency(const std::string& path, std::int64_t mebibytes) {
    const auto start = Steady::now();
    const auto result = drevon::DataConsistencyScanner().verifyReadConsistency(path, "bench", mebibytes, never, {});
    const double seconds = secondsSince(start);
    fmt::print("seconds={:.6f} bytesTwice={} files={} pass1MBps={:.2f} pass2MBps={:.2f} mismatches={} readErrors={}\n",
               seconds, result.bytesVerifiedTwice, result.filesVerified, result.pass1MBps, result.pass2MBps,
               result.hashMismatchCount, result.readErrorCount);
    // Only mismatches and read errors decide the exit code, so the files and bytesTwice figures
    // are what show how much was really read.
    return result.hashMismatchCount == 0 && result.readErrorCount == 0 ? 0 : 1;
}

// Hashes whole chunks, so the total rounds up: 1,000,000 bytes in chunks of 262,144 take 4 rounds
// and hash 1,048,576 bytes. A speed worked out from BYTES is exact only when it is a multiple of
// CHUNK.
int sha256(std::uint64_t bytes, std::size_t chunk) {
    std::vector<std::uint8_t> data(chunk, 0x5A);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const auto start = Steady::now();
    for (std::uint64_t done = 0; done < bytes; done += chunk) {
        // The one-shot call sets up and frees its digest context each time, so with small chunks
        // that cost weighs more in the figure.
        EVP_Digest(data.data(), chunk, digest, &length, EVP_sha256(), nullptr);
        data[0] ^= digest[0];  // keeps every round's input its own
    }
    fmt::print("seconds={:.6f}\n", secondsSince(start));
    return 0;
}

int capacity(const std::string& folder, std::int64_t mebibytes) {
    const auto result = drevon::CapacityIntegrityTester().runIntegrityVerification(folder, "bench", mebibytes, never, {});
    fmt::print("writeMBps={:.2f} verifyMBps={:.2f} passed={}\n", result.writeMBps, result.verifyReadMBps,
               result.passed);
    // The speeds are the engine's own and are not judged here; only its pass or fail reaches the
    // exit code.
    return result.passed ? 0 : 1;
}

// The kind of verdict the profile gave, one word.
std::string verdictKind(const drevon::SustainedCacheProfileResult& result) {
    // The order matters: a run too short to tell is named first, whatever the other fields say.
    if (result.isTooShortToTell()) return "too-short";
    // Throttling counts only with a peak temperature at hand, and it then wins over a cliff.
    // Without one the verdict falls through to cliff or steady.
    if (result.throttlingDetected && result.tempPeakCelsius) return "throttling";
    return result.hasCacheCliff() ? "cliff" : "steady";
}

int cacheCliff(const std::string& folder, std::int64_t mebibytes, std::int64_t chunk) {
    const auto result =
        drevon::SustainedCacheProfiler().runProfile(folder, "bench", std::nullopt, mebibytes, chunk, never, {});
    std::vector<std::string> rates;
    // Rates are rounded to whole numbers and later joined by commas without spaces, so the list
    // stays one value in the line: 512.4 and 498.7 become 512,499.
    for (const auto& sample : result.samples) rates.push_back(fmt::format("{:.0f}", sample.throughputMBps));
    fmt::print("burstMBps={:.2f} sustainedMBps={:.2f} dropPercent={:.1f} cliff={} verdict={} rates={}\n",
               result.peakBurstMBps, result.sustainedTailMBps, result.dropPercent,
               result.cacheCliffOffsetMB ? fmt::format("{:.0f}", *result.cacheCliffOffsetMB) : "none",
               verdictKind(result), fmt::join(rates, ","));
    // A cliff or throttling is a finding, not a failure; only a profile without samples gives 1.
    return result.samples.empty() ? 1 : 0;
}

int volume(const std::string& folder, std::int64_t mebibytes) {
    const auto result = ferrow::DiskBenchmarkEngine().runBenchmark(folder, "bench", mebibytes, nullptr, {});
    fmt::print("seqWriteMBps={:.2f} seqReadMBps={:.2f} randWriteIOPS={:.1f} randReadIOPS={:.1f}\n",
               result.sequentialWriteMBps, result.sequentialReadMBps, result.random4KWriteIOPS,
               result.random4KReadIOPS);
    // No figure is judged here, so a run fails only through an exception, which main turns into 1.
    return 0;
}

int usage() {
    std::fputs("usage: engine-bench make-file|surface|seek|consistency|sha256|capacity|cache-cliff|volume ARGS\n", stderr);
    // 2 marks a wrong call, apart from the 1 of a failed run.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2) return usage();
    const auto& what = args[0];
    // Text that is no number, or one out of range, makes stoll throw, which ends in the handler
    // below with exit code 1 rather than in the usage text.
    const auto number = [&](std::size_t i) { return std::stoll(args.at(i)); };
    try {
        // The argument count must match exactly; a known command with too few or too many falls
        // past every test to the usage text.
        if (what == "make-file" && args.size() == 3) return makeFile(args[1], number(2));
        if (what == "surface" && args.size() == 2) return surface(args[1]);
        if (what == "seek" && args.size() == 3) return seek(args[1], number(2));
        if (what == "consistency" && args.size() == 3) return consistency(args[1], number(2));
        if (what == "sha256" && args.size() == 3) return sha256(number(1), number(2));
        if (what == "capacity" && args.size() == 3) return capacity(args[1], number(2));
        if (what == "cache-cliff" && args.size() == 4) return cacheCliff(args[1], number(2), number(3));
        if (what == "volume" && args.size() == 3) return volume(args[1], number(2));
    } catch (const std::exception& error) {
        // Goes to stderr, so standard output carries nothing but figures.
        fmt::print(stderr, "engine-bench {}: {}\n", what, error.what());
        return 1;
    }
    return usage();
}

/*
 * Picks up to 24 large files, opens them once and times random reads in them, one block size after
 * another. collectReadableTargets serves both the profile and findsFilesToRead, so the check
 * counts the same picks a run would start from. For each sample runSeekProfile draws a file and an
 * offset from one generator, and summarizeTier turns the latencies of a block size into its
 * figures. Cancelling is not an error: the result keeps what was measured so far and is flagged.
 */
#include "DrevonCore/Engine/RandomSeekProfiler.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <numeric>
#include <optional>

#include <fmt/format.h>

#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"
#include "DrevonCore/Engine/Xorshift64Star.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "VyraKit/Localization/VyraText.hpp"

namespace drevon {
namespace {

using Steady = std::chrono::steady_clock;

struct Tier {
    std::int64_t bytes;
    const char* label;
};
// The largest size equals the read buffer and the minimum file size, and the sample total assumes
// four entries; a change here must be carried to all three.
constexpr std::array<Tier, 4> kTiers = {
    Tier{4096, "4 KiB"}, Tier{65536, "64 KiB"}, Tier{262144, "256 KiB"}, Tier{1048576, "1 MiB"}};

constexpr std::uint64_t kMinimumFileBytes = 1'048'576;
constexpr std::uint64_t kSeed = 0x5EEC0FF1CEB0BA57ULL;
constexpr std::size_t kMaxTargets = 24;
// Bounds the walk, so in a big tree the picks are the largest of the entries met first, not of the
// whole tree.
constexpr std::size_t kMaxEntries = 6000;

bool isExcludedFolderName(const std::string& name) {
    static constexpr std::array<const char*, 6> kNames = {".Spotlight-V100", ".fseventsd", ".Trashes",
                                                          "node_modules",    ".git",       "CloudStorage"};
    return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

// A regular file of at least 1 MiB whose data is on the medium.
std::optional<std::uint64_t> qualifyingSize(const std::filesystem::path& path) {
    struct stat status {};
    // lstat reports a symbolic link as a link, so links fail the regular-file test and their
    // targets are not read through them.
    if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || isDatalessPlaceholder(status)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size < kMinimumFileBytes) return std::nullopt;
    return size;
}

// The size is the one seen during the search; offsets are drawn from it, not from the open file.
struct OpenTarget {
    host::UncachedFile file;
    std::uint64_t size;
};


}  // namespace

std::vector<std::pair<std::string, std::uint64_t>> RandomSeekProfiler::collectReadableTargets(
    const std::string& rootPath, std::size_t maxFiles) {
    std::vector<std::pair<std::string, std::uint64_t>> candidates;
    struct stat rootStatus {};
    if (::lstat(rootPath.c_str(), &rootStatus) != 0) return candidates;
    // A root that is itself a file becomes the only target if it qualifies.
    if (!S_ISDIR(rootStatus.st_mode)) {
        if (const auto size = qualifyingSize(rootPath)) candidates.emplace_back(rootPath, *size);
        return candidates;
    }
    std::size_t entries = 0;
    walkVolumeTree(rootPath, WalkOptions{.includeHidden = false}, [&](const std::filesystem::path& path) {
        // Gathers up to three times the wanted number (72 for 24), so that the sort below has a
        // choice to make.
        if (++entries > kMaxEntries || candidates.size() >= 3 * maxFiles) return WalkStep::stop;
        if (isExcludedFolderName(path.filename().string())) return WalkStep::skipSubtree;
        if (const auto size = qualifyingSize(path)) candidates.emplace_back(path.string(), *size);
        return WalkStep::proceed;
    });
    // Equal sizes keep their walk order, so the same walk gives each file the same index and the
    // generator's draws hit the same files.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    if (candidates.size() > maxFiles) candidates.resize(maxFiles);
    return candidates;
}

// With `bytes` at 0 the answer is yes even when no file qualifies.
bool RandomSeekProfiler::findsFilesToRead(const std::string& folder, std::uint64_t bytes) {
    std::uint64_t found = 0;
    for (const auto& target : collectReadableTargets(folder, kMaxTargets)) found += target.second;
    return found >= bytes;
}

RandomSeekTierSample RandomSeekProfiler::summarizeTier(std::int64_t blockSizeBytes, std::string label,
                                                       std::vector<double> latencies, double bytesRead,
                                                       double readSeconds) {
    std::sort(latencies.begin(), latencies.end());
    const auto count = latencies.size();
    // The index is rounded down. For 100 latencies 99 × 0.95 = 94.05 picks index 94; for 12 both
    // percentiles land on index 10 (10.45 and 10.89) and are equal.
    const auto at = [&](double p) { return latencies[static_cast<std::size_t>(static_cast<double>(count - 1) * p)]; };
    RandomSeekTierSample tier;
    tier.blockSizeBytes = blockSizeBytes;
    tier.blockSizeLabel = std::move(label);
    tier.samplesCount = static_cast<std::int64_t>(count);
    tier.minMs = latencies.front();
    tier.maxMs = latencies.back();
    tier.avgMs = std::accumulate(latencies.begin(), latencies.end(), 0.0) / static_cast<double>(count);
    tier.p95Ms = at(0.95);
    tier.p99Ms = at(0.99);
    // Rates use the summed read time, not the elapsed time, so work between reads does not lower
    // them. 50 reads of 4096 bytes in 0.5 s give 100 IOPS and about 0.39 MB/s, at 1,048,576 bytes
    // to the MB.
    if (readSeconds > 0) {
        tier.iops = static_cast<double>(count) / readSeconds;
        tier.throughputMBps = bytesRead / 1'048'576.0 / readSeconds;
    }
    return tier;
}

RandomSeekProfileResult RandomSeekProfiler::runSeekProfile(
    const std::string& rootPath, const std::string& targetName, std::int64_t samplesPerTier,
    const std::function<bool()>& shouldCancel, const std::function<void(const RandomSeekProfileProgress&)>& onProgress) {
    // A request for 5 samples becomes 12 per size, 48 in all.
    const std::int64_t perTier = std::clamp<std::int64_t>(samplesPerTier, 12, 100);
    const std::int64_t totalSamples = 4 * perTier;
    const auto targets = collectReadableTargets(rootPath, kMaxTargets);
    if (targets.empty()) {
        // The studio's user reads the refusal in the interface language in effect; the command line in English.
        throw ProfilerError(kErrorDomain, kNoTargetFiles,
                            "No readable local files >= 1 MiB found under " + rootPath + " for read-only seek profiling.",
                            "Salt-okunur erişim profili için " + rootPath +
                                " altında 1 MiB veya daha büyük okunabilir yerel dosya bulunamadı.");
    }
    // A file that cannot be opened is dropped; the run fails only when none is left.
    std::vector<OpenTarget> files;
    for (const auto& [path, size] : targets) {
        try {
            files.push_back({host::UncachedFile::open(path, host::UncachedFile::Access::read), size});
        } catch (const std::system_error&) {
        }
    }
    if (files.empty()) {
        throw ProfilerError(kErrorDomain, kTargetsNotOpened,
                            "Permission denied opening local target files under " + rootPath + ".",
                            rootPath + " altındaki yerel hedef dosyaları açma izni reddedildi.");
    }

    // Started after the search and the opening, which therefore do not count in the elapsed time.
    const auto start = Steady::now();
    // Page-aligned, so uncached reads land in it without a bounce copy inside the timed call.
    pelorin::AlignedBuffer buffer(1'048'576, 4096);
    // One generator runs through all sizes, so an added or dropped draw shifts every later
    // position.
    Xorshift64Star generator(kSeed);
    const auto fileCount = static_cast<std::uint64_t>(files.size());
    RandomSeekProfileResult result;
    std::int64_t sample = 0;
    for (const auto& tier : kTiers) {
        if (isSet(shouldCancel)) {
            result.wasCancelled = true;
            break;
        }
        std::vector<double> latencies;
        double bytesRead = 0;
        double readSeconds = 0;
        for (std::int64_t n = 0; n < perTier; ++n, ++sample) {
            if (isSet(shouldCancel)) {
                result.wasCancelled = true;
                break;
            }
            const auto fileIndex = generator.next() % fileCount;
            const auto& target = files[fileIndex];
            const auto blockBytes = static_cast<std::uint64_t>(tier.bytes);
            std::uint64_t offset = 0;
            std::uint64_t span = 0;
            // Keeps the modulo from dividing by zero: a file no larger than the block is read from
            // offset 0. Otherwise the offset is rounded down to 4096 and the block still fits. For
            // a 1 MiB file and 64 KiB blocks the span is 983,040, and a remainder of 10,000 gives
            // offset 8192.
            if (target.size > blockBytes) {
                span = target.size - blockBytes;
                offset = (generator.next() % span) / 4096 * 4096;
            }
            const auto before = Steady::now();
            const ssize_t got = target.file.read(buffer.data(), blockBytes, offset);
            const double seconds = std::chrono::duration<double>(Steady::now() - before).count();
            // Times under 10 µs are raised to 0.01 ms, here and in the sum below, so one
            // successful read is enough to make the read time positive.
            const double latencyMs = seconds < 0.00001 ? 0.01 : seconds * 1000;
            // A failed read, or one that returns nothing, adds no latency and no point, so a size
            // can report fewer samples than were tried.
            if (got <= 0) {
                ++result.readErrors;
            } else {
                latencies.push_back(latencyMs);
                bytesRead += static_cast<double>(got);
                readSeconds += std::max(seconds, 0.00001);
                // Each file gets an equal share of the axis whatever its size. Halfway into file
                // index 2 of 4 is (2 + 0.5) / 4 = 0.625.
                const double within = span == 0 ? 0 : static_cast<double>(offset) / static_cast<double>(span);
                result.scatterPoints.emplace_back(
                    static_cast<std::int64_t>(result.scatterPoints.size()),
                    std::clamp((static_cast<double>(fileIndex) + within) / static_cast<double>(fileCount), 0.0, 1.0),
                    latencyMs, tier.label);
            }
            // Reports on every fourth sample, failed ones included, and on the last. The callback
            // runs outside the timed read, so it adds to the elapsed time but not to a latency.
            if (onProgress && (sample % 4 == 3 || sample == totalSamples - 1)) {
                const auto done = sample + 1;
                onProgress(RandomSeekProfileProgress(
                    std::clamp(static_cast<double>(done) / static_cast<double>(totalSamples), 0.0, 1.0),
                    fmt::format("Probing {} uncached random seek ({}/{})\u2026", tier.label, done, totalSamples),
                    fmt::format("{} önbelleksiz rastgele erişim ölçülüyor ({}/{})\u2026", tier.label, done,
                                totalSamples),
                    done, totalSamples, latencyMs));
            }
        }
        // summarizeTier needs at least one latency, so a size without a successful read gets no
        // entry. A size cut short by cancelling is still summarized, which is why the outer loop
        // ends only after this.
        if (!latencies.empty()) {
            result.tiers.push_back(summarizeTier(tier.bytes, tier.label, std::move(latencies), bytesRead, readSeconds));
        }
        if (result.wasCancelled) break;
    }

    result.id = host::Uuid::random();
    result.targetName = targetName;
    result.targetPath = rootPath;
    result.elapsedSeconds = std::max(std::chrono::duration<double>(Steady::now() - start).count(), 0.01);
    result.sampledAt = std::chrono::system_clock::now();
    return result;
}

}  // namespace drevon

#pragma once
// Measures uncached random reads of 4 KiB, 64 KiB, 256 KiB and 1 MiB inside the largest readable
// files under a folder, without writing anything. The offsets come from a fixed-seed generator,
// so two runs over the same files read the same places.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "DrevonCore/Engine/ProfilerError.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"

namespace drevon {

class RandomSeekProfiler {
public:
    static constexpr const char* kErrorDomain = "Drevon.RandomSeekProfiler";
    static constexpr int kNoTargetFiles = 1;
    static constexpr int kTargetsNotOpened = 2;

    // `samplesPerTier` is held to 12…100. Throws ProfilerError in kErrorDomain when no file of at
    // least 1 MiB is found or none can be opened.
    RandomSeekProfileResult runSeekProfile(const std::string& rootPath, const std::string& targetName,
                                           std::int64_t samplesPerTier, const std::function<bool()>& shouldCancel,
                                           const std::function<void(const RandomSeekProfileProgress&)>& onProgress);

    // One read size's figures from its latencies (ms, any order), the bytes read and the summed read
    // time; the percentiles are the sorted elements at ⌊(count − 1) × 0.95⌋ and ⌊(count − 1) × 0.99⌋.
    // The latencies must not be empty.
    static RandomSeekTierSample summarizeTier(std::int64_t blockSizeBytes, std::string label,
                                              std::vector<double> latencies, double bytesRead, double readSeconds);

    // Whether the files a profile of `folder` would read (those it picks, not every file below it) come to
    // `bytes`.
    static bool findsFilesToRead(const std::string& folder, std::uint64_t bytes);

private:
    static std::vector<std::pair<std::string, std::uint64_t>> collectReadableTargets(const std::string& rootPath,
                                                                                    std::size_t maxFiles);
};

}  // namespace drevon

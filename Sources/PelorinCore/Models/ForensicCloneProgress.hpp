#pragma once
// One progress report of a forensic image copy.

#include <cstdint>
#include <optional>
#include <string>

namespace pelorin {

struct ForensicCloneProgress {
    std::uint64_t bytesProcessed = 0;  // never more than totalBytes
    std::uint64_t totalBytes = 0;
    std::uint64_t rescuedBytes = 0;
    std::uint64_t badBytes = 0;
    std::int64_t badBlockCount = 0;
    double throughputBytesPerSec = 0;
    std::string passLabel;  // already in the interface language

    // In 0…1; 0 for an empty source.
    double fractionCompleted() const;
    // Only while bytes remain at a meaningful rate, and only below two weeks.
    std::optional<double> estimatedRemainingSeconds() const;

    bool operator==(const ForensicCloneProgress&) const = default;
};

}  // namespace pelorin

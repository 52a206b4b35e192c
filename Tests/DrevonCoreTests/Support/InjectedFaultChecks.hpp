#pragma once
// What a scan of a medium with injected bad sectors must say: the re-check confirms each injected range
// and nothing else, the rescue tool's own log reader lists exactly those sectors as failed and every
// other sector the scan read as read, and the CSV's bad rows name the same sectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"

namespace surfacetest {

constexpr std::uint64_t kSector = 512;

// Every order of a raw scan, and a test name for each.
inline const std::vector<drevon::SurfaceScanMode> kRawOrders = {
    drevon::SurfaceScanMode::quickZones, drevon::SurfaceScanMode::randomSeek, drevon::SurfaceScanMode::butterflySeek,
    drevon::SurfaceScanMode::fullLinear, drevon::SurfaceScanMode::reverseLinear};
inline std::string rawOrderName(const ::testing::TestParamInfo<drevon::SurfaceScanMode>& info) {
    return std::string(drevon::rawValue(info.param));
}

// The sector numbers a byte range covers, added to `sectors`.
void addSectors(std::set<std::uint64_t>& sectors, const drevon::SurfaceByteRange& range);

// Re-checks the scan's problematic blocks three times each: every injected sector is read again and
// confirmed, once, and nothing else fails.
void expectReCheckConfirmsExactly(const drevon::SurfaceLatencyScanner& scanner, const drevon::SurfaceScanSummary& summary,
                                  const std::vector<drevon::SurfaceByteRange>& injected);

// Writes the scan's rescue map into `folder` and checks what the rescue tool reads from it: the injected
// sectors failed, every other sector of `read` read.
void expectMapfileNamesExactly(const drevon::SurfaceScanSummary& summary,
                               const std::vector<drevon::SurfaceByteRange>& injected, std::set<std::uint64_t> read,
                               const std::filesystem::path& folder);

// The scan's CSV rows of bad blocks name, by first sector and length, exactly the injected sectors: the
// same sectors the mapfile marks failed.
void expectCsvNamesExactly(const drevon::SurfaceScanSummary& summary,
                           const std::vector<drevon::SurfaceByteRange>& injected);

}  // namespace surfacetest

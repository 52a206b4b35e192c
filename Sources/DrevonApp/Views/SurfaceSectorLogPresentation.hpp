#pragma once
// What the sector log card shows: its header, which of its buttons apply, the rows it lists and the verdict of
// the three-pass re-verification.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

constexpr std::size_t surfaceSectorLogRowLimit = 60;

struct SurfaceSectorLogHeader {
    std::string title;  // counts every problematic block, not only the rows shown
    vyra::VyraColor color;
    bool showsFileButtons = false;
    bool showsReVerify = false;
    bool reVerifyEnabled = false;
    bool showsClone = false;
};

struct SurfaceSectorLogState {
    std::size_t affectedFileCount = 0;
    bool isReVerifying = false;
    bool isScanning = false;
};

SurfaceSectorLogHeader surfaceSectorLogHeader(const SurfaceScanSummary& summary, const SurfaceSectorLogState& state,
                                              vyra::VyraLanguage language);

// The first rows of the problematic blocks, in the order the scan recorded them.
std::span<const SurfaceBlockSample> surfaceSectorLogRows(const SurfaceScanSummary& summary);
// The file the block belongs to, else its sector and byte offset.
std::string surfaceSectorLogLocation(const SurfaceBlockSample& sample);

struct SurfaceReVerifyVerdict {
    std::int64_t permanent = 0;
    std::int64_t transient = 0;
    bool isFault = false;
    std::string symbol;
    std::string text;
    vyra::VyraColor color;
};
// None before any re-verification.
std::optional<SurfaceReVerifyVerdict> surfaceReVerifyVerdict(const std::vector<BlockReVerifyResult>& results,
                                                             vyra::VyraLanguage language);

}  // namespace drevon::app

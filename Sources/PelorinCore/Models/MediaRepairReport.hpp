#pragma once
// The outcome of repairing one damaged media file, and the repair methods.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"

namespace pelorin {

// Raw values equal the case names.
enum class MediaRepairKind {
    jpegHeaderHeal,
    pngChunkHeal,
    rawEmbeddedPreviewExtract,
    mp4MoovReconstruct,
    ffmpegRemux,
    pdfStructureHeal,
    zipArchiveReconstruct,
};

std::string_view rawValue(MediaRepairKind kind);
std::optional<MediaRepairKind> fromRawValue(host::Tag<MediaRepairKind>, std::string_view raw);

struct MediaRepairReport {
    host::Uuid id;
    std::string inputPath;
    std::string outputPath;
    MediaRepairKind kind = MediaRepairKind::jpegHeaderHeal;
    bool succeeded = false;
    std::int64_t inputBytes = 0;
    std::int64_t outputBytes = 0;
    std::optional<std::string> sha256;  // of the output
    std::string summaryEN;
    std::string summaryTR;
    std::vector<std::string> diagnostics;

    bool operator==(const MediaRepairReport&) const = default;
};

void toJson(host::Json& out, const MediaRepairReport& value);
void fromJson(const host::Json& in, MediaRepairReport& value);

}  // namespace pelorin

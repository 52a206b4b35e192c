/*
 * Gives each repair method its raw text and converts a repair report to and from JSON. Both
 * lookups between method and text use one table, and both JSON directions use one member list, so
 * neither pair can drift apart.
 */
#include "PelorinCore/Models/MediaRepairReport.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"

namespace pelorin {
namespace {

// A new kind needs a row here too, since the enum's own declaration does not supply the text.
constexpr auto kindTable = host::makeRawTable<MediaRepairKind, std::string_view>({
    {MediaRepairKind::jpegHeaderHeal, "jpegHeaderHeal"},
    {MediaRepairKind::pngChunkHeal, "pngChunkHeal"},
    {MediaRepairKind::rawEmbeddedPreviewExtract, "rawEmbeddedPreviewExtract"},
    {MediaRepairKind::mp4MoovReconstruct, "mp4MoovReconstruct"},
    {MediaRepairKind::ffmpegRemux, "ffmpegRemux"},
    {MediaRepairKind::pdfStructureHeal, "pdfStructureHeal"},
    {MediaRepairKind::zipArchiveReconstruct, "zipArchiveReconstruct"},
});

template <class Coder, class Record>
void reportMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("inputPath", v.inputPath)("outputPath", v.outputPath)("kind", v.kind)("succeeded", v.succeeded)(
        "inputBytes", v.inputBytes)("outputBytes", v.outputBytes)("sha256", v.sha256)("summaryEN", v.summaryEN)(
        "summaryTR", v.summaryTR)("diagnostics", v.diagnostics);
}

}  // namespace

std::string_view rawValue(MediaRepairKind kind) { return kindTable.raw(kind); }

// The tag carries no data of interest here; it selects the overload for this enum, because C++
// cannot overload on the return type alone.
std::optional<MediaRepairKind> fromRawValue(host::Tag<MediaRepairKind>, std::string_view raw) {
    return kindTable.find(raw);
}

void toJson(host::Json& out, const MediaRepairReport& v) { reportMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, MediaRepairReport& v) { reportMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

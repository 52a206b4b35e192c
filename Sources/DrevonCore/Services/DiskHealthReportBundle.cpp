/*
 * Gathers the report's results into one record and encodes it as JSON bytes, using a single member
 * list for writing and reading.
 */
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace drevon::DiskHealthReportBuilder {

namespace {

// Both directions run through this list, so a key changed here changes for writer and reader
// alike. `Record` is deduced as const when writing.
template <class Coder, class Record>
void bundleMembers(Coder&& coder, Record& v) {
    coder("generatedAt", v.generatedAt)("drives", v.drives)("surfaceScan", v.surfaceScan)(
        "volumeVerify", v.volumeVerify)("thermalStress", v.thermalStress);
}

}  // namespace

void toJson(host::Json& out, const BundleExport& v) { bundleMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, BundleExport& v) { bundleMembers(host::JsonObjectReader{in}, v); }

// An encoding exception is not caught here and reaches the caller.
std::vector<std::uint8_t> buildJSONData(const std::vector<DriveDiagnosticReport>& reports,
                                        const std::optional<SurfaceScanSummary>& surfaceScan,
                                        const std::optional<VolumeVerifyReport>& volumeVerify,
                                        const std::optional<ThermalStressResult>& thermalStress,
                                        std::chrono::system_clock::time_point generatedAt) {
    // Encoded the way the drive stores write their files: pretty, sorted keys, ISO-8601 dates.
    const std::string text =
        host::encodeJson(BundleExport{generatedAt, reports, surfaceScan, volumeVerify, thermalStress});
    // Copies the text's bytes without a terminating zero.
    return {text.begin(), text.end()};
}

}  // namespace drevon::DiskHealthReportBuilder

/*
 * Converts the saved state of an image copy to and from JSON, computes its rescued share and
 * hashes its bad ranges. The map and the range each have one member list, used for both
 * directions.
 */
#include "PelorinCore/Models/ForensicImageMap.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Models/RescueHashing.hpp"

namespace pelorin {
namespace {

template <class Coder, class Record>
void rangeMembers(Coder&& coder, Record& v) {
    coder("offset", v.offset)("length", v.length);
}

template <class Coder, class Record>
void mapMembers(Coder&& coder, Record& v) {
    coder("sourcePath", v.sourcePath)("outputImagePath", v.outputImagePath)("totalBytes", v.totalBytes)(
        "rescuedBytes", v.rescuedBytes)("badBytes", v.badBytes)("badRanges", v.badRanges)("sha256", v.sha256)(
        "startedAt", v.startedAt)("updatedAt", v.updatedAt);
}

}  // namespace

double ForensicImageMap::rescuePercentage() const {
    // Without this, 0 divided by 0 would give NaN, which clamp does not correct.
    if (totalBytes == 0) return 100;
    // Casting before dividing keeps the fraction: 750 of 1000 bytes gives 75, where integer
    // division would give 0. The clamp holds 100 if a decoded map claims more rescued bytes than
    // the total.
    return std::clamp(static_cast<double>(rescuedBytes) / static_cast<double>(totalBytes) * 100.0, 0.0, 100.0);
}

void toJson(host::Json& out, const ForensicBadBlockRange& v) { rangeMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, ForensicBadBlockRange& v) { rangeMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const ForensicImageMap& v) { mapMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, ForensicImageMap& v) { mapMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

std::size_t std::hash<pelorin::ForensicBadBlockRange>::operator()(const pelorin::ForensicBadBlockRange& v) const {
    return pelorin::hashing::hashAll(v.offset, v.length);
}

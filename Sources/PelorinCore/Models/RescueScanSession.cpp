/*
 * Writes and reads a saved scan as a JSON object through one shared member list, so both
 * directions use the same keys in the same order.
 */
#include "PelorinCore/Models/RescueScanSession.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {
namespace {

// Record is deduced as const when writing and as the plain type when reading, which lets one body
// serve both.
template <class Coder, class Record>
void sessionMembers(Coder&& coder, Record& v) {
    // The keys are the stored format: a renamed key no longer matches sessions saved before.
    coder("id", v.id)("savedAt", v.savedAt)("sourcePath", v.sourcePath)("sourceIsImageFile", v.sourceIsImageFile)(
        "items", v.items)("sectorCells", v.sectorCells);
}

}  // namespace

void toJson(host::Json& out, const RescueScanSession& v) { sessionMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, RescueScanSession& v) { sessionMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

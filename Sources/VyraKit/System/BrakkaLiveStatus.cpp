/*
 * Converts the status to and from JSON through a single field list, and judges its freshness by
 * the liveness rule applied to its timestamp and sender process.
 */
#include "VyraKit/System/BrakkaLiveStatus.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"

namespace vyra {

bool BrakkaLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

// Serves both directions: the value is const when writing and mutable when reading. A field added
// here is therefore written and read under the same key, and one left out is lost in both.
template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("totalProcessCount", value.totalProcessCount)(
        "unresponsiveCount", value.unresponsiveCount)("problematicCount", value.problematicCount)(
        "unresponsiveAppNames", value.unresponsiveAppNames)("memoryLeakCount", value.memoryLeakCount)(
        "autoFrozenPIDs", value.autoFrozenPIDs)("activeFocusProfileName", value.activeFocusProfileName)(
        "reclaimedFocusBytes", value.reclaimedFocusBytes)("listeningPortCount", value.listeningPortCount);
}

}  // namespace

void toJson(host::Json& out, const BrakkaLiveStatus& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, BrakkaLiveStatus& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

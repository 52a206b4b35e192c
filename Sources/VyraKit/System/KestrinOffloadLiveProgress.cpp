/*
 * Puts offload progress into valid ranges when it is built and converts it to and from JSON. Only
 * make applies the limits; fromJson fills the fields without going through it.
 */
#include "VyraKit/System/KestrinOffloadLiveProgress.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {

// Takes the record by value, so the caller's copy is untouched. A totalSteps of 0 becomes 1, and
// the last argument of within is the fallback for a fraction that is not a number. The other
// fields, stepIndex included, pass through as given.
KestrinOffloadLiveProgress KestrinOffloadLiveProgress::make(KestrinOffloadLiveProgress fields) {
    fields.totalSteps = suitelimits::notBelow<std::int64_t>(fields.totalSteps, 1);
    fields.fractionCompleted = suitelimits::within(fields.fractionCompleted, 0, 1, 0);
    return fields;
}

namespace {

// One list of the keys serves writing and reading.
template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("isRunning", value.isRunning)("isCompletedSummary", value.isCompletedSummary)(
        "stepIndex", value.stepIndex)("totalSteps", value.totalSteps)("fractionCompleted", value.fractionCompleted)(
        "phaseTitleEN", value.phaseTitleEN)("phaseTitleTR", value.phaseTitleTR)("detailEN", value.detailEN)(
        "detailTR", value.detailTR)("allocatedBytes", value.allocatedBytes)("targetBytes", value.targetBytes)(
        "frozenAppNames", value.frozenAppNames)("livePressure", value.livePressure);
}

}  // namespace

void toJson(host::Json& out, const KestrinOffloadLiveProgress& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, KestrinOffloadLiveProgress& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

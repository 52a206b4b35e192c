/*
 * Normalises a playback status, derives its progress and freshness, and converts it to and from
 * JSON. Decoding fills the fields directly without passing through `make`, so `progress` guards
 * against odd times itself.
 */
#include "VyraKit/System/TavlenLiveStatus.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {

TavlenLiveStatus TavlenLiveStatus::make(TavlenLiveStatus fields) {
    fields.elapsedSeconds = suitelimits::notBelow(fields.elapsedSeconds, 0.0);
    fields.durationSeconds = suitelimits::notBelow(fields.durationSeconds, 0.0);
    // The lower bound comes first because it also turns not-a-number into 0; 1.5 then becomes 1.
    fields.volume = std::min(suitelimits::notBelow(fields.volume, 0.0), 1.0);
    return fields;
}

double TavlenLiveStatus::progress() const {
    // Written as a negation so that a not-a-number duration is caught too, along with zero and
    // negatives.
    if (!(durationSeconds > 0)) return 0;
    // 30 of 120 seconds gives 0.25, and 130 of 120 is held at 1.
    return suitelimits::within(elapsedSeconds / durationSeconds, 0, 1, 0);
}

bool TavlenLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

// One list of keys serves both directions, so writer and reader cannot drift apart; `value` is
// const when writing.
template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("title", value.title)("artist", value.artist)(
        "album", value.album)("qualityBadge", value.qualityBadge)("isPlaying", value.isPlaying)(
        "elapsedSeconds", value.elapsedSeconds)("durationSeconds", value.durationSeconds)("volume", value.volume);
}

}  // namespace

void toJson(host::Json& out, const TavlenLiveStatus& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, TavlenLiveStatus& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

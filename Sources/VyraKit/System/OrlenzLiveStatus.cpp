/*
 * Limits, counts and converts the audio mixer's status between its structs and JSON. Limits are
 * applied only by the two make functions; reading JSON does not go through them, so decoded
 * volumes keep the value they were sent with. Writing walks a shared key list per struct, and the
 * status list reaches the channels through the per-channel conversions.
 */
#include "VyraKit/System/OrlenzLiveStatus.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {

OrlenzAudioAppItem OrlenzAudioAppItem::make(OrlenzAudioAppItem fields) {
    // The last argument is the result for a value that is not a number, here the upper bound.
    fields.volume = suitelimits::within(fields.volume, 0, 2, 2);
    fields.rmsLevel = static_cast<float>(suitelimits::notBelow(fields.rmsLevel, 0.0));
    return fields;
}

OrlenzLiveStatus OrlenzLiveStatus::make(OrlenzLiveStatus fields) {
    fields.masterVolume = suitelimits::within(fields.masterVolume, 0, 1, 1);
    return fields;
}

// Counts afresh from channels on each call, so there is no stored total to keep in step.
std::int64_t OrlenzLiveStatus::activePlayingCount() const {
    return std::count_if(channels.begin(), channels.end(),
                         [](const OrlenzAudioAppItem& channel) { return channel.isPlayingAudio && !channel.isMuted; });
}

std::int64_t OrlenzLiveStatus::mutedCount() const {
    return std::count_if(channels.begin(), channels.end(),
                         [](const OrlenzAudioAppItem& channel) { return channel.isMuted; });
}

bool OrlenzLiveStatus::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

namespace {

// Written from this list; read by hand, since the level needs a range check first.
template <class Visitor>
void visitItem(Visitor&& field, auto& value) {
    // These keys are repeated in fromJson for the channel; a field added here must be added there
    // too, or it is written but never read back.
    field("id", value.id)("bundleID", value.bundleID)("appName", value.appName)(
        "isPlayingAudio", value.isPlayingAudio)("isMuted", value.isMuted)("volume", value.volume)(
        "rmsLevel", value.rmsLevel);
}

// Serves both directions: value is const when writing and mutable when reading, so one list keeps
// the keys identical.
template <class Visitor>
void visitStatus(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("masterVolume", value.masterVolume)(
        "outputDeviceName", value.outputDeviceName)("channels", value.channels);
}

}  // namespace

void toJson(host::Json& out, const OrlenzAudioAppItem& value) { visitItem(host::JsonObjectWriter{out}, value); }
// The level is read as a double first, so that 1e39 can be refused with an error before narrowing
// to float, whose largest value is about 3.4e38.
void fromJson(const host::Json& in, OrlenzAudioAppItem& value) {
    double rmsLevel = 0;
    host::JsonObjectReader{in}("id", value.id)("bundleID", value.bundleID)("appName", value.appName)(
        "isPlayingAudio", value.isPlayingAudio)("isMuted", value.isMuted)("volume", value.volume)("rmsLevel", rmsLevel);
    // A level the single-precision field cannot hold is not a value of its type.
    if (std::fabs(rmsLevel) > std::numeric_limits<float>::max()) throw host::JsonDecodeError("rmsLevel: out of range");
    value.rmsLevel = static_cast<float>(rmsLevel);
}
void toJson(host::Json& out, const OrlenzLiveStatus& value) { visitStatus(host::JsonObjectWriter{out}, value); }
void fromJson(const host::Json& in, OrlenzLiveStatus& value) { visitStatus(host::JsonObjectReader{in}, value); }

}  // namespace vyra

#include "VyraKit/System/OrlenzLiveStatus.hpp"

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {

OrlenzAudioAppItem OrlenzAudioAppItem::make(OrlenzAudioAppItem fields) {
    fields.volume = suitelimits::within(fields.volume, 0, 2, 2);
    fields.rmsLevel = static_cast<float>(suitelimits::notBelow(fields.rmsLevel, 0.0));
    return fields;
}

OrlenzLiveStatus OrlenzLiveStatus::make(OrlenzLiveStatus fields) {
    fields.masterVolume = suitelimits::within(fields.masterVolume, 0, 1, 1);
    return fields;
}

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

template <class Visitor>
void visitItem(Visitor&& field, auto& value) {
    field("id", value.id)("bundleID", value.bundleID)("appName", value.appName)(
        "isPlayingAudio", value.isPlayingAudio)("isMuted", value.isMuted)("volume", value.volume)(
        "rmsLevel", value.rmsLevel);
}

template <class Visitor>
void visitStatus(Visitor&& field, auto& value) {
    field("timestamp", value.timestamp)("senderPID", value.senderPID)("masterVolume", value.masterVolume)(
        "outputDeviceName", value.outputDeviceName)("channels", value.channels);
}

}  // namespace

void toJson(host::Json& out, const OrlenzAudioAppItem& value) { visitItem(host::JsonObjectWriter{out}, value); }
void fromJson(const host::Json& in, OrlenzAudioAppItem& value) { visitItem(host::JsonObjectReader{in}, value); }
void toJson(host::Json& out, const OrlenzLiveStatus& value) { visitStatus(host::JsonObjectWriter{out}, value); }
void fromJson(const host::Json& in, OrlenzLiveStatus& value) { visitStatus(host::JsonObjectReader{in}, value); }

}  // namespace vyra

#pragma once
// The audio-mixer sibling's status: master volume, output device and one channel per application.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct OrlenzAudioAppItem {
    std::string id;
    std::string bundleID;
    std::string appName;
    bool isPlayingAudio = false;
    bool isMuted = false;
    double volume = 1;
    float rmsLevel = 0;

    // A channel as the sibling builds it: volume in [0, 2] (not a number gives 2), level not negative.
    static OrlenzAudioAppItem make(OrlenzAudioAppItem fields);

    friend bool operator==(const OrlenzAudioAppItem&, const OrlenzAudioAppItem&) = default;
};

struct OrlenzLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    double masterVolume = 1;
    std::string outputDeviceName;
    std::vector<OrlenzAudioAppItem> channels;

    // A status as the sibling builds it: master volume in [0, 1] (not a number gives 1).
    static OrlenzLiveStatus make(OrlenzLiveStatus fields);

    // Channels playing and not muted; a muted channel counts as muted only, playing or not.
    std::int64_t activePlayingCount() const;
    std::int64_t mutedCount() const;
    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const OrlenzLiveStatus&, const OrlenzLiveStatus&) = default;
};

void toJson(host::Json& out, const OrlenzAudioAppItem& value);
void fromJson(const host::Json& in, OrlenzAudioAppItem& value);
void toJson(host::Json& out, const OrlenzLiveStatus& value);
void fromJson(const host::Json& in, OrlenzLiveStatus& value);

}  // namespace vyra

#pragma once
// The music player sibling's status: the current track and playback.

#include <chrono>
#include <cstdint>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct TavlenLiveStatus {
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::string title;
    std::string artist;
    std::string album;
    std::string qualityBadge;
    bool isPlaying = false;
    double elapsedSeconds = 0;
    double durationSeconds = 0;
    double volume = 0;

    // A status as the sibling builds it: times not negative, volume in [0, 1] (not a number gives 0).
    static TavlenLiveStatus make(TavlenLiveStatus fields);

    // The played share of the track in [0, 1]; 0 for a track without a length.
    double progress() const;
    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const TavlenLiveStatus&, const TavlenLiveStatus&) = default;
};

void toJson(host::Json& out, const TavlenLiveStatus& value);
void fromJson(const host::Json& in, TavlenLiveStatus& value);

}  // namespace vyra

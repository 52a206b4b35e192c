#pragma once
// A small card one suite application publishes about an activity going on right now. Each application keeps at
// most one; readers collect the fresh tiles of all running publishers, most important first.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"

namespace vyra {

struct VyraLiveActivityTile {
    enum class Tone { neutral, active, success, warning, danger };

    VyraSuiteApp app = VyraSuiteApp::drevon;
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::string titleEN;
    std::string titleTR;
    std::string primaryMetric;
    std::optional<std::string> secondaryMetric;
    std::optional<double> progress;
    std::string symbolName;
    Tone tone = Tone::neutral;
    std::int64_t priority = 0;

    // A tile as a publisher builds it: a progress brought into [0, 1] (not a number gives 0), and without a symbol
    // name the application's own.
    static VyraLiveActivityTile make(VyraSuiteApp app, std::chrono::system_clock::time_point timestamp,
                                     std::int32_t senderPID, std::string titleEN, std::string titleTR,
                                     std::string primaryMetric, std::optional<std::string> secondaryMetric,
                                     std::optional<double> progress, std::optional<std::string> symbolName, Tone tone,
                                     std::int64_t priority);

    // One tile per application.
    std::string_view id() const { return rawValue(app); }
    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    friend bool operator==(const VyraLiveActivityTile&, const VyraLiveActivityTile&) = default;
};

std::string_view rawValue(VyraLiveActivityTile::Tone tone);
std::optional<VyraLiveActivityTile::Tone> fromRawValue(host::Tag<VyraLiveActivityTile::Tone>, std::string_view raw);

void toJson(host::Json& out, const VyraLiveActivityTile& value);
void fromJson(const host::Json& in, VyraLiveActivityTile& value);

}  // namespace vyra

/*
 * Builds live activity tiles, converts them to and from JSON, and tells whether one is still
 * fresh. Publishers go through make, which settles the progress range and the symbol name. Writing
 * and reading share one field list, and tones have one table for both directions.
 */
#include "VyraKit/System/VyraLiveActivityTile.hpp"

#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "VyraKit/System/SuiteLiveness.hpp"
#include "VyraKit/System/SuiteValueLimits.hpp"

namespace vyra {
namespace {

using Tone = VyraLiveActivityTile::Tone;

// Serves both rawValue and fromRawValue, so a tone needs a single row here to be written and
// recognised.
constexpr auto kTones = host::makeRawTable<Tone, std::string_view>({
    {Tone::neutral, "neutral"},
    {Tone::active, "active"},
    {Tone::success, "success"},
    {Tone::warning, "warning"},
    {Tone::danger, "danger"},
});

// The value is const when writing and changeable when reading, which is why its type is deduced. A
// field left out here would be neither written nor read, though equality would still compare it.
template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("app", value.app)("timestamp", value.timestamp)("senderPID", value.senderPID)("titleEN", value.titleEN)(
        "titleTR", value.titleTR)("primaryMetric", value.primaryMetric)("secondaryMetric", value.secondaryMetric)(
        "progress", value.progress)("symbolName", value.symbolName)("tone", value.tone)("priority", value.priority);
}

}  // namespace

VyraLiveActivityTile VyraLiveActivityTile::make(VyraSuiteApp app, std::chrono::system_clock::time_point timestamp,
                                                std::int32_t senderPID, std::string titleEN, std::string titleTR,
                                                std::string primaryMetric, std::optional<std::string> secondaryMetric,
                                                std::optional<double> progress,
                                                std::optional<std::string> symbolName, Tone tone,
                                                std::int64_t priority) {
    // A progress of 1.4 becomes 1. An absent one stays absent, which keeps "no progress to show"
    // apart from 0.
    if (progress) progress = suitelimits::within(*progress, 0, 1, 0);
    // The parameter hides the function of the same name, hence the vyra:: qualifier. An empty
    // symbol name counts as given and is kept; only an absent one takes the application's.
    return {.app = app,
            .timestamp = timestamp,
            .senderPID = senderPID,
            .titleEN = std::move(titleEN),
            .titleTR = std::move(titleTR),
            .primaryMetric = std::move(primaryMetric),
            .secondaryMetric = std::move(secondaryMetric),
            .progress = progress,
            .symbolName = symbolName ? std::move(*symbolName) : std::string(vyra::symbolName(app)),
            .tone = tone,
            .priority = priority};
}

bool VyraLiveActivityTile::isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const {
    // Freshness depends on the sender's process id as well as on the age, and the caller supplies
    // the current time.
    return passesLivenessRule(timestamp, senderPID, now, maxAgeSeconds);
}

std::string_view rawValue(Tone tone) { return kTones.raw(tone); }

// The tag carries no data; it selects the enum, which the text alone could not do.
std::optional<Tone> fromRawValue(host::Tag<Tone>, std::string_view raw) { return kTones.find(raw); }

void toJson(host::Json& out, const VyraLiveActivityTile& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, VyraLiveActivityTile& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

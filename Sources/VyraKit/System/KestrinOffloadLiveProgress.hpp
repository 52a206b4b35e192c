#pragma once
// Progress of a memory-offload run of the memory sibling, under way or just finished, as it travels inside the
// sibling's live status.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct KestrinOffloadLiveProgress {
    std::chrono::system_clock::time_point timestamp;
    bool isRunning = false;
    bool isCompletedSummary = false;
    std::int64_t stepIndex = 0;
    std::int64_t totalSteps = 1;
    double fractionCompleted = 0;
    std::string phaseTitleEN;
    std::string phaseTitleTR;
    std::string detailEN;
    std::string detailTR;
    std::int64_t allocatedBytes = 0;
    std::int64_t targetBytes = 0;
    std::vector<std::string> frozenAppNames;
    std::string livePressure;

    // The progress as a sibling builds it: at least one step, a fraction in [0, 1] (not a number gives 0). A record
    // read from a file keeps the values written in it.
    static KestrinOffloadLiveProgress make(KestrinOffloadLiveProgress fields);

    friend bool operator==(const KestrinOffloadLiveProgress&, const KestrinOffloadLiveProgress&) = default;
};

void toJson(host::Json& out, const KestrinOffloadLiveProgress& value);
void fromJson(const host::Json& in, KestrinOffloadLiveProgress& value);

}  // namespace vyra

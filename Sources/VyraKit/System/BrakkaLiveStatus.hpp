/*
 * A plain value that crosses between processes as JSON; the reader checks its age and sender with
 * isFresh before relying on it.
 */
#pragma once
// The process sibling's status: processes, unresponsive and problematic applications, suspected leaks, processes it
// froze and listening ports.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

struct BrakkaLiveStatus {
    // Starts at the clock's epoch, so a status that was never filled in carries a very old time.
    std::chrono::system_clock::time_point timestamp;
    std::int32_t senderPID = 0;
    std::int64_t totalProcessCount = 0;
    std::int64_t unresponsiveCount = 0;
    std::int64_t problematicCount = 0;
    std::vector<std::string> unresponsiveAppNames;
    std::int64_t memoryLeakCount = 0;
    std::vector<std::int32_t> autoFrozenPIDs;
    std::optional<std::string> activeFocusProfileName;
    std::int64_t reclaimedFocusBytes = 0;
    std::int64_t listeningPortCount = 0;

    bool isFresh(std::chrono::system_clock::time_point now, double maxAgeSeconds) const;

    // Compares the timestamp too, so two reports with equal counts taken at different moments are
    // unequal.
    friend bool operator==(const BrakkaLiveStatus&, const BrakkaLiveStatus&) = default;
};

void toJson(host::Json& out, const BrakkaLiveStatus& value);
void fromJson(const host::Json& in, BrakkaLiveStatus& value);

}  // namespace vyra

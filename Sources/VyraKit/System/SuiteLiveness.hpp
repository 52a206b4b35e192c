#pragma once
// The rule by which a suite application trusts what a sibling wrote: the record is recent (in either direction of
// time) and the process that wrote it still exists.

#include <chrono>
#include <cstdint>

namespace vyra {

// pid ≥ 1 and a signal-0 probe finds the process, also one of another user (EPERM).
bool isPIDAlive(std::int32_t pid);

// pid ≥ 1, the process exists and runs under this process's user.
bool isProcessOfThisUser(std::int32_t pid);

// |now − timestamp| ≤ maxAgeSeconds; a negative or not-a-number limit accepts nothing.
bool isWithinMaxAge(std::chrono::system_clock::time_point timestamp, std::chrono::system_clock::time_point now,
                    double maxAgeSeconds);

// |now − timestamp| ≤ maxAgeSeconds (a negative or not-a-number limit accepts nothing), and the sender is alive.
bool passesLivenessRule(std::chrono::system_clock::time_point timestamp, std::int32_t senderPID,
                        std::chrono::system_clock::time_point now, double maxAgeSeconds);

}  // namespace vyra

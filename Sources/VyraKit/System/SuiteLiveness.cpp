/*
 * Judges a record by its age and by the process behind it. The combined rule compares times first
 * and probes the process only when the age passes.
 */
#include "VyraKit/System/SuiteLiveness.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <string>

namespace vyra {

bool isPIDAlive(std::int32_t pid) {
    // To kill, 0 and negative numbers address process groups or many processes, so they must be
    // refused before the probe.
    if (pid < 1) return false;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool isProcessOfThisUser(std::int32_t pid) {
    if (pid < 1) return false;
    struct stat status {};
    const auto folder = "/proc/" + std::to_string(pid);
    return ::stat(folder.c_str(), &status) == 0 && status.st_uid == ::getuid();
}

bool isWithinMaxAge(std::chrono::system_clock::time_point timestamp, std::chrono::system_clock::time_point now,
                    double maxAgeSeconds) {
    const double age = std::chrono::duration<double>(now - timestamp).count();
    // With a limit of 5, records 4 seconds old or 4 seconds ahead pass, and 6 fails either way.
    return std::fabs(age) <= maxAgeSeconds;
}

bool passesLivenessRule(std::chrono::system_clock::time_point timestamp, std::int32_t senderPID,
                        std::chrono::system_clock::time_point now, double maxAgeSeconds) {
    return isWithinMaxAge(timestamp, now, maxAgeSeconds) && isPIDAlive(senderPID);
}

}  // namespace vyra

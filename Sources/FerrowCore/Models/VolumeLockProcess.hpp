#pragma once
// One process holding one file open on a volume, as the open-files lister reports it.

#include <cstdint>
#include <functional>
#include <string>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

struct VolumeLockProcess {
    std::int32_t pid = 0;
    std::string processName;
    std::string executablePath;  // empty when it could not be resolved
    std::string fileDescriptor;  // "cwd", "txt", "3r", …
    std::string lockedPath;
    std::string user;

    // "4711-3r-/Volumes/Data/a.txt"
    std::string id() const;
    // Processes that must never be stopped: the kernel and launch daemon, this program itself and
    // the session's window and login servers.
    bool isProtectedSystemProcess() const;
    // The indexing and preview daemons that commonly keep a volume busy.
    bool isSpotlightOrPreviewDaemon() const;

    bool operator==(const VolumeLockProcess&) const = default;
};

void toJson(host::Json& out, const VolumeLockProcess& value);
void fromJson(const host::Json& in, VolumeLockProcess& value);

}  // namespace ferrow

template <>
struct std::hash<ferrow::VolumeLockProcess> {
    std::size_t operator()(const ferrow::VolumeLockProcess& value) const noexcept;
};

/*
 * Describes a process that holds a path open: it gives the record an identifier and a hash,
 * carries it to and from JSON and sorts processes into groups by pid and name. Both group tests
 * lower-case the process name first, so the names they compare with must be written in lower case.
 */
#include "FerrowCore/Models/VolumeLockProcess.hpp"

#include <unistd.h>

#include <array>
#include <string_view>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {

// One process can hold several files, so the pid alone would not tell records apart; pid 412 with
// descriptor "7r" on "/Volumes/A" gives "412-7r-/Volumes/A".
std::string VolumeLockProcess::id() const { return std::to_string(pid) + "-" + fileDescriptor + "-" + lockedPath; }

bool VolumeLockProcess::isProtectedSystemProcess() const {
    // Covers pid 1, zero and negative values, and the running application itself, whatever the
    // process name says.
    if (pid < 2 || pid == ::getpid()) return true;
    static constexpr std::array<std::string_view, 4> protectedNames = {"kernel_task", "launchd", "windowserver",
                                                                       "loginwindow"};
    const auto name = host::lowercased(processName);
    for (const auto candidate : protectedNames) {
        if (name == candidate) return true;
    }
    return false;
}

bool VolumeLockProcess::isSpotlightOrPreviewDaemon() const {
    const auto name = host::lowercased(processName);
    // The prefix also takes in names such as "mds_stores", and "quicklook" may stand anywhere, but
    // the last two must match whole.
    return name.starts_with("mds") || name.find("quicklook") != std::string::npos || name == "finder" ||
           name == "fseventsd";
}

void toJson(host::Json& out, const VolumeLockProcess& v) {
    host::JsonObjectWriter{out}("pid", v.pid)("processName", v.processName)("executablePath", v.executablePath)(
        "fileDescriptor", v.fileDescriptor)("lockedPath", v.lockedPath)("user", v.user);
}

void fromJson(const host::Json& in, VolumeLockProcess& v) {
    host::JsonObjectReader{in}("pid", v.pid)("processName", v.processName)("executablePath", v.executablePath)(
        "fileDescriptor", v.fileDescriptor)("lockedPath", v.lockedPath)("user", v.user);
}

}  // namespace ferrow

std::size_t std::hash<ferrow::VolumeLockProcess>::operator()(const ferrow::VolumeLockProcess& v) const noexcept {
    std::size_t seed = std::hash<std::int32_t>{}(v.pid);
    for (const auto* text : {&v.processName, &v.executablePath, &v.fileDescriptor, &v.lockedPath, &v.user}) {
        // Mixing in the shifted seed makes the order of the fields count, so swapping two
        // different texts normally changes the result.
        seed ^= std::hash<std::string>{}(*text) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    }
    return seed;
}

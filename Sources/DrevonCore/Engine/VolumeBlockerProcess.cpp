/*
 * Converts a volume-holding process to and from JSON under the keys pid, processName and
 * openPaths, which both functions must spell alike for records to round-trip.
 */
#include "DrevonCore/Engine/VolumeBlockerProcess.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

void toJson(host::Json& out, const VolumeBlockerProcess& value) {
    host::JsonObjectWriter{out}("pid", value.pid)("processName", value.processName)("openPaths", value.openPaths);
}

void fromJson(const host::Json& in, VolumeBlockerProcess& value) {
    host::JsonObjectReader{in}("pid", value.pid)("processName", value.processName)("openPaths", value.openPaths);
}

}  // namespace drevon

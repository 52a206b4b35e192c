/*
 * Reads and writes a shortcut as a JSON object; both directions must use the same two keys for a
 * stored shortcut to load again.
 */
#include "VyraKit/System/VyraHotkeyDescriptor.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

void toJson(host::Json& out, const VyraHotkeyDescriptor& value) {
    host::JsonObjectWriter{out}("keyCode", value.keyCode)("carbonModifiers", value.carbonModifiers);
}

void fromJson(const host::Json& in, VyraHotkeyDescriptor& value) {
    host::JsonObjectReader{in}("keyCode", value.keyCode)("carbonModifiers", value.carbonModifiers);
}

}  // namespace vyra

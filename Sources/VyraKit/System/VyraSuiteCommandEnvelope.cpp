#include "VyraKit/System/VyraSuiteCommandEnvelope.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

void toJson(host::Json& out, const VyraSuiteCommandEnvelope& value) {
    host::JsonObjectWriter{out}("id", value.id)("timestamp", value.timestamp)("sourceApp", value.sourceApp)(
        "targetApp", value.targetApp)("kind", value.kind)("targetPID", value.targetPID)(
        "targetName", value.targetName)("payload", value.payload);
}

void fromJson(const host::Json& in, VyraSuiteCommandEnvelope& value) {
    host::JsonObjectReader{in}("id", value.id)("timestamp", value.timestamp)("sourceApp", value.sourceApp)(
        "targetApp", value.targetApp)("kind", value.kind)("targetPID", value.targetPID)(
        "targetName", value.targetName)("payload", value.payload);
}

}  // namespace vyra

/*
 * Encodes and decodes a command envelope through one shared list of keys, so the written and the
 * read form cannot drift apart.
 */
#include "VyraKit/System/VyraSuiteCommandEnvelope.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace vyra {

namespace {

// The value's type is deduced, so the same list serves a const envelope when writing and a mutable
// one when reading.
template <class Visitor>
void visit(Visitor&& field, auto& value) {
    field("id", value.id)("timestamp", value.timestamp)("sourceApp", value.sourceApp)("targetApp", value.targetApp)(
        "kind", value.kind)("targetPID", value.targetPID)("targetName", value.targetName)("payload", value.payload);
}

}  // namespace

void toJson(host::Json& out, const VyraSuiteCommandEnvelope& value) { visit(host::JsonObjectWriter{out}, value); }

void fromJson(const host::Json& in, VyraSuiteCommandEnvelope& value) { visit(host::JsonObjectReader{in}, value); }

}  // namespace vyra

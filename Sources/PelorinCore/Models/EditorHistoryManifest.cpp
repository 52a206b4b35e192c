/*
 * Converts the manifest and its entries to and from JSON. Each record has one member list that
 * both the writer and the reader run through, so a key cannot differ between saving and loading.
 */
#include "PelorinCore/Models/EditorHistoryManifest.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {
namespace {

// Record is deduced as const when writing and as mutable when reading.
template <class Coder, class Record>
void entryMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("timestamp", v.timestamp);
}

template <class Coder, class Record>
void manifestMembers(Coder&& coder, Record& v) {
    coder("resource", v.resource)("entries", v.entries);
}

}  // namespace

void toJson(host::Json& out, const EditorHistoryManifest::Entry& v) { entryMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, EditorHistoryManifest::Entry& v) { entryMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const EditorHistoryManifest& v) { manifestMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, EditorHistoryManifest& v) { manifestMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

/*
 * Builds a drive's note from raw text and converts it to and from JSON. Both directions go through
 * one member list, so a field added there is written and read under the same name.
 */
#include "DrevonCore/Services/DriveUserNote.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

namespace {

// Record is deduced as const when writing and as mutable when reading, which lets one list serve
// both.
template <class Coder, class Record>
void noteMembers(Coder&& coder, Record& v) {
    coder("driveKey", v.driveKey)("customLabel", v.customLabel)("physicalLocation", v.physicalLocation)(
        "notes", v.notes)("updatedAt", v.updatedAt);
}

}  // namespace

// Trims the three texts but takes the key as given; fromJson fills an existing note and does not
// pass through here.
DriveUserNote::DriveUserNote(std::string driveKey, std::string_view customLabel, std::string_view physicalLocation,
                             std::string_view notes, std::chrono::system_clock::time_point updatedAt)
    : driveKey(std::move(driveKey)),
      customLabel(host::trimmingWhitespaceAndNewlines(customLabel)),
      physicalLocation(host::trimmingWhitespaceAndNewlines(physicalLocation)),
      notes(host::trimmingWhitespaceAndNewlines(notes)),
      updatedAt(updatedAt) {}

void toJson(host::Json& out, const DriveUserNote& v) { noteMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveUserNote& v) { noteMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon

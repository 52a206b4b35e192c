#pragma once
// The user's own label for a drive, where it physically sits and free-form notes on it.

#include <chrono>
#include <string>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

struct DriveUserNote {
    std::string driveKey;  // the drive's stable drive key, as given
    std::string customLabel;
    std::string physicalLocation;
    std::string notes;
    std::chrono::system_clock::time_point updatedAt{};

    DriveUserNote() = default;
    // The three texts are kept without white space or line breaks at either end.
    DriveUserNote(std::string driveKey, std::string_view customLabel, std::string_view physicalLocation,
                  std::string_view notes, std::chrono::system_clock::time_point updatedAt);

    // A note without any text is not worth keeping, whatever its key and date.
    bool isEmpty() const { return customLabel.empty() && physicalLocation.empty() && notes.empty(); }

    bool operator==(const DriveUserNote&) const = default;
};

void toJson(host::Json& out, const DriveUserNote& value);
void fromJson(const host::Json& in, DriveUserNote& value);

}  // namespace drevon

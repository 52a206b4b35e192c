#pragma once
// Preferences of the disk-tools application, kept as one JSON document in the user defaults.

#include <cstdint>

#include "HostPlatform/JsonFwd.hpp"

namespace ferrow {

struct FerrowSettings {
    bool hideDockIcon = false;
    bool startInMenuBarOnly = false;
    bool autoEjectBeforeSleep = false;
    bool showInternalDisks = true;
    bool showDiskImages = true;
    bool warnOnNTFSReadOnly = true;
    std::int64_t defaultBenchmarkSizeMB = 256;

    FerrowSettings() = default;
    // The benchmark size is clamped to 32…4096; a decoded record keeps what it read.
    FerrowSettings(bool hideDockIcon, bool startInMenuBarOnly, bool autoEjectBeforeSleep, bool showInternalDisks,
                   bool showDiskImages, bool warnOnNTFSReadOnly, std::int64_t defaultBenchmarkSizeMB);

    // The stored settings; the defaults when nothing is stored or the stored document does not decode.
    static FerrowSettings load();
    // Stores the record as compact JSON data. A store that cannot be written is not reported.
    void save() const;

    bool operator==(const FerrowSettings&) const = default;
};

void toJson(host::Json& out, const FerrowSettings& value);
void fromJson(const host::Json& in, FerrowSettings& value);

}  // namespace ferrow

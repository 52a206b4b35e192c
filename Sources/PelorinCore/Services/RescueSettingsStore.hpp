#pragma once
// The rescue application's settings, in one file "settings.json". No copy is kept: every load reads
// the file again. Never throws.

#include <filesystem>
#include <optional>

#include "PelorinCore/Models/PelorinSettings.hpp"

namespace pelorin {

class RescueSettingsStore {
public:
    // The file sits directly in `baseDirectory`; without one, in "Brantovel/Pelorin" under the user's
    // Application Support folder. Nothing is read or created here.
    explicit RescueSettingsStore(const std::optional<std::filesystem::path>& baseDirectory = std::nullopt);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The stored settings; the defaults, whole, when the file is missing, unreadable or incomplete.
    PelorinSettings load() const;
    // Replaces the file atomically. A file that could not be read back as settings is moved aside
    // first, so a damaged file is kept rather than overwritten. False when nothing could be written.
    bool save(const PelorinSettings& settings) const;

private:
    std::filesystem::path fileURL_;
};

}  // namespace pelorin

#pragma once
// The user's monitoring settings, kept as one JSON record in the user defaults under
// "com.brantovel.drevon.settings.v1". A record that is missing or cannot be decoded (such as one written by an
// older version, without a newer key) reads as the default settings.

#include <optional>
#include <string>

#include "DrevonCore/Models/MonitorSettingsModels.hpp"
#include "HostPlatform/UserDefaults.hpp"

namespace drevon {

class SmartSettingsStore {
public:
    static constexpr const char* key = "com.brantovel.drevon.settings.v1";

    explicit SmartSettingsStore(host::UserDefaults defaults);

    // The stored values as they are, without the clamping of the settings' constructor.
    SmartMonitorSettings load() const;
    // Returns the error when the settings could not be stored.
    [[nodiscard]] std::optional<std::string> save(const SmartMonitorSettings& settings);

private:
    host::UserDefaults defaults_;
};

}  // namespace drevon

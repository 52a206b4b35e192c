/*
 * Converts the monitoring settings to JSON bytes and back for the user defaults, with a failed
 * save reported as text instead of an exception.
 */
#include "DrevonCore/Services/SmartSettingsStore.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace drevon {

SmartSettingsStore::SmartSettingsStore(host::UserDefaults defaults) : defaults_(std::move(defaults)) {}

SmartMonitorSettings SmartSettingsStore::load() const {
    const auto data = defaults_.data(key);
    if (!data) return {};
    try {
        // Only a decode error falls back to the defaults; another kind of exception would reach
        // the caller.
        return host::decodeJson<SmartMonitorSettings>(std::string(data->begin(), data->end()));
    } catch (const host::JsonDecodeError&) {
        return {};
    }
}

std::optional<std::string> SmartSettingsStore::save(const SmartMonitorSettings& settings) {
    try {
        // Encoding comes first, so settings that cannot be encoded leave the stored record
        // untouched.
        const auto text = host::encodeJson(settings, host::JsonStyle::compact);
        defaults_.setData(key, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace drevon

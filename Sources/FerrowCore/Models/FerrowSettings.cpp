/*
 * Keeps the preferences as one JSON document under a single user-defaults key. Loading reads the
 * stored bytes, decodes them through fromJson and falls back to a default record; saving encodes
 * through toJson and replaces the bytes. The two member lists must use the same key names, or a
 * value written under one name is not found under the other.
 */
#include "FerrowCore/Models/FerrowSettings.hpp"

#include <algorithm>
#include <system_error>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UserDefaults.hpp"

namespace ferrow {
namespace {

// Changing this key makes load() miss settings saved under the old one and return the defaults.
constexpr auto settingsKey = "com.brantovel.ferrow.settings.v1";

}  // namespace

// A size of 10 becomes 32 and 9000 becomes 4096; the other members are stored as given.
FerrowSettings::FerrowSettings(bool hideDockIcon, bool startInMenuBarOnly, bool autoEjectBeforeSleep,
                               bool showInternalDisks, bool showDiskImages, bool warnOnNTFSReadOnly,
                               std::int64_t defaultBenchmarkSizeMB)
    : hideDockIcon(hideDockIcon),
      startInMenuBarOnly(startInMenuBarOnly),
      autoEjectBeforeSleep(autoEjectBeforeSleep),
      showInternalDisks(showInternalDisks),
      showDiskImages(showDiskImages),
      warnOnNTFSReadOnly(warnOnNTFSReadOnly),
      defaultBenchmarkSizeMB(std::clamp<std::int64_t>(defaultBenchmarkSizeMB, 32, 4096)) {}

FerrowSettings FerrowSettings::load() {
    const auto stored = host::UserDefaults::standard().data(settingsKey);
    if (!stored) return {};
    // Only a decode error turns into defaults; any other exception reaches the caller.
    try {
        return host::decodeJson<FerrowSettings>(std::string(stored->begin(), stored->end()));
    } catch (const host::JsonDecodeError&) {
        return {};
    }
}

void FerrowSettings::save() const {
    const auto text = host::encodeJson(*this, host::JsonStyle::compact);
    // Encoding happens before this block, so only a failed write is swallowed, not a failure to
    // encode.
    try {
        host::UserDefaults::standard().setData(settingsKey, std::vector<std::uint8_t>(text.begin(), text.end()));
    } catch (const std::system_error&) {
        // The application keeps working with the settings in memory; the next save tries again.
    }
}

void toJson(host::Json& out, const FerrowSettings& value) {
    host::JsonObjectWriter{out}("hideDockIcon", value.hideDockIcon)("startInMenuBarOnly", value.startInMenuBarOnly)(
        "autoEjectBeforeSleep", value.autoEjectBeforeSleep)("showInternalDisks", value.showInternalDisks)(
        "showDiskImages", value.showDiskImages)("warnOnNTFSReadOnly", value.warnOnNTFSReadOnly)(
        "defaultBenchmarkSizeMB", value.defaultBenchmarkSizeMB);
}

void fromJson(const host::Json& in, FerrowSettings& value) {
    host::JsonObjectReader{in}("hideDockIcon", value.hideDockIcon)("startInMenuBarOnly", value.startInMenuBarOnly)(
        "autoEjectBeforeSleep", value.autoEjectBeforeSleep)("showInternalDisks", value.showInternalDisks)(
        "showDiskImages", value.showDiskImages)("warnOnNTFSReadOnly", value.warnOnNTFSReadOnly)(
        "defaultBenchmarkSizeMB", value.defaultBenchmarkSizeMB);
}

}  // namespace ferrow

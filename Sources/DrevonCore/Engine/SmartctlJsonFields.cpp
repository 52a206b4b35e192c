/*
 * Reads single fields out of a parsed JSON document without throwing on a missing key or an
 * unexpected type. The typed readers go through member, which yields a null pointer for both a
 * missing key and a parent that is no object, and then check the type before converting.
 */
#include "DrevonCore/Engine/SmartctlJsonFields.hpp"

#include <algorithm>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"

namespace drevon::smartctljson {

using host::Json;

// The pointer refers into the given object, so it must not outlive it.
const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Json& child(const Json& object, std::string_view key) {
    // One shared null value lets calls be chained: a missing parent is no object, so reading from
    // it gives absent again.
    static const Json nothing;
    const auto* value = member(object, key);
    return value ? *value : nothing;
}

std::optional<std::string> readText(const Json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> readBool(const Json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int64_t> readInteger(const Json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        // Larger unsigned values would turn negative in the cast, so they read as absent.
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    return value->get<std::int64_t>();
}

std::optional<std::uint64_t> readCounter(const Json& object, std::string_view key) {
    const auto* value = member(object, key);
    if (!value || !value->is_number()) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        const auto signedValue = value->get<std::int64_t>();
        if (signedValue < 0) return std::nullopt;
        return static_cast<std::uint64_t>(signedValue);
    }
    const auto number = value->get<double>();
    // The negated comparison also rejects NaN. The upper bound is 2^64, the first double too large
    // for the cast; 12.9 passes and becomes 12.
    if (!(number >= 0) || number >= 18446744073709551616.0) return std::nullopt;
    return static_cast<std::uint64_t>(number);
}

ferrow::PhysicalDiskInfo diskAsReported(const ferrow::PhysicalDiskInfo& disk, const Json& document, bool failed) {
    const auto modelName = readText(document, "model_name").value_or(disk.displayTitle());
    // Starting from a copy keeps the fields the document does not override.
    auto reported = disk;
    reported.mediaName = modelName;
    reported.deviceModel = modelName;
    reported.sizeBytes = std::max<std::int64_t>(disk.sizeBytes, 0);
    reported.smartStatusText = failed ? "Failing" : "Verified";
    return reported;
}

}  // namespace drevon::smartctljson

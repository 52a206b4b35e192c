/*
 * Reads single values out of a disk description and turns a missing key or an unsuitable type into
 * a neutral result instead of an error. Each reader looks the key up through `find` and then asks
 * the value for the types it accepts, in a fixed order.
 */
#include "PelorinCore/Engine/DiskDescriptionValues.hpp"

#include <cmath>
#include <limits>

#include "HostPlatform/UnicodeText.hpp"

namespace pelorin::descriptionvalues {
namespace {

// The pointer refers into `desc` and is valid only while that entry stays in place.
const host::PropValue* find(const host::DiskDescription& desc, std::string_view key) {
    const auto it = desc.find(std::string(key));
    return it == desc.end() ? nullptr : &it->second;
}

}  // namespace

std::string text(const host::DiskDescription& desc, std::string_view key) {
    const auto* value = find(desc, key);
    const auto* found = value ? value->text() : nullptr;
    return found ? *found : std::string();
}

std::string trimmedText(const host::DiskDescription& desc, std::string_view key) {
    return host::trimmingWhitespaceAndNewlines(text(desc, key));
}

std::optional<std::int64_t> int64Value(const host::DiskDescription& desc, std::string_view key) {
    const auto* value = find(desc, key);
    if (value == nullptr) return std::nullopt;
    if (const auto* integer = value->integer()) return *integer;
    if (const auto* real = value->real()) {
        if (std::isnan(*real)) return std::nullopt;
        // The cast below is undefined for a double outside the 64-bit range, so both ends are cut
        // off first. `-top` is exactly -2^63, the smallest value; what passes is truncated, so
        // -2.9 gives -2.
        constexpr double top = 9'223'372'036'854'775'807.0;  // rounds up to 2^63
        if (*real >= top) return std::numeric_limits<std::int64_t>::max();
        if (*real <= -top) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

bool boolValue(const host::DiskDescription& desc, std::string_view key) {
    const auto* value = find(desc, key);
    if (value == nullptr) return false;
    if (const auto* boolean = value->boolean()) return *boolean;
    if (const auto* integer = value->integer()) return *integer != 0;
    if (const auto* real = value->real()) return *real != 0;
    return false;
}

// Unlike `boolValue`, this keeps "not stated" apart from false and does not accept numbers.
std::optional<bool> flag(const host::DiskDescription& desc, std::string_view key) {
    const auto* value = find(desc, key);
    const auto* boolean = value ? value->boolean() : nullptr;
    return boolean ? std::optional<bool>(*boolean) : std::nullopt;
}

std::string volumePath(const host::DiskDescription& desc) { return text(desc, host::DiskDescriptionKey::volumePath); }

}  // namespace pelorin::descriptionvalues

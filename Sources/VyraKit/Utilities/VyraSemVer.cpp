/*
 * Parses, orders, bumps and checks three-part versions. Text goes through parsing, which splits it
 * at the dots and hands each piece to component; parse turns an absent result into an error.
 * validateTransition compares the target with what bumped would give, and only when they differ
 * works out which error fits.
 */
#include "VyraKit/Utilities/VyraSemVer.hpp"
#include "HostPlatform/UnicodeText.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"

namespace vyra {
namespace {

// A base-10 integer with an optional sign and leading zeros, that fits 64 bits and is not negative.
std::optional<std::int64_t> component(std::string_view piece) {
    // std::from_chars takes no plus sign, so one is removed here: "+5" gives 5 and "007" gives 7,
    // while "++5" is refused.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Checking the end refuses trailing text such as "3-beta", where the conversion stops at the
    // minus sign; numbers beyond 64 bits fail through the error code.
    if (error != std::errc{} || end != piece.data() + piece.size() || value < 0) return std::nullopt;
    return value;
}

// Stays at the largest value, since adding one there would be signed overflow.
std::int64_t incremented(std::int64_t value) {
    return value == std::numeric_limits<std::int64_t>::max() ? value : value + 1;
}

// True when `to` is at least two above `from`, without overflowing on extreme values.
bool jumpsTwoOrMore(std::int64_t from, std::int64_t to) {
    // The unsigned difference is exact even from the lowest to the highest 64-bit value, where
    // signed subtraction would overflow.
    return to > from && static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from) >= 2;
}

}  // namespace

VyraSemVer::VyraSemVer(std::int64_t major, std::int64_t minor, std::int64_t patch)
    : major{std::max<std::int64_t>(major, 0)}, minor{std::max<std::int64_t>(minor, 0)},
      patch{std::max<std::int64_t>(patch, 0)} {}

std::optional<VyraSemVer> VyraSemVer::parsing(std::string_view text) {
    const std::string trimmed = host::trimmingWhitespaceAndNewlines(text);
    // A view into trimmed, which therefore has to live as long as the loop runs.
    std::string_view rest = trimmed;
    if (!rest.empty() && (rest.front() == 'v' || rest.front() == 'V')) rest.remove_prefix(1);

    std::array<std::int64_t, 3> parts{};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        // For "1.4" the second piece finds no dot although a third is due, so the text is refused.
        // On the last piece dot is npos, and substr then takes all that is left.
        const std::size_t dot = rest.find('.');
        const bool last = index + 1 == parts.size();
        // Exactly three pieces: a dot after the last one means a fourth piece.
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto value = component(rest.substr(0, dot));
        if (!value) return std::nullopt;
        parts[index] = *value;
        if (!last) rest.remove_prefix(dot + 1);
    }
    return VyraSemVer(parts[0], parts[1], parts[2]);
}

VyraSemVer VyraSemVer::parse(std::string_view text) {
    auto version = parsing(text);
    if (!version) throw VyraSemVerError::invalidFormat(std::string(text));
    return *version;
}

// Raising a component resets the lower ones: 1.4.2 becomes 1.4.3, 1.5.0 or 2.0.0. A build bump
// changes nothing, as no build number is held here.
VyraSemVer VyraSemVer::bumped(VyraVersionBumpKind kind) const {
    switch (kind) {
        case VyraVersionBumpKind::build: return *this;
        case VyraVersionBumpKind::patch: return VyraSemVer(major, minor, incremented(patch));
        case VyraVersionBumpKind::minor: return VyraSemVer(major, incremented(minor), 0);
        case VyraVersionBumpKind::major: return VyraSemVer(incremented(major), 0, 0);
    }
    return *this;
}

void VyraSemVer::validateTransition(const VyraSemVer& from, const VyraSemVer& to, VyraVersionBumpKind kind) {
    if (to < from) throw VyraSemVerError::downgradeNotAllowed(from.description(), to.description());
    // A bump that could not grow the version (a component at its largest value) allows nothing.
    const bool grows = kind == VyraVersionBumpKind::build || from < to;
    // Without the growth test, a patch already at its maximum would bump to itself and an
    // unchanged version would pass as a patch bump.
    if (grows && to == from.bumped(kind)) return;
    // A lower component counts only while the higher ones are equal: 1.4.2 to 1.6.0 is a jump, but
    // 1.4.2 to 2.7.0 is not and falls through to the last error.
    if (jumpsTwoOrMore(from.major, to.major) || (to.major == from.major && jumpsTwoOrMore(from.minor, to.minor)) ||
        (to.major == from.major && to.minor == from.minor && jumpsTwoOrMore(from.patch, to.patch))) {
        throw VyraSemVerError::multiStepJumpBlocked(from.description(), to.description());
    }
    // Also reached when both versions are equal and the kind is not build.
    throw VyraSemVerError::unexpectedBumpKind(kind, from.description(), to.description());
}

std::string VyraSemVer::description() const { return fmt::format("{}.{}.{}", major, minor, patch); }

// The keys must match those in fromJson for a written version to read back.
void toJson(host::Json& out, const VyraSemVer& value) {
    host::JsonObjectWriter{out}("major", value.major)("minor", value.minor)("patch", value.patch);
}

void fromJson(const host::Json& in, VyraSemVer& value) {
    host::JsonObjectReader{in}("major", value.major)("minor", value.minor)("patch", value.patch);
}

}  // namespace vyra

std::size_t std::hash<vyra::VyraSemVer>::operator()(const vyra::VyraSemVer& v) const noexcept {
    const std::hash<std::int64_t> h;
    std::size_t seed = h(v.major);
    // Mixing in the shifted seed makes the order of the components matter. The hash covers the
    // same three fields as equality, so equal versions hash alike.
    for (const std::int64_t part : {v.minor, v.patch}) seed ^= h(part) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}

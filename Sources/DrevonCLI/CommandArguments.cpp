/*
 * Searches the stored argument list anew on each call, and turns what a user typed for a disk into
 * an identifier. The number readers build on value() and withoutPlus() and fall back unless the
 * whole text parses, so a caller cannot tell a malformed number from a missing one. Disk names go
 * through typedDiskName() first; the one-argument normalizedDiskIdentifier() then asks for the
 * alias table only when the name is not an identifier already.
 */
#include "DrevonCLI/CommandArguments.hpp"

#include <algorithm>
#include <iterator>
#include <charconv>
#include <cmath>

#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon::cli {
namespace {

// `part` must not be empty: an empty one is found everywhere and erases nothing, so the loop would
// not end.
void removeEvery(std::string& text, std::string_view part) {
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
}

// The text after an optional leading "+", which from_chars does not take; a "+" must not precede a
// second sign.
std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.starts_with('+')) return text;
    text.remove_prefix(1);
    // Without this test "+-5" would lose its plus and be read as -5.
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    return text;
}

}  // namespace

bool CommandArguments::hasFlag(std::string_view flag) const {
    return std::find(arguments_.begin(), arguments_.end(), flag) != arguments_.end();
}

std::optional<std::string> CommandArguments::value(std::string_view option) const {
    const auto found = std::find(arguments_.begin(), arguments_.end(), option);
    if (found == arguments_.end() || std::next(found) == arguments_.end()) return std::nullopt;
    return *std::next(found);
}

std::int64_t CommandArguments::integer(std::string_view option, std::int64_t fallback) const {
    const auto text = value(option);
    const auto digits = text ? withoutPlus(*text) : std::nullopt;
    if (!digits) return fallback;
    // One minus sign is set aside so that the rest must be digits: "-8" passes, while "-", "--8"
    // and "8k" give the fallback.
    const auto unsignedPart = digits->starts_with('-') ? digits->substr(1) : *digits;
    if (unsignedPart.empty() || !std::all_of(unsignedPart.begin(), unsignedPart.end(),
                                             [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    std::int64_t result = 0;
    const auto [end, error] = std::from_chars(digits->data(), digits->data() + digits->size(), result);
    // A number beyond 64 bits, such as 9223372036854775808, is an error here and gives the
    // fallback, not the nearest limit.
    if (error != std::errc() || end != digits->data() + digits->size()) return fallback;
    return result;
}

double CommandArguments::decimal(std::string_view option, double fallback) const {
    const auto text = value(option);
    const auto number = text ? withoutPlus(*text) : std::nullopt;
    if (!number || number->empty()) return fallback;
    double result = 0;
    const auto [end, error] = std::from_chars(number->data(), number->data() + number->size(), result);
    // from_chars also takes "inf" and "nan", which the finite test turns away; "1e3" is read as
    // 1000, and "2.5x" fails because parsing stops before the "x".
    if (error != std::errc() || end != number->data() + number->size() || !std::isfinite(result)) return fallback;
    return result;
}

std::optional<std::string> CommandArguments::target() const {
    const auto found =
        std::find_if(arguments_.begin(), arguments_.end(), [](const std::string& a) { return !a.starts_with('-'); });
    // An empty argument ends the search: the words after it are not tried.
    if (found == arguments_.end() || found->empty()) return std::nullopt;
    return *found;
}

std::vector<std::string> CommandArguments::words() const {
    std::vector<std::string> words;
    std::copy_if(arguments_.begin(), arguments_.end(), std::back_inserter(words),
                 [](const std::string& a) { return !a.starts_with('-'); });
    return words;
}

std::optional<std::string> CommandArguments::first() const {
    if (arguments_.empty() || arguments_.front().empty()) return std::nullopt;
    return arguments_.front();
}

std::string normalizedDiskIdentifier(std::string_view text) {
    // An identifier stands as typed: only a device name needs the machine's aliases (and their history).
    if (const auto typed = typedDiskName(text); host::matchesDiskIdentifierPattern(typed)) return typed;
    return normalizedDiskIdentifier(text, host::makeDiskAliases()->table());
}

std::string typedDiskName(std::string_view text) {
    std::string name = host::trimmingWhitespaceAndNewlines(text);
    // The longer prefix goes first: "/dev/rdisk4" becomes "disk4", whereas removing "/dev/" first
    // would leave "rdisk4".
    removeEvery(name, "/dev/r");
    removeEvery(name, "/dev/");
    return name;
}

std::string normalizedDiskIdentifier(std::string_view text, const host::DiskAliasTable& aliases) {
    return aliases.canonicalIdentifier(typedDiskName(text));
}

}  // namespace drevon::cli

/*
 * Free-form names become suite identities in two steps: lookupKey reduces the name to a key, and
 * resolve tries that key against the aliases and then the raw values. Identities and table
 * positions are converted into each other by plain casts, so kRawValues must keep exactly the
 * order of the enum. running sends several sources through the same lookup and stops at the first
 * that succeeds.
 */
#include "VyraKit/Design/VyraAppIdentity.hpp"

#include <algorithm>
#include <utility>

#include "HostPlatform/HostFacts.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace vyra {
namespace {

// Raw values in declaration order.
constexpr std::array<std::string_view, vyraAppIdentityCount> kRawValues = {
    "aldera", "brisko", "calvent", "dornel", "eskary", "fennow", "galvor", "hestra",
    "ilvane", "jastel", "kolmar", "lindra", "mervak", "nostel", "ombrin", "parvel",
    "prellin", "dunmar", "quessa", "rendal", "saltor", "telvar", "ulmera", "varnis",
    "wendra", "yestel", "zorvan", "arvosa", "belmin", "corvale", "dalvine", "elvarro",
    "falmic", "glendra", "hollan", "istrel", "orlenz", "tavlen", "jumvra", "kavrin",
    "lomvel", "mivrel", "nurvel", "ostrel", "kestrin", "sorvel", "brakka", "pavrin",
    "quilden", "rovask", "selvyn", "tormel", "uvrasta", "velmor", "wistrel", "yarrel",
    "zevrin", "arkensa", "bolvane", "crestor", "dravel", "erlisk", "fovrel", "grimvel",
    "halvend", "irvost", "ferrow", "kalvaro", "lestrin", "movral", "nerask", "pelorin",
    "drevon", "ovrinth", "quarvel",
};

// Other names of four products, in key form, checked in this order.
constexpr std::pair<std::string_view, VyraAppIdentity> kAliases[] = {
    {"velmira", vyraAppIdentityVelmira},
    {"calventstudio", VyraAppIdentity::calvent},
    {"calventpro", VyraAppIdentity::calvent},
    {"briskoclassic", VyraAppIdentity::brisko},
    {"jastelnotes", VyraAppIdentity::jastel},
};

// "com.example.Calvent-Studio." gives "calventstudio": the empty piece after the last dot is
// ignored, then case and the hyphen go. resolve finds that key among the aliases and returns
// calvent.
std::string lookupKey(std::string_view name) {
    std::string_view lastPiece;
    for (std::size_t start = 0; start <= name.size();) {
        // A search that finds no further dot yields npos, which min turns into the end of the
        // name, so the last piece is closed like the others and the next start lies past the end.
        const auto dot = std::min(name.find('.', start), name.size());
        if (dot > start) lastPiece = name.substr(start, dot - start);
        start = dot + 1;
    }
    // A name without any piece, such as "..", is reduced as a whole instead.
    return host::keepingAlphanumerics(host::lowercased(lastPiece.empty() ? name : lastPiece));
}

}  // namespace

std::string_view rawValue(VyraAppIdentity app) { return kRawValues[position(app)]; }

std::optional<VyraAppIdentity> fromRawValue(host::Tag<VyraAppIdentity>, std::string_view raw) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        // The index of the match is the identity itself, the reverse of the cast in position.
        if (kRawValues[i] == raw) return static_cast<VyraAppIdentity>(i);
    }
    return std::nullopt;
}

const std::array<VyraAppIdentity, vyraAppIdentityCount>& allCases(host::Tag<VyraAppIdentity>) {
    // Filled at compile time by casting each index, which holds as long as the enumerators keep
    // their default values from 0 without gaps.
    static constexpr auto cases = [] {
        std::array<VyraAppIdentity, vyraAppIdentityCount> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<VyraAppIdentity>(i);
        return out;
    }();
    return cases;
}

namespace VyraAppIdentityResolution {

std::optional<VyraAppIdentity> resolve(std::string_view name) {
    const auto key = lookupKey(name);
    for (const auto& [alias, app] : kAliases) {
        // The whole key must match: "calventpro" is an alias, a longer key that merely starts with
        // it is not.
        if (alias == key) return app;
    }
    return fromRawValue(host::Tag<VyraAppIdentity>{}, key);
}

std::optional<VyraAppIdentity> running(const std::optional<host::Bundle>& bundle, std::string_view processName) {
    if (bundle) {
        for (const auto& name : {bundle->bundleIdentifier(), bundle->infoString("CFBundleDisplayName"),
                                 bundle->infoString("CFBundleName")}) {
            if (!name) continue;
            // A source that is present but denotes no suite application does not end the search,
            // so an unknown bundle identifier still leaves the display name, the bundle name and
            // the process name to try.
            if (const auto app = resolve(*name)) return app;
        }
    }
    return resolve(processName);
}

std::optional<VyraAppIdentity> current() { return running(host::Bundle::main(), host::processName()); }

}  // namespace VyraAppIdentityResolution

}  // namespace vyra

#pragma once
// Every application of the maker's suite, the drive-health application (`drevon`) among them: which suite
// application a name or bundle identifier denotes, and which one is running.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/JsonFwd.hpp"

namespace vyra {

// Declaration order is fixed: the emblem groups and stored values rely on the positions.
enum class VyraAppIdentity {
    aldera, brisko, calvent, dornel, eskary, fennow, galvor, hestra,
    ilvane, jastel, kolmar, lindra, mervak, nostel, ombrin, parvel,
    prellin, dunmar, quessa, rendal, saltor, telvar, ulmera, varnis,
    wendra, yestel, zorvan, arvosa, belmin, corvale, dalvine, elvarro,
    falmic, glendra, hollan, istrel, orlenz, tavlen, jumvra, kavrin,
    lomvel, mivrel, nurvel, ostrel, kestrin, sorvel, brakka, pavrin,
    quilden, rovask, selvyn, tormel, uvrasta, velmor, wistrel, yarrel,
    zevrin, arkensa, bolvane, crestor, dravel, erlisk, fovrel, grimvel,
    halvend, irvost, ferrow, kalvaro, lestrin, movral, nerask, pelorin,
    drevon, ovrinth, quarvel
};

inline constexpr std::size_t vyraAppIdentityCount = 75;

// A second product name of `selvyn`, not a case of its own.
inline constexpr VyraAppIdentity vyraAppIdentityVelmira = VyraAppIdentity::selvyn;

// The case name in lower case, which is also the identity's `id`.
std::string_view rawValue(VyraAppIdentity app);
// Exact and case-sensitive: "Drevon" names no case.
std::optional<VyraAppIdentity> fromRawValue(host::Tag<VyraAppIdentity>, std::string_view raw);
const std::array<VyraAppIdentity, vyraAppIdentityCount>& allCases(host::Tag<VyraAppIdentity>);
inline std::string_view id(VyraAppIdentity app) { return rawValue(app); }
// The position in declaration order, from 0.
inline std::size_t position(VyraAppIdentity app) { return static_cast<std::size_t>(app); }

namespace VyraAppIdentityResolution {

// The case that an application name, bundle identifier or process name denotes: its last non-empty "."-piece,
// lower-cased and reduced to letters, marks and numbers, looked up among the alias keys and then the raw values.
// Never fails; a name that denotes no suite application gives nothing.
std::optional<VyraAppIdentity> resolve(std::string_view name);

// The running application as a bundle and process name show it: the bundle identifier, its display name, its
// name, then the process name, first one that resolves.
std::optional<VyraAppIdentity> running(const std::optional<host::Bundle>& bundle, std::string_view processName);

// The running application of this process.
std::optional<VyraAppIdentity> current();

}  // namespace VyraAppIdentityResolution

}  // namespace vyra

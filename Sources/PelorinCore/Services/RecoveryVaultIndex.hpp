#pragma once
// The vault's whole state and its index file "vault-index.json". The index is outside input: it
// may have been edited, so names read from it are accepted only in the shape the vault writes them.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Models/RecoveryVaultConfig.hpp"
#include "PelorinCore/Models/RecoveryVaultEntry.hpp"

namespace pelorin {

struct PersistedVaultState {
    RecoveryVaultConfig config;
    std::vector<RecoveryVaultEntry> entries;  // in stored order

    bool operator==(const PersistedVaultState&) const = default;
};

void toJson(host::Json& out, const PersistedVaultState& value);
void fromJson(const host::Json& in, PersistedVaultState& value);

// The copy's name: the UUID's upper-case text, then "." and the extension when there is one.
std::string vaultBlobName(const host::Uuid& id, std::string_view fileExtension);

// Whether an entry's names are those the vault itself would have written: a blob name made from
// its id and extension, a file name that is one path component, and standardised absolute paths
// whose original ends in that file name.
bool hasSafeNames(const RecoveryVaultEntry& entry);

// The stored state, without the entries whose names are unsafe; absent when there is no index. An
// index that is there but cannot be read or decoded is moved aside and reads as absent.
std::optional<PersistedVaultState> loadVaultIndex(const std::filesystem::path& indexFile);

// Creates the vault folder and replaces the index atomically; failures are dropped.
void saveVaultIndex(const std::filesystem::path& indexFile, const PersistedVaultState& state);

}  // namespace pelorin

/*
 * Reads and writes the vault settings as JSON through one list of members, so both directions
 * share their keys.
 */
#include "PelorinCore/Models/RecoveryVaultConfig.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {
namespace {

// A setting missing from this list would still count in equality but would be lost on a round
// trip.
template <class Coder, class Record>
void configMembers(Coder&& coder, Record& v) {
    coder("protectedFolders", v.protectedFolders)("maxVaultBytes", v.maxVaultBytes)(
        "maxSingleFileBytes", v.maxSingleFileBytes)("maxRevisionsPerFile", v.maxRevisionsPerFile)("autoWatchEnabled",
                                                                                                  v.autoWatchEnabled);
}

}  // namespace

void toJson(host::Json& out, const RecoveryVaultConfig& v) { configMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, RecoveryVaultConfig& v) { configMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

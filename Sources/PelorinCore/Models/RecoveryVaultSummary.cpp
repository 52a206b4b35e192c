/*
 * Maps the vault totals to and from JSON through one list of seven counters, which are carried as
 * given and not checked against each other.
 */
#include "PelorinCore/Models/RecoveryVaultSummary.hpp"

#include "HostPlatform/JsonCodec.hpp"

namespace pelorin {
namespace {

// Record is const for the writer and mutable for the reader, so one chain of calls can serve both.
template <class Coder, class Record>
void summaryMembers(Coder&& coder, Record& v) {
    coder("protectedFoldersCount", v.protectedFoldersCount)("totalEntries", v.totalEntries)(
        "deletedEntriesCount", v.deletedEntriesCount)("liveProtectedCount", v.liveProtectedCount)(
        "totalLogicalBytes", v.totalLogicalBytes)("deletedRetainedBytes", v.deletedRetainedBytes)("apfsClonedCount",
                                                                                                  v.apfsClonedCount);
}

}  // namespace

void toJson(host::Json& out, const RecoveryVaultSummary& v) { summaryMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, RecoveryVaultSummary& v) { summaryMembers(host::JsonObjectReader{in}, v); }

}  // namespace pelorin

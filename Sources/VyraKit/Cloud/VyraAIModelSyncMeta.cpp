/*
 * Translates the catalogue's sync record to and from JSON through one shared list of keys, and its
 * origin through one table of names, so what is written can be read back under the same spelling.
 */
#include "VyraKit/Cloud/VyraAIModelSyncMeta.hpp"

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"

namespace vyra {
namespace {

// These spellings end up in the stored record; changing one would orphan records written earlier.
constexpr auto kOrigins = host::makeRawTable<VyraAICatalogOrigin, std::string_view>({
    {VyraAICatalogOrigin::remote, "remote"},
    {VyraAICatalogOrigin::localCache, "localCache"},
    {VyraAICatalogOrigin::bundled, "bundled"},
});

// Serves both directions, with Record const when writing.
template <class Coder, class Record>
void metaMembers(Coder&& coder, Record& v) {
    coder("etag", v.etag)("lastSyncedAt", v.lastSyncedAt)("lastCheckedAt", v.lastCheckedAt)("sourceUrl", v.sourceUrl)(
        "catalogVersion", v.catalogVersion)("origin", v.origin);
}

}  // namespace

std::string_view rawValue(VyraAICatalogOrigin origin) { return kOrigins.raw(origin); }

std::optional<VyraAICatalogOrigin> fromRawValue(host::Tag<VyraAICatalogOrigin>, std::string_view raw) {
    return kOrigins.find(raw);
}

void toJson(host::Json& out, const VyraAIModelSyncMeta& v) { metaMembers(host::JsonObjectWriter{out}, v); }

void fromJson(const host::Json& in, VyraAIModelSyncMeta& v) { metaMembers(host::JsonObjectReader{in}, v); }

}  // namespace vyra

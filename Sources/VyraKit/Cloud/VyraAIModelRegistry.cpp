/*
 * Supplies the AI model catalogue from memory, the disk cache, the app bundle or an empty built-in
 * document, in that order, and renews it over HTTP. loadCurrent fills the in-memory pair of
 * document and sync record on first use; syncIfNeeded starts from that pair and replaces it after
 * a good download. The mutex guards the pair and the cache writes but is not held during the
 * request, so readers never wait for the network. Failures of the request or of decoding its reply
 * leave the current values in place.
 */
#include "VyraKit/Cloud/VyraAIModelRegistry.hpp"

#include <algorithm>
#include <chrono>
#include <exception>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Paths.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

namespace vyra {
namespace {

// A floor under the catalogue's own ttlSeconds, so a tiny, zero or negative value cannot cause a
// request on every call.
constexpr std::int64_t minimumCheckIntervalSeconds = 300;
constexpr double catalogTimeoutSeconds = 8;
constexpr std::size_t catalogLimitBytes = 8 * 1024 * 1024;
constexpr std::int64_t fallbackTTLSeconds = 21600;
constexpr const char* resourceFileName = "ai-models-default.json";

template <class Record>
std::optional<Record> decodedFile(const std::filesystem::path& path) {
    try {
        if (const auto bytes = host::readOwnFileIfExists(path)) return host::decodeJson<Record>(*bytes);
    } catch (const std::exception&) {
        // Unreadable or undecodable: as if there were no file.
    }
    return std::nullopt;
}

// The last resort: a valid document with no providers or models, stamped with the current time.
VyraAIModelCatalogDocument emptyFallbackDocument() {
    return {1,  "fallback", host::iso8601::format(std::chrono::system_clock::now()), fallbackTTLSeconds,
            std::string(VyraAIModelRegistry::defaultCatalogURL), {}, {}};
}

// With no check time and no ETag, the next sync is not skipped and asks for the full document.
VyraAIModelSyncMeta recordWithoutSync(const VyraAIModelCatalogDocument& document, std::string sourceUrl,
                                      VyraAICatalogOrigin origin) {
    return {std::nullopt, std::nullopt, std::nullopt, std::move(sourceUrl), document.catalogVersion, origin};
}

// Whether the last check is recent enough to skip this one; a check time in the future counts as recent.
bool checkedRecently(const VyraAIModelRegistry::Current& current, host::Clock::WallTime now) {
    if (!current.meta.lastCheckedAt) return false;
    const auto checked = host::iso8601::parse(*current.meta.lastCheckedAt);
    if (!checked) return false;
    const auto interval = std::chrono::seconds(std::max(current.document.ttlSeconds, minimumCheckIntervalSeconds));
    return now - *checked < interval;
}

}  // namespace

// The session is shared, but the clock is kept without ownership and must outlive the registry.
VyraAIModelRegistry::VyraAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory,
                                         std::optional<std::string> remoteURLOverride,
                                         std::shared_ptr<VyraHttpSession> session, host::Clock& clock)
    : cacheDirectory_(cacheDirectory ? std::move(*cacheDirectory)
                                     : host::paths::applicationSupport() / "Brantovel" / "AI"),
      remoteURLOverride_(std::move(remoteURLOverride)),
      session_(std::move(session)),
      clock_(clock) {}

// The static is initialised once even when several threads make the first call.
const std::shared_ptr<VyraAIModelRegistry>& VyraAIModelRegistry::shared() {
    static const auto registry =
        std::make_shared<VyraAIModelRegistry>(std::nullopt, std::nullopt, sharedHttpSession());
    return registry;
}

std::string VyraAIModelRegistry::resolvedCatalogURL(const std::optional<std::string>& override) {
    return configuredServiceAddress(override, catalogURLEnvironmentVariable, catalogURLDefaultsKey)
        .value_or(std::string(defaultCatalogURL));
}

VyraAIModelCatalogDocument VyraAIModelRegistry::loadBundledFallback() {
    const auto& bundle = host::Bundle::main();
    return loadBundledFallback(bundle ? std::optional(bundle->resourcesFolder()) : std::nullopt);
}

// A missing folder, a missing file and a file that does not decode all end in the empty document,
// so callers always get one.
VyraAIModelCatalogDocument VyraAIModelRegistry::loadBundledFallback(
    const std::optional<std::filesystem::path>& resourcesFolder) {
    if (resourcesFolder) {
        if (auto document = decodedFile<VyraAIModelCatalogDocument>(*resourcesFolder / resourceFileName)) {
            return std::move(*document);
        }
    }
    return emptyFallbackDocument();
}

VyraAIModelRegistry::Current VyraAIModelRegistry::loadCurrent() {
    const std::lock_guard lock(mutex_);
    return loadCurrentLocked();
}

// The caller must hold mutex_, as this reads and fills the in-memory pair.
VyraAIModelRegistry::Current VyraAIModelRegistry::loadCurrentLocked() {
    if (inMemoryDocument_ && inMemoryMeta_) return {*inMemoryDocument_, *inMemoryMeta_};
    auto meta = decodedFile<VyraAIModelSyncMeta>(metaFileURL());
    auto document = decodedFile<VyraAIModelCatalogDocument>(modelsFileURL());
    const auto address = resolvedCatalogURL(remoteURLOverride_);
    // A cached document without models is treated as missing, and its record is dropped too.
    // Keeping that record's ETag could let a 304 reply confirm a document that is not the one in
    // use.
    if (document && !document->models.empty()) {
        if (!meta) meta = recordWithoutSync(*document, address, VyraAICatalogOrigin::localCache);
    } else {
        document = loadBundledFallback();
        meta = recordWithoutSync(*document, address, VyraAICatalogOrigin::bundled);
    }
    // The fallback is remembered as well, so the files are not read again on later calls.
    inMemoryDocument_ = std::move(document);
    inMemoryMeta_ = std::move(meta);
    return {*inMemoryDocument_, *inMemoryMeta_};
}

// Returns what is current afterwards; the last value is true only when a new document was taken
// over. With `force`, the recent-check test is skipped.
VyraAIModelRegistry::SyncOutcome VyraAIModelRegistry::syncIfNeeded(bool force) {
    const auto current = loadCurrent();
    const auto unchanged = SyncOutcome{current.document, current.meta, false};
    const auto address = resolvedCatalogURL(remoteURLOverride_);
    if (!force && checkedRecently(current, clock_.wallNow())) return unchanged;
    if (!parsesAsURL(address)) return unchanged;

    VyraHttpRequest request{"GET",
                            address,
                            {{"Accept", "application/json"}, {"User-Agent", "VyraKit-AICatalog/1.0"}},
                            {},
                            catalogTimeoutSeconds,
                            catalogLimitBytes};
    // A forced sync leaves the ETag out, so the server sends the whole document instead of a 304.
    if (!force && current.meta.etag && !current.meta.etag->empty()) {
        request.headers.emplace_back("If-None-Match", *current.meta.etag);
    }
    // Taken before sending, so the time the request takes counts towards the next interval.
    const auto checkTime = host::iso8601::format(clock_.wallNow());
    VyraHttpResponse response;
    try {
        response = session_->send(request);
    } catch (const std::exception&) {
        // The check time stays as it was, so the next call tries again instead of waiting out the
        // interval.
        return unchanged;
    }

    // The document is confirmed as current: the check time and address move on, while the time of
    // the last download stays.
    if (response.status == 304) {
        auto meta = current.meta;
        meta.lastCheckedAt = checkTime;
        meta.sourceUrl = address;
        const std::lock_guard lock(mutex_);
        persistMeta(meta);
        inMemoryMeta_ = meta;
        return {current.document, meta, false};
    }
    if (response.status < 200 || response.status > 299) return unchanged;

    VyraAIModelCatalogDocument document;
    try {
        document = host::decodeJson<VyraAIModelCatalogDocument>(response.body);
    } catch (const std::exception&) {
        return unchanged;
    }
    // An empty catalogue must not replace a good one; written to disk, it would also be refused by
    // the next load.
    if (document.models.empty()) return unchanged;

    const VyraAIModelSyncMeta meta{response.header("ETag") ? response.header("ETag") : current.meta.etag,
                                   checkTime,
                                   checkTime,
                                   address,
                                   document.catalogVersion,
                                   VyraAICatalogOrigin::remote};
    // Locked only now that the reply has been decoded and accepted, so the files and the in-memory
    // pair change together for other callers.
    const std::lock_guard lock(mutex_);
    // A record that speaks for a document the cache does not hold would have the next check skip that document.
    if (persistAtomic(response.body, modelsFileURL())) persistMeta(meta);
    // Memory is updated even if the disk write failed, so this run uses the new document and only
    // a later start falls back to the older files.
    inMemoryDocument_ = document;
    inMemoryMeta_ = meta;
    return {std::move(document), meta, true};
}

// Call with mutex_ held. A record that cannot be encoded or written is given up silently; the copy
// in memory still serves this run.
void VyraAIModelRegistry::persistMeta(const VyraAIModelSyncMeta& meta) {
    std::string bytes;
    try {
        bytes = host::encodeJson(meta, host::JsonStyle::pretty);
    } catch (const std::exception&) {
        return;
    }
    persistAtomic(bytes, metaFileURL());
}

// Reports failure as false instead of throwing, so the caller can hold back the record when the
// document was not stored.
bool VyraAIModelRegistry::persistAtomic(std::string_view data, const std::filesystem::path& to) {
    try {
        host::writeFileAtomically(to, data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vyra

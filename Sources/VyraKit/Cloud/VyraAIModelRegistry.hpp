#pragma once
// Keeps the AI model catalogue current for the process: the last good copy and its sync record in a per-user
// cache folder, refreshed with a conditional GET no more often than the catalogue's time-to-live allows, with the
// kit's built-in copy (or an empty document) as the last fallback. Nothing here reports a failure: the last good
// values stay, and a sync says only whether it brought something new.
//
// Operations run one at a time on the registry, and callers on any thread wait for them; while a request is in
// flight the registry is free, so two overlapping syncs may both ask and both write (the later one stays).

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "VyraKit/Cloud/VyraAIModelCatalogSnapshot.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"

namespace vyra {

class VyraAIModelRegistry {
public:
    static constexpr std::string_view defaultCatalogURL = "https://brantovel.com/api/v1/ai/models.json";
    static constexpr std::string_view catalogURLDefaultsKey = "com.brantovel.aiModelsURL";
    static constexpr const char* catalogURLEnvironmentVariable = "BRANTOVEL_AI_MODELS_URL";

    struct Current {
        VyraAIModelCatalogDocument document;
        VyraAIModelSyncMeta meta;
    };
    struct SyncOutcome {
        VyraAIModelCatalogDocument document;
        VyraAIModelSyncMeta meta;
        bool updated = false;
    };

    // Without a cache folder: "Brantovel/AI" in the user's application support folder. The clock gives the check
    // times and measures the time-to-live against them.
    VyraAIModelRegistry(std::optional<std::filesystem::path> cacheDirectory,
                        std::optional<std::string> remoteURLOverride, std::shared_ptr<VyraHttpSession> session,
                        host::Clock& clock = host::SystemClock::shared());

    // The process-wide registry: default cache folder, no override, the shared HTTP session.
    static const std::shared_ptr<VyraAIModelRegistry>& shared();

    // The first non-blank of the override, the environment variable and the user default, trimmed; else the
    // built-in address. Not checked for URL form.
    static std::string resolvedCatalogURL(const std::optional<std::string>& override);

    // The kit's built-in catalogue ("ai-models-default.json" among the bundle's resources, or in the folder given);
    // the empty fallback document when it is missing or undecodable.
    static VyraAIModelCatalogDocument loadBundledFallback();
    static VyraAIModelCatalogDocument loadBundledFallback(const std::optional<std::filesystem::path>& resourcesFolder);

    const std::filesystem::path& cacheDirectory() const { return cacheDirectory_; }
    std::filesystem::path modelsFileURL() const { return cacheDirectory_ / "models.json"; }
    std::filesystem::path metaFileURL() const { return cacheDirectory_ / "sync-meta.json"; }

    // The document and record in memory; the first call reads them from the cache folder (or the fallbacks).
    Current loadCurrent();
    // Asks the catalogue service unless the last check is younger than the larger of the time-to-live and 300 s
    // (or `force`), and keeps what it answers when that is usable.
    SyncOutcome syncIfNeeded(bool force);
    // The models the local Ollama and LM Studio servers report, matched with the catalogue. Never fails.
    std::vector<VyraAIDiscoveredLocalModel> discoverLocalModels(std::string_view ollamaBaseURL,
                                                                std::string_view lmStudioBaseURL);

private:
    Current loadCurrentLocked();
    void persistMeta(const VyraAIModelSyncMeta& meta);
    // Replaces the file through a temporary file beside it; false when it could not, the old content then stays.
    bool persistAtomic(std::string_view data, const std::filesystem::path& to);

    std::filesystem::path cacheDirectory_;
    std::optional<std::string> remoteURLOverride_;
    std::shared_ptr<VyraHttpSession> session_;
    host::Clock& clock_;
    std::mutex mutex_;
    std::optional<VyraAIModelCatalogDocument> inMemoryDocument_;
    std::optional<VyraAIModelSyncMeta> inMemoryMeta_;
};

}  // namespace vyra

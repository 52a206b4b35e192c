/*
 * Keeps the catalogue values the interface shows and renews them without blocking the main thread
 * on the registry. A refresh starts a worker that loads, syncs and optionally probes the local
 * servers, posting each result back as a change to run on the main thread. The members are touched
 * only there, so they need no lock. Posted changes reach the store through a weak pointer, which
 * lets them outlive it.
 */
#include "VyraKit/Cloud/VyraAIModelCatalogStore.hpp"

namespace vyra {
namespace {

constexpr std::string_view ollamaBaseURL = "http://127.0.0.1:11434";
constexpr std::string_view lmStudioBaseURL = "http://127.0.0.1:1234/v1";

}  // namespace

// The first document comes straight from the bundled fallback, not from the registry's cache, so
// cached values appear only after the first refresh. Until then the record carries no catalogue
// version.
VyraAIModelCatalogStore::VyraAIModelCatalogStore(std::shared_ptr<VyraAIModelRegistry> registry,
                                                 std::shared_ptr<VyraMainThreadDispatcher> mainThread)
    : registry_(std::move(registry)),
      mainThread_(std::move(mainThread)),
      document_(VyraAIModelRegistry::loadBundledFallback()),
      meta_{std::nullopt, std::nullopt, std::nullopt, std::string(VyraAIModelRegistry::defaultCatalogURL),
            std::nullopt, VyraAICatalogOrigin::bundled},
      alive_(std::make_shared<VyraAIModelCatalogStore*>(this)) {}

// The pointer goes first, so changes still queued, or posted while the join waits, find no store.
// The join is required: destroying a joinable std::thread ends the program.
VyraAIModelCatalogStore::~VyraAIModelCatalogStore() {
    alive_.reset();
    if (worker_.joinable()) worker_.join();
}

void VyraAIModelCatalogStore::observe(Observer observer) { observers_.push_back(std::move(observer)); }

// Observers run before the assignment, so one that reads the store during the call still sees the
// old value.
template <class T>
void VyraAIModelCatalogStore::publish(Published which, T& field, T value) {
    for (const auto& observer : observers_) observer(which);
    field = std::move(value);
}

void VyraAIModelCatalogStore::refresh(bool force, bool discoverLocal, std::function<void()> finished) {
    // A plain bool is enough here, as it is read and written on the main thread only.
    if (isSyncing_) return;
    publish(Published::isSyncing, isSyncing_, true);
    // The previous refresh has published its last value, so its worker is done or about to return.
    if (worker_.joinable()) worker_.join();
    // The worker touches nothing of the store: it hands each change to the main thread, where the change is
    // dropped when the store is gone.
    const auto onMainThread = [mainThread = mainThread_, alive = std::weak_ptr(alive_)](
                                  std::function<void(VyraAIModelCatalogStore&)> change) {
        // The check and the change run in one main-thread task. The store is also destroyed on
        // that thread, so it cannot go away between the two.
        mainThread->post([alive, change = std::move(change)] {
            if (const auto store = alive.lock()) change(**store);
        });
    };
    const auto showCatalog = [onMainThread](VyraAIModelCatalogDocument document, VyraAIModelSyncMeta meta) {
        onMainThread([document = std::move(document), meta = std::move(meta)](VyraAIModelCatalogStore& store) {
            // Both values change within one task, but an observer told of the document still reads
            // the old record.
            store.publish(Published::document, store.document_, document);
            store.publish(Published::meta, store.meta_, meta);
        });
    };
    // The worker holds its own reference to the registry and copies of the flags, so it needs
    // nothing from the store while it runs.
    worker_ = std::thread([registry = registry_, onMainThread, showCatalog, force, discoverLocal,
                           finished = std::move(finished)] {
        auto current = registry->loadCurrent();
        // Shown before the sync, so the interface has the cached catalogue while the network
        // request is still running.
        showCatalog(std::move(current.document), std::move(current.meta));
        auto synced = registry->syncIfNeeded(force);
        showCatalog(std::move(synced.document), std::move(synced.meta));
        // Absent means the servers were not asked and the earlier models stay; an empty list means
        // they were asked and had none, which clears them.
        std::optional<std::vector<VyraAIDiscoveredLocalModel>> discovered;
        if (discoverLocal) discovered = registry->discoverLocalModels(ollamaBaseURL, lmStudioBaseURL);
        onMainThread([discovered = std::move(discovered), finished](VyraAIModelCatalogStore& store) {
            if (discovered) store.publish(Published::discoveredLocalModels, store.discoveredLocalModels_, *discovered);
            // The flag falls last, after all results are in. A refresh started from `finished` is
            // accepted, while one started by an observer told of this change is dropped, because
            // the flag still reads true then.
            store.publish(Published::isSyncing, store.isSyncing_, false);
            if (finished) finished();
        });
    });
}

}  // namespace vyra

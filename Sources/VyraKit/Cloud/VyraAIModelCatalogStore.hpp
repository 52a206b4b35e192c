#pragma once
// The observable face of the AI model catalogue for the interface: the current document, its sync record, the
// models found on local servers and a busy flag, refreshed from a registry one refresh at a time.
//
// The store lives on the main thread: construct it, read it and refresh it there. A refresh asks the registry on
// a worker thread of its own and hands every answer back through the main-thread dispatcher before publishing it.

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "VyraKit/Cloud/VyraAIModelRegistry.hpp"
#include "VyraKit/System/VyraMainThreadDispatcher.hpp"

namespace vyra {

class VyraAIModelCatalogStore {
public:
    enum class Published { document, meta, discoveredLocalModels, isSyncing };
    // Told on the main thread just before a published value changes.
    using Observer = std::function<void(Published)>;

    // Starts with the kit's built-in catalogue and a `bundled` record naming the built-in address.
    VyraAIModelCatalogStore(std::shared_ptr<VyraAIModelRegistry> registry,
                            std::shared_ptr<VyraMainThreadDispatcher> mainThread);
    // Waits for a running refresh to finish asking the registry; what it had not published yet is dropped.
    ~VyraAIModelCatalogStore();
    VyraAIModelCatalogStore(const VyraAIModelCatalogStore&) = delete;
    VyraAIModelCatalogStore& operator=(const VyraAIModelCatalogStore&) = delete;

    const VyraAIModelCatalogDocument& document() const { return document_; }
    const VyraAIModelSyncMeta& meta() const { return meta_; }
    const std::vector<VyraAIDiscoveredLocalModel>& discoveredLocalModels() const { return discoveredLocalModels_; }
    bool isSyncing() const { return isSyncing_; }

    void observe(Observer observer);

    // Publishes the registry's current values, then those of a sync, then (with `discoverLocal`) the local
    // servers' models, and ends the busy flag; `finished` runs on the main thread after that. While a refresh
    // runs, another is dropped at once: nothing is published and its `finished` never runs.
    void refresh(bool force, bool discoverLocal, std::function<void()> finished = {});

private:
    template <class T>
    void publish(Published which, T& field, T value);

    std::shared_ptr<VyraAIModelRegistry> registry_;
    std::shared_ptr<VyraMainThreadDispatcher> mainThread_;
    VyraAIModelCatalogDocument document_;
    VyraAIModelSyncMeta meta_;
    std::vector<VyraAIDiscoveredLocalModel> discoveredLocalModels_;
    bool isSyncing_ = false;
    std::vector<Observer> observers_;
    std::shared_ptr<VyraAIModelCatalogStore*> alive_;  // what the worker's hand-offs find the store through
    std::thread worker_;
};

}  // namespace vyra

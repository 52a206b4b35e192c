/*
 * Keeps images in a recency list, with a map from each key to its list node. Both change together
 * under one mutex: a hit moves to the front, and storing trims from the back.
 */
#include "VyraKit/Design/Emblems/VyraEmblemImageCache.hpp"

namespace vyra {

std::shared_ptr<const VyraEmblemImage> VyraEmblemImageCache::find(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    // Splicing relinks the node in place, so the iterator held by the map stays valid.
    recency_.splice(recency_.begin(), recency_, found->second);
    return found->second->second;
}

void VyraEmblemImageCache::store(const std::string& key, std::shared_ptr<const VyraEmblemImage> image) {
    const std::lock_guard lock(mutex_);
    if (const auto found = entries_.find(key); found != entries_.end()) {
        recency_.erase(found->second);
        entries_.erase(found);
    }
    recency_.emplace_front(key, std::move(image));
    entries_[key] = recency_.begin();
    while (entries_.size() > countLimit_) {
        // The map entry goes first, because its key is read from the node that pop_back destroys.
        entries_.erase(recency_.back().first);
        recency_.pop_back();
    }
}

}  // namespace vyra

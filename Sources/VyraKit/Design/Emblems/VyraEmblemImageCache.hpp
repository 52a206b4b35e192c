#pragma once
// The emblem renderer's image cache: string keys, a count limit with the least recently used entry dropped
// first, safe to use from any thread. Lookup and store are separate steps: two threads that miss the same key
// both draw, and the later store wins.

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vyra {

struct VyraEmblemImage;

class VyraEmblemImageCache {
public:
    explicit VyraEmblemImageCache(std::size_t countLimit) : countLimit_(countLimit) {}

    std::shared_ptr<const VyraEmblemImage> find(const std::string& key);
    void store(const std::string& key, std::shared_ptr<const VyraEmblemImage> image);

private:
    using Entry = std::pair<std::string, std::shared_ptr<const VyraEmblemImage>>;

    std::mutex mutex_;
    std::size_t countLimit_;
    std::list<Entry> recency_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
};

}  // namespace vyra

/*
 * Keeps bookmark data as one dictionary in the user defaults and turns it back into locations
 * through the platform object. A save or removal reads the whole dictionary, changes one entry and
 * writes it all back, so the three steps share one hold of lock_. Resolving copies the dictionary
 * under the lock and then works on the copy.
 */
#include "VyraKit/Utilities/VyraSecurityBookmarkStore.hpp"

#include <algorithm>

#include "HostPlatform/UnicodeText.hpp"

namespace vyra {

VyraSecurityBookmarkStore::VyraSecurityBookmarkStore(std::string storageKey, host::UserDefaults defaults)
    : VyraSecurityBookmarkStore(std::move(storageKey), std::move(defaults), systemBookmarkPlatform()) {}

VyraSecurityBookmarkStore::VyraSecurityBookmarkStore(std::string storageKey, host::UserDefaults defaults,
                                                     std::shared_ptr<VyraBookmarkPlatform> platform)
    : defaults_(std::move(defaults)), storageKey_(std::move(storageKey)), platform_(std::move(platform)) {}

std::string VyraSecurityBookmarkStore::standardizedPath(const std::filesystem::path& location) {
    // Normalizing "/a/b/../c/" leaves "/a/c/", and the loop then makes it "/a/c"; stopping at one
    // character keeps the root "/" from becoming empty.
    auto path = std::filesystem::absolute(location).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Takes no lock itself: callers must hold lock_, which is not recursive.
std::map<std::string, std::vector<std::uint8_t>> VyraSecurityBookmarkStore::storedBookmarks() const {
    return defaults_.dataDictionary(storageKey_).value_or(std::map<std::string, std::vector<std::uint8_t>>{});
}

void VyraSecurityBookmarkStore::saveBookmark(const std::filesystem::path& location) {
    const auto path = standardizedPath(location);
    // Made before the dictionary is read, so a throw here leaves the stored entries untouched.
    auto data = platform_->bookmarkData(path);
    std::lock_guard guard(lock_);
    auto bookmarks = storedBookmarks();
    bookmarks[path] = std::move(data);
    defaults_.setDataDictionary(storageKey_, bookmarks);
}

std::vector<std::filesystem::path> VyraSecurityBookmarkStore::resolveAllBookmarks() {
    // Entries saved or removed after this copy is taken do not affect the result.
    std::map<std::string, std::vector<std::uint8_t>> bookmarks;
    {
        std::lock_guard guard(lock_);
        bookmarks = storedBookmarks();
    }
    std::vector<std::pair<std::string, std::filesystem::path>> resolved;
    for (const auto& [path, data] : bookmarks) {
        // A stale bookmark still leads somewhere worth showing; it is not renewed here.
        if (auto bookmark = platform_->resolveBookmarkData(data)) {
            // The composed text is only the sort key. std::move is a mere cast until the pair is
            // built, so the key is still read from an intact location.
            resolved.emplace_back(host::canonicallyComposed(bookmark->location.string()),
                                  std::move(bookmark->location));
        }
    }
    // UTF-8 byte order is Unicode scalar order.
    std::stable_sort(resolved.begin(), resolved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::filesystem::path> locations;
    for (auto& entry : resolved) locations.push_back(std::move(entry.second));
    return locations;
}

void VyraSecurityBookmarkStore::removeBookmark(const std::string& path) {
    std::lock_guard guard(lock_);
    auto bookmarks = storedBookmarks();
    // An unknown path erases nothing, yet the dictionary is still written back.
    bookmarks.erase(path);
    defaults_.setDataDictionary(storageKey_, bookmarks);
}

// Keeps references only, so the platform and the location must outlive this object.
VyraSecurityBookmarkStore::ScopedAccess::ScopedAccess(VyraBookmarkPlatform& platform,
                                                      const std::filesystem::path& location)
    : platform_(platform), location_(location), started_(platform.startAccessingSecurityScopedResource(location)) {}

VyraSecurityBookmarkStore::ScopedAccess::~ScopedAccess() {
    // Stops only what was started, keeping the two calls balanced.
    if (started_) platform_.stopAccessingSecurityScopedResource(location_);
}

}  // namespace vyra

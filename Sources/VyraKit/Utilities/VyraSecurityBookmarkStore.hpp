#pragma once
// Files and folders the user picked, kept across launches as bookmarks in the user defaults: one dictionary under
// `storageKey` from the location's standardized path to its bookmark data.
//
// A stored value of any other shape (not a dictionary, or one holding anything but data) reads as an empty
// dictionary and is overwritten by the next save or removal. The store's lock keeps concurrent saves and removals
// on one store from losing each other's entries; making and resolving bookmark data happen outside it. Saving and
// removing throw std::system_error when the user defaults cannot be written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "HostPlatform/UserDefaults.hpp"
#include "VyraKit/Utilities/VyraBookmarkPlatform.hpp"

namespace vyra {

class VyraSecurityBookmarkStore {
public:
    VyraSecurityBookmarkStore(std::string storageKey, host::UserDefaults defaults);
    VyraSecurityBookmarkStore(std::string storageKey, host::UserDefaults defaults,
                              std::shared_ptr<VyraBookmarkPlatform> platform);

    // The key a location is stored under: absolute, "." and ".." resolved without looking at the disk, no
    // trailing slash.
    static std::string standardizedPath(const std::filesystem::path& location);

    // Replaces an earlier bookmark of the same path. When no bookmark can be made, the platform's error is thrown
    // and nothing is stored.
    void saveBookmark(const std::filesystem::path& location);

    // Where the stored bookmarks lead now, sorted by path (Unicode scalar order of the canonically composed text).
    // A bookmark that leads nowhere is left out, and left stored; a stale one is returned as it is.
    std::vector<std::filesystem::path> resolveAllBookmarks();

    // Removes the entry stored under exactly `path` (it is not standardized).
    void removeBookmark(const std::string& path);

    // Runs `work` with access to `location` and returns what it returns or throws what it throws. Access that was
    // granted is given up afterwards either way; when it is refused, `work` runs all the same.
    template <class Work>
    std::invoke_result_t<Work&> withScopedAccess(const std::filesystem::path& location, Work&& work) {
        ScopedAccess access(*platform_, location);
        return std::invoke(work);
    }

private:
    class ScopedAccess {
    public:
        ScopedAccess(VyraBookmarkPlatform& platform, const std::filesystem::path& location);
        ~ScopedAccess();
        ScopedAccess(const ScopedAccess&) = delete;
        ScopedAccess& operator=(const ScopedAccess&) = delete;

    private:
        VyraBookmarkPlatform& platform_;
        const std::filesystem::path& location_;
        bool started_;
    };

    std::map<std::string, std::vector<std::uint8_t>> storedBookmarks() const;

    host::UserDefaults defaults_;
    std::string storageKey_;
    std::mutex lock_;
    std::shared_ptr<VyraBookmarkPlatform> platform_;
};

}  // namespace vyra

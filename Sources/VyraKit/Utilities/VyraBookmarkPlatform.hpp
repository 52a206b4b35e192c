#pragma once
// What the bookmark store needs of the system: bookmark data that leads back to a file or folder across launches,
// and scoped access to such a location.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace vyra {

struct VyraResolvedBookmark {
    std::filesystem::path location;
    // The data still leads somewhere, but no longer to the very file it was made for.
    bool isStale = false;
};

class VyraBookmarkPlatform {
public:
    virtual ~VyraBookmarkPlatform() = default;

    // Throws (std::filesystem::filesystem_error) when the location has no bookmark, for instance when it does not
    // exist.
    virtual std::vector<std::uint8_t> bookmarkData(const std::filesystem::path& location) = 0;
    // Absent when the data leads nowhere.
    virtual std::optional<VyraResolvedBookmark> resolveBookmarkData(const std::vector<std::uint8_t>& data) = 0;

    virtual bool startAccessingSecurityScopedResource(const std::filesystem::path& location) = 0;
    virtual void stopAccessingSecurityScopedResource(const std::filesystem::path& location) noexcept = 0;
};

// Bookmarks as this system keeps them (see FileIdentityBookmarks.hpp).
std::shared_ptr<VyraBookmarkPlatform> systemBookmarkPlatform();

}  // namespace vyra

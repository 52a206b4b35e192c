#pragma once
// Bookmarks without access scopes: the data records the location's path with the device and inode it had, and
// leads back to that path while something is there. When the file or folder at the path is no longer the same one
// (replaced, or removed and made anew), the bookmark is stale. Access needs no scope, so starting it always
// succeeds.

#include "VyraKit/Utilities/VyraBookmarkPlatform.hpp"

namespace vyra {

class FileIdentityBookmarks final : public VyraBookmarkPlatform {
public:
    std::vector<std::uint8_t> bookmarkData(const std::filesystem::path& location) override;
    std::optional<VyraResolvedBookmark> resolveBookmarkData(const std::vector<std::uint8_t>& data) override;
    bool startAccessingSecurityScopedResource(const std::filesystem::path&) override { return true; }
    void stopAccessingSecurityScopedResource(const std::filesystem::path&) noexcept override {}
};

}  // namespace vyra

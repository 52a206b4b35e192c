/*
 * Makes bookmarks by packing a path with the device and inode found there, and resolves them by
 * looking at the path again and comparing. The path alone decides where a bookmark leads; the
 * identity only decides whether it is stale, so a moved file is not followed.
 */
#include "VyraKit/Utilities/FileIdentityBookmarks.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vyra {
namespace {

// "VYRABKM1", then the device and the inode (8 bytes each, least significant first), then the path's bytes.
constexpr char magic[] = {'V', 'Y', 'R', 'A', 'B', 'K', 'M', '1'};
// 8 bytes of magic and two 8-byte numbers, so the path starts at byte 24.
constexpr std::size_t headerSize = sizeof(magic) + 16;

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// stat follows symbolic links, so the identity is that of the link's target.
std::optional<FileIdentity> identityOf(const std::filesystem::path& path, int& error) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        error = errno;
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// Shifting fixes the byte order whatever the machine's own: 0x0102 is stored as 02 01 and six zero
// bytes.
void append(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The caller must make sure that 8 bytes exist from `offset` on.
std::uint64_t read(const std::vector<std::uint8_t>& in, std::size_t offset) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | in[offset + i];
    return value;
}

}  // namespace

std::vector<std::uint8_t> FileIdentityBookmarks::bookmarkData(const std::filesystem::path& location) {
    int error = 0;
    const auto identity = identityOf(location, error);
    if (!identity) {
        throw std::filesystem::filesystem_error("cannot make a bookmark", location,
                                                std::error_code(error, std::generic_category()));
    }
    std::vector<std::uint8_t> data(std::begin(magic), std::end(magic));
    append(data, identity->device);
    append(data, identity->inode);
    // The path is stored as given; resolveBookmarkData() accepts only an absolute one.
    const auto& path = location.native();
    data.insert(data.end(), path.begin(), path.end());
    return data;
}

std::optional<VyraResolvedBookmark> FileIdentityBookmarks::resolveBookmarkData(const std::vector<std::uint8_t>& data) {
    // The size is tested first because the comparison reads 8 bytes; exactly 24 bytes would mean
    // an empty path and are refused as well.
    if (data.size() <= headerSize || !std::equal(std::begin(magic), std::end(magic), data.begin())) {
        return std::nullopt;
    }
    // Data of ours holds one absolute path; anything else was written by someone else.
    if (std::find(data.begin() + headerSize, data.end(), 0) != data.end()) return std::nullopt;
    const std::filesystem::path path(std::string(data.begin() + headerSize, data.end()));
    if (!path.is_absolute()) return std::nullopt;
    int error = 0;
    const auto identity = identityOf(path, error);
    if (!identity) return std::nullopt;
    // The device lies at byte 8 and the inode at byte 16, as bookmarkData() wrote them.
    const bool same = identity->device == read(data, sizeof(magic)) && identity->inode == read(data, sizeof(magic) + 8);
    return VyraResolvedBookmark{path, !same};
}

std::shared_ptr<VyraBookmarkPlatform> systemBookmarkPlatform() { return std::make_shared<FileIdentityBookmarks>(); }

}  // namespace vyra

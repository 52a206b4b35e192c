#include "DrevonCore/Engine/MemoryBackedVolume.hpp"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace drevon {
namespace {

namespace fs = std::filesystem;

// Loop devices stacked deeper than this are taken as cached rather than followed further.
constexpr int kDeepestLoop = 8;

bool cacheOrLayerFileSystem(const struct statfs& fileSystem) {
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return type == TMPFS_MAGIC || type == RAMFS_MAGIC || type == OVERLAYFS_SUPER_MAGIC || type == FUSE_SUPER_MAGIC;
}

// The loop settings of the block device `device`, or none when it is no loop device. A partition of a loop device
// keeps them in its parent's folder.
std::optional<fs::path> loopSettings(dev_t device) {
    const fs::path folder = "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const auto& settings : {folder / "loop", folder / "../loop"}) {
        std::error_code error;
        if (fs::is_directory(settings, error)) return settings;
    }
    return std::nullopt;
}

std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

bool mayHitACache(const struct stat& status, const struct statfs& fileSystem, int depth) {
    if (cacheOrLayerFileSystem(fileSystem)) return true;
    const auto settings = loopSettings(status.st_dev);
    if (!settings) return false;
    if (firstLine(*settings / "dio") != "1" || depth >= kDeepestLoop) return true;
    // The image below must reach a medium too; one that cannot be looked at is not taken to.
    const auto image = firstLine(*settings / "backing_file");
    struct stat imageStatus {};
    struct statfs imageFileSystem {};
    if (image.empty() || ::stat(image.c_str(), &imageStatus) != 0 || ::statfs(image.c_str(), &imageFileSystem) != 0) {
        return true;
    }
    return mayHitACache(imageStatus, imageFileSystem, depth + 1);
}

}  // namespace

bool uncachedReadsMayHitACache(int fd) {
    struct stat status {};
    struct statfs fileSystem {};
    if (::fstat(fd, &status) != 0 || ::fstatfs(fd, &fileSystem) != 0) return true;
    return mayHitACache(status, fileSystem, 0);
}

}  // namespace drevon

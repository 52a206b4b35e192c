#include "DrevonCore/Engine/MemoryBackedVolume.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace drevon {

bool isOnCachedLoopDevice(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return false;
    const std::filesystem::path device =
        "/sys/dev/block/" + std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    // A partition of a loop device keeps the loop settings in its parent's folder.
    for (const auto& settings : {device / "loop/dio", device / "../loop/dio"}) {
        std::ifstream in(settings);
        std::string directIO;
        if (in >> directIO) return directIO == "0";
    }
    return false;
}

}  // namespace drevon

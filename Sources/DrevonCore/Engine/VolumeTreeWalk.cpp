#include "DrevonCore/Engine/VolumeTreeWalk.hpp"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <system_error>

namespace drevon {
namespace {

// Kernel-made trees whose "files" are not data on a medium.
bool isVirtualFileSystem(const std::filesystem::path& path) {
    struct statfs info {};
    if (::statfs(path.c_str(), &info) != 0) return false;
    static constexpr std::array<unsigned long, 12> kMagic = {
        0x9fa0,      // proc
        0x62656572,  // sysfs
        0x1cd1,      // devpts
        0x27e0eb,    // cgroup
        0x63677270,  // cgroup2
        0x64626720,  // debugfs
        0x73636673,  // securityfs
        0x74726163,  // tracefs
        0xcafe4a11,  // bpf
        0x6e736673,  // nsfs
        0x42494e4d,  // binfmt_misc
        0x19800202,  // mqueue
    };
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(kMagic.begin(), kMagic.end(), type) != kMagic.end();
}

}  // namespace

void walkVolumeTree(const std::filesystem::path& root, WalkOptions options,
                    const std::function<WalkStep(const std::filesystem::path&)>& visit) {
    namespace fs = std::filesystem;
    struct stat rootStatus {};
    if (::lstat(root.c_str(), &rootStatus) != 0 || !S_ISDIR(rootStatus.st_mode) || isVirtualFileSystem(root)) return;

    std::error_code error;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const auto& path = it->path();
        if (!options.includeHidden && path.filename().string().starts_with(".")) {
            it.disable_recursion_pending();
            continue;
        }
        const WalkStep step = visit(path);
        if (step == WalkStep::stop) return;
        struct stat status {};
        const bool foreign = ::lstat(path.c_str(), &status) != 0 || status.st_dev != rootStatus.st_dev;
        if (step == WalkStep::skipSubtree || (S_ISDIR(status.st_mode) && foreign)) it.disable_recursion_pending();
    }
}

}  // namespace drevon

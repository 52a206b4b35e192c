/*
 * Finds sparse-bundle disks that are mounted and adds up their space. kestrinPoolFolders supplies
 * the folders that may hold bundles; detectMountedKestrinSparseDisks scans such folders and asks
 * mountedVolume, for a bundle's name, whether a volume of that name answers in one of the volume
 * folders. Folders, volumes and settings that cannot be read are passed over without an error.
 */
#include "VyraKit/System/KestrinSparseDisks.hpp"

#include <sys/statvfs.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/SuiteFiles.hpp"

namespace vyra {

namespace {

struct VolumeSpace {
    std::int64_t total = 0;
    std::int64_t available = 0;
};

std::optional<VolumeSpace> mountedVolume(const std::vector<std::filesystem::path>& volumeFolders,
                                         const std::string& name) {
    for (const auto& folder : volumeFolders) {
        const auto volume = kestrinVolumePath(folder, name);
        struct statvfs space {};
        // Nothing there (or nothing this user may look at) is no volume.
        if (!volume || ::statvfs(volume->c_str(), &space) != 0) continue;
        const auto blocks = [&](fsblkcnt_t count) {
            // The count is unsigned, so it is capped at INT64_MAX before the cast to keep it from
            // turning negative. Block counts are in units of f_frsize: 262144 blocks of 4096 bytes
            // give 1073741824.
            return host::saturatingMultiply(static_cast<std::int64_t>(std::min<fsblkcnt_t>(count, INT64_MAX)),
                                            static_cast<std::int64_t>(space.f_frsize));
        };
        // f_bavail is the space open to unprivileged users, so blocks reserved for the superuser
        // end up in the used figure.
        return VolumeSpace{blocks(space.f_blocks), blocks(space.f_bavail)};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> kestrinVolumePath(const std::filesystem::path& volumesFolder,
                                                       const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return std::nullopt;
    return volumesFolder / name;
}

KestrinSparseDisks detectMountedKestrinSparseDisks(const std::vector<std::filesystem::path>& poolFolders,
                                                   const std::vector<std::filesystem::path>& volumeFolders) {
    KestrinSparseDisks disks;
    for (const auto& folder : poolFolders) {
        std::error_code error;
        // A folder that cannot be opened sets error, which skips the loop and moves on to the next
        // folder.
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const auto& entry = it->path();
            if (entry.filename().string().starts_with('.')) continue;
            // The extension is compared in lower case, so "Work.SparseBundle" is accepted and
            // yields the name "Work".
            if (host::lowercased(entry.extension().string()) != ".sparsebundle") continue;
            const auto name = entry.stem().string();
            // Volumes are looked up by name alone, so a second bundle of the same name would count
            // the same volume twice.
            if (std::ranges::find(disks.names, name) != disks.names.end()) continue;
            const auto volume = mountedVolume(volumeFolders, name);
            if (!volume || volume->total < 1) continue;
            ++disks.count;
            disks.totalCapacityBytes = host::saturatingAdd(disks.totalCapacityBytes, volume->total);
            disks.usedBytes = host::saturatingAdd(disks.usedBytes, std::max<std::int64_t>(volume->total - volume->available, 0));
            disks.names.push_back(name);
        }
    }
    return disks;
}

std::vector<std::filesystem::path> kestrinPoolFolders() {
    std::vector<std::filesystem::path> folders{host::paths::caches() / "Kestrin" / "Pools"};
    const auto config = suitefiles::readFile(host::paths::applicationSupport() / "Kestrin" / "config.json");
    if (!config) return folders;
    // With exceptions switched off, malformed text gives a discarded value, which is not an
    // object, so the default folder alone is returned.
    const auto document = nlohmann::json::parse(*config, nullptr, false);
    if (!document.is_object()) return folders;
    const auto custom = document.find("customPoolDirectory");
    if (custom == document.end() || !custom->is_string()) return folders;
    const auto path = host::trimmingWhitespaceAndNewlines(custom->get<std::string>());
    if (!path.empty()) folders.emplace_back(path);
    return folders;
}

}  // namespace vyra

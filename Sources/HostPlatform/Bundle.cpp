/*
 * Finds the application bundle around a program by climbing from its path and reading Info.plist.
 * main does this once and keeps the answer, even when there is none.
 */
#include "HostPlatform/Bundle.hpp"

#include <system_error>

namespace host {

const std::optional<Bundle>& Bundle::main() {
    static const std::optional<Bundle> bundle = [] {
        std::error_code error;
        const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::nullopt : containing(executable);
    }();
    return bundle;
}

std::optional<Bundle> Bundle::at(const std::filesystem::path& folder) {
    auto info = readPropertyListFile(folder / "Contents" / "Info.plist");
    if (!info || info->dict() == nullptr) return std::nullopt;
    return Bundle(folder, *info->dict());
}

std::optional<Bundle> Bundle::containing(const std::filesystem::path& executable) {
    for (auto folder = executable.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        const auto name = folder.filename().string();
        // A folder named only ".app" does not count, and one without a usable Info.plist does not
        // end the climb.
        if (name.size() > 4 && name.ends_with(".app")) {
            if (auto bundle = at(folder)) return bundle;
        }
    }
    return std::nullopt;
}

}  // namespace host

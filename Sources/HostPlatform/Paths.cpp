#include "HostPlatform/Paths.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "HostPlatform/GuardedFolder.hpp"
#include "HostPlatform/HeldPathWalk.hpp"

namespace host::paths {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
}

// One field of this user's password entry; absent when there is no entry or the field is empty.
std::optional<std::string> passwordEntryField(char* passwd::*field) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    const char* value = found->*field;
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// Whether root may keep its files in `folder`: when the way to it, and to where it would be made, is root's alone, with
// no link on it. Root run with a user's environment (su without "-") would otherwise build its folders in that user's
// home, where the user's own runs could no longer write, and a link the user re-points between the check and the
// write would lead root's stores into a folder root never named.
bool isRootsPlace(const std::filesystem::path& folder) { return isGuardedPlace(folder, 0); }

std::filesystem::path fromVariableOrHome(const char* name, const char* relative) {
    auto folder = absoluteVariable(name).value_or(home() / relative);
    if (geteuid() != 0 || isRootsPlace(folder)) return folder;
    return std::filesystem::path(passwordEntryField(&passwd::pw_dir).value_or("/")) / relative;
}

[[noreturn]] void refuse(const std::filesystem::path& folder, const char* why) {
    throw std::system_error(EPERM, std::generic_category(),
                            fmt::format("folder {} is not private ({})", folder.string(), why));
}

// The folder `name` in the folder held as `parent`, made when missing, and checked on the descriptor returned.
FileDescriptor privateFolderIn(int parent, const std::string& name, const std::filesystem::path& shown) {
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + shown.string());
    }
    FileDescriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        if (errno == ENOTDIR || errno == ELOOP) refuse(shown, "not a folder");
        throw std::system_error(errno, std::generic_category(), "cannot open " + shown.string());
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot inspect " + shown.string());
    }
    if (info.st_uid != getuid()) refuse(shown, "owned by another user");
    if ((info.st_mode & 07777) != 0700) refuse(shown, "not of mode 0700");
    return folder;
}

// Root's own runtime folder, shared with root's probe store, which every user may read: root's and nobody else's to
// write, made readable by all when missing. What root keeps private there goes in a private folder of its own.
std::filesystem::path rootsRuntimeFolder() {
    const std::filesystem::path folder = kRootRuntimeFolder;
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        throw std::system_error(errno, std::generic_category(), "cannot create " + folder.string());
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || !isGuardedPlace(folder, 0)) {
        throw std::system_error(EPERM, std::generic_category(),
                                fmt::format("folder {} is not root's alone", folder.string()));
    }
    return folder;
}

}  // namespace

std::filesystem::path home() {
    if (auto path = absoluteVariable("HOME")) return *path;
    if (auto path = passwordEntryField(&passwd::pw_dir)) return *path;
    return "/";
}

std::filesystem::path applicationSupport() { return fromVariableOrHome("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path caches() { return fromVariableOrHome("XDG_CACHE_HOME", ".cache"); }

std::filesystem::path config() { return fromVariableOrHome("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path trashFiles() { return applicationSupport() / "Trash" / "files"; }

std::vector<std::filesystem::path> removableVolumeFolders() {
    std::vector<std::filesystem::path> folders{"/Volumes"};
    if (const auto user = passwordEntryField(&passwd::pw_name)) {
        folders.push_back(std::filesystem::path("/media") / *user);
        folders.push_back(std::filesystem::path("/run/media") / *user);
    }
    return folders;
}

std::filesystem::path runtimeDir() {
    // Another user's folder (root run with that user's environment) is not this user's: what it holds is
    // theirs to write, and nothing this user's programs may trust or change. A missing one is the login's to make:
    // made here, it would be in the way of the session it belongs to. Root's must be root's all the way, with no link
    // on the way (a trailing "/" would have a name check follow one), as its other folders are.
    if (auto path = absoluteVariable("XDG_RUNTIME_DIR")) {
        struct stat info {};
        if (lstat(path->c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
            (geteuid() != 0 || isGuardedPlace(*path, 0))) {
            return *path;
        }
    }
    // A temporary folder kept from a user's environment is that user's to rename or swap for a link while root's
    // files are made in it.
    if (geteuid() == 0) return rootsRuntimeFolder();
    std::error_code noTemporaryFolder;
    auto temporary = std::filesystem::temp_directory_path(noTemporaryFolder);
    if (noTemporaryFolder) temporary = "/tmp";
    const auto shared = temporary / fmt::format("drevon-runtime-{}", getuid());
    try {
        return ensurePrivateFolder(shared);
    } catch (const std::system_error&) {
        // Anyone can take that name first. The user's own cache folder is out of their reach, and one
        // folder there keeps every process of the user sharing its files (and leaves nothing per run).
        std::filesystem::create_directories(caches());
        return ensurePrivateFolder(caches() / "drevon-runtime");
    }
}

std::filesystem::path ensurePrivateFolder(const std::filesystem::path& folder) {
    openPrivateFolder(folder);
    return folder;
}

FileDescriptor openPrivateFolder(const std::filesystem::path& folder) {
    auto normal = folder.lexically_normal();
    if (!normal.has_filename()) normal = normal.parent_path();  // "a/b/" names "a/b"
    const auto name = normal.filename().string();
    if (name.empty() || name == "." || name == ".." || normal == normal.root_path()) refuse(folder, "not a folder");
    const auto parentPath = normal.has_parent_path() ? normal.parent_path() : std::filesystem::path(".");
    FileDescriptor parent;
    try {
        parent = openHeldFolder(parentPath, getuid());
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::no_such_file_or_directory) throw;
        parent = openPrivateFolder(parentPath);
    }
    return privateFolderIn(parent.get(), name, folder);
}

}  // namespace host::paths

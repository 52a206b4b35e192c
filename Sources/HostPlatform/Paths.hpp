#pragma once
// The per-user folders of the system, from the XDG base-directory variables.
// Each call reads the environment afresh, so tests can point the folders elsewhere.
// A variable that is unset, empty or not an absolute path is ignored, as the XDG rules say.
// Root keeps its files in a folder the environment names only when the way to it is root's alone, without a link, and
// it exists or would be made in a folder only root may write to; otherwise (root run with another user's environment) in its own, under the home of its password entry, so
// it never builds folders in another user's places.

#include <filesystem>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"

namespace host::paths {

// $HOME, else the home folder of the user's password entry, else "/".
std::filesystem::path home();

// Where programs keep their data: $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path applicationSupport();

// Files that may be deleted at any time: $XDG_CACHE_HOME, else ~/.cache.
std::filesystem::path caches();

// Settings: $XDG_CONFIG_HOME, else ~/.config.
std::filesystem::path config();

// Where deleted files wait in the desktop's trash: $XDG_DATA_HOME/Trash/files.
std::filesystem::path trashFiles();

// The folders whose entries are mounted removable volumes: "/Volumes" as on a Mac, then where udisks
// mounts them for this user (/media/<user>, /run/media/<user>).
std::vector<std::filesystem::path> removableVolumeFolders();

// Where root keeps its runtime files when the environment names no session folder root may use.
inline constexpr const char* kRootRuntimeFolder = "/run/drevon";

// Small per-user runtime files (locks, sockets, maps that live for one boot session): $XDG_RUNTIME_DIR when it is an
// existing folder of this user's own (not another user's, as when root runs with that user's environment; root's
// reached without a link through folders only root may write to). Otherwise, for root, kRootRuntimeFolder, which
// only root may write to (everyone may read it: root's probe store is there): never a temporary or cache folder an
// environment names, whose owner could swap it for a link while root writes there. For any other user, the private folder drevon-runtime-<uid> in the temporary folder
// ($TMPDIR, else /tmp); when another user or program holds that name with anything but this user's private folder,
// the private folder drevon-runtime in the user's cache folder instead, the same one for every process of the user.
// Throws std::system_error when none can be used.
std::filesystem::path runtimeDir();

// Creates `folder` with mode 0700, or accepts it when it already exists as a real folder (not a link) owned by this
// user with mode 0700. Anyone may create names in shared places such as /tmp, so anything else throws
// std::system_error rather than hand out a folder others could read or plant files in.
std::filesystem::path ensurePrivateFolder(const std::filesystem::path& folder);

// The same, with folders missing on the way made private too, and the folder held open (O_RDONLY|O_DIRECTORY): the way
// is walked once on descriptors (HeldPathWalk; a link of another user is never followed) and the folder checked on the
// descriptor returned, so what is then made, locked, read or written in it through that descriptor (openat) lands in
// the folder checked, whatever its name leads to later.
FileDescriptor openPrivateFolder(const std::filesystem::path& folder);

}  // namespace host::paths

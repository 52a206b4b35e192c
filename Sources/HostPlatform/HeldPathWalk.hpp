#pragma once
// Looking a path up one name at a time on held descriptors, the way the kernel would, so that what a privileged run
// then does (create, write, list, remove) works on the folders it saw and never on whatever a name leads to later.
//
// Each folder is opened from the one before without following a link at its name. A symbolic link on the way is
// followed only when it belongs to `linkOwner` or to root (a link someone else planted would otherwise lead a
// privileged run where they like), and always by the text read from the link itself, never by looking its name up
// a second time. The kernel's own links in /proc (/dev/stdout through /proc/self/fd) are the exception: they name no
// path to walk, and nobody can rename entries there, so they are opened where they stand.

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

// Where a walk ended.
struct WalkEnd {
    FileDescriptor folder;        // the folder holding the last name, opened O_PATH
    std::string name;             // the last name in it ("." when the path ended in "." or "..")
    FileDescriptor entry;         // what stands at that name, opened O_PATH; not open when nothing does
    struct stat status {};        // of `entry`, when it is open
    std::filesystem::path shown;  // the path reached, for messages
};

// Walks `named` to its last name. Throws std::system_error naming the path for an empty name, a link of another
// user (EPERM), a missing folder on the way (ENOENT), a file on the way (ENOTDIR), a loop of links (ELOOP) or a
// failed look-up.
WalkEnd walkHeldPath(const std::filesystem::path& named, uid_t linkOwner);

// Walks `named` as above, except that a link at any name, whoever owns it, ends the walk with ELOOP: for a file
// whose every step is looked at on the descriptors held and never through a link.
WalkEnd walkPathWithoutLinks(const std::filesystem::path& named);

// The folder `named` leads to, walked as above and opened for listing (O_RDONLY|O_DIRECTORY). Throws
// std::system_error as walkHeldPath does, and ENOENT or ENOTDIR when nothing or no folder stands at the end.
FileDescriptor openHeldFolder(const std::filesystem::path& named, uid_t linkOwner);

}  // namespace host

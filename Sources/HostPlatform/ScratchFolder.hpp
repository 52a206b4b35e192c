#pragma once
// The folder a write test fills, held open from the moment it is named.
//
// The folder is reached as a user-named output is (one name at a time on descriptors, a link followed only when it is
// the writer's or root's), and everything the test then does there (make its run folder, create, open, list and
// remove its files, measure the free space) works on the descriptor held, so a folder renamed or swapped for a link
// during the run leads nothing elsewhere. When root runs for a user (sudo, pkexec), the folder is opened, and every
// name is made and removed, by a process with that user's rights: the test writes only where they could have, and
// what it leaves is theirs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/InvokingUser.hpp"

namespace host {

class ScratchFolder {
public:
    // Opens the folder `named` for a test run by `user` (absent: by this process). Throws std::system_error naming
    // the folder when it cannot be reached as above, is not a folder, or `user` may not write in it (EACCES).
    static ScratchFolder open(const std::filesystem::path& named,
                              const std::optional<UserCredentials>& user = invokingUserCredentials());

    int fd() const { return folder_.get(); }
    // The folder as named, for messages.
    const std::filesystem::path& path() const { return shown_; }
    // The user the test is run for (absent: this process): what writes the test's data takes on their rights too.
    const std::optional<UserCredentials>& user() const { return user_; }

    // Makes the private folder (0700) `name` in this one and holds it. Throws std::system_error, EEXIST included.
    ScratchFolder makePrivateFolder(const std::string& name) const;
    // Creates the new private file (0600) `name` for reading and writing, never over anything already there.
    FileDescriptor createFile(const std::string& name) const;
    // Opens the regular file `name` read-only, without following a link or waiting on a FIFO.
    FileDescriptor openFile(const std::string& name) const;
    // The names in the folder.
    std::vector<std::string> names() const;
    // Removes `name`, a folder with everything in it, never following a link. Failures are ignored.
    void remove(const std::string& name) const noexcept;
    // The space free to ordinary users on the folder's volume; absent when the volume does not tell.
    std::optional<std::uint64_t> availableBytes() const;

private:
    ScratchFolder(FileDescriptor folder, std::filesystem::path shown, std::optional<UserCredentials> user)
        : folder_(std::move(folder)), shown_(std::move(shown)), user_(std::move(user)) {}

    FileDescriptor folder_;
    std::filesystem::path shown_;
    std::optional<UserCredentials> user_;
};

// Removes `name` from the held folder when it goes out of scope.
class ScratchRemoval {
public:
    ScratchRemoval(const ScratchFolder& folder, std::string name) : folder_(folder), name_(std::move(name)) {}
    ScratchRemoval(const ScratchRemoval&) = delete;
    ScratchRemoval& operator=(const ScratchRemoval&) = delete;
    ~ScratchRemoval() { folder_.remove(name_); }

private:
    const ScratchFolder& folder_;
    std::string name_;
};

}  // namespace host

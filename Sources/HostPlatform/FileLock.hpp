#pragma once
// An exclusive lock shared by all processes and threads of the user, held for the lifetime of the object.
// Used around read-modify-write cycles of files that several programs change (the studio and `drevon`).

#include <filesystem>
#include <string>

namespace host {

class FileLock {
public:
    // Creates the lock file (and its folder) when needed and waits for the lock. Throws std::system_error.
    explicit FileLock(const std::filesystem::path& lockFile);
    // The lock file `name` in the folder held open as `folder`, never through a link; `shown` names it in messages.
    FileLock(int folder, const std::string& name, const std::filesystem::path& shown);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

}  // namespace host

#pragma once
// An exclusive lock shared by all processes and threads of the user, held for the lifetime of the object.
// Used around read-modify-write cycles of files that several programs change (the studio and `drevon`).

#include <filesystem>

namespace host {

class FileLock {
public:
    // Creates the lock file (and its folder) when needed and waits for the lock. Throws std::system_error.
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

}  // namespace host

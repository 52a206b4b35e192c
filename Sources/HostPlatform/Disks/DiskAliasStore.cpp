#include "HostPlatform/Disks/DiskAliasStore.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

class FileLock {
public:
    explicit FileLock(const fs::path& file) {
        fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Temporary file beside the target, then rename: readers see the old map or the new one, never half.
bool writeAtomically(const fs::path& file, const std::string& text) {
    const auto temporary = file.string() + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void moveAside(const fs::path& file) {
    std::error_code ignored;
    fs::rename(file, file.string() + ".corrupt-" + iso8601::format(std::chrono::system_clock::now()), ignored);
}

}  // namespace

DiskAliasStore::DiskAliasStore(std::filesystem::path file) : file_(std::move(file)) {}

std::filesystem::path DiskAliasStore::defaultFile() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder = runtime != nullptr && runtime[0] == '/' ? fs::path(runtime)
                                                               : fs::path("/tmp/drevon-runtime-" + std::to_string(::getuid()));
    return folder / "drevon" / "aliases.json";
}

DiskAliasMap DiskAliasStore::update(const std::function<DiskAliasMap(DiskAliasMap)>& change) {
    std::error_code error;
    if (fs::create_directories(file_.parent_path(), error)) ::chmod(file_.parent_path().c_str(), 0700);
    FileLock lock(file_.string() + ".lock");
    if (!lock.held()) return change({});

    DiskAliasMap stored;
    if (const auto text = readSmallFile(file_, 4 << 20)) {
        try {
            stored = decodeJson<DiskAliasMap>(*text);
        } catch (const JsonDecodeError&) {
            moveAside(file_);
            stored = {};
        }
    }
    const auto before = encodeJson(stored);
    auto updated = change(std::move(stored));
    const auto after = encodeJson(updated);
    if (after != before) writeAtomically(file_, after);
    return updated;
}

}  // namespace host

#include "HostPlatform/FileStorage.hpp"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <system_error>

namespace host {

namespace {

[[noreturn]] void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), fmt::format("{} {}", what, path.string()));
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // close() reports write-back errors on some file systems, so it is checked rather than left to the destructor.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    return fmt::format("{:012x}", generator() & 0xFFFFFFFFFFFFull);
}

// Creates the temporary file beside `target`; a name that is already taken is never reused.
std::pair<int, std::filesystem::path> createTemporaryBeside(const std::filesystem::path& target) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = target.parent_path() / fmt::format(".{}.tmp-{}", target.filename().string(), randomSuffix());
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, std::move(candidate)};
        if (errno != EEXIST) fail(errno, "cannot create a temporary file for", target);
    }
    fail(EEXIST, "cannot create a temporary file for", target);
}

void writeAll(int fd, const char* data, std::size_t size, const std::filesystem::path& target) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot write", target);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The rename has already happened; a file system that cannot flush folders does not undo it.
    (void)::fsync(fd);
    ::close(fd);
}

void writeBytes(const std::filesystem::path& path, const char* data, std::size_t size) {
    if (path.filename().empty()) fail(EISDIR, "cannot write", path);
    const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) fail(error.value(), "cannot create the folder of", path);

    auto [fd, temporary] = createTemporaryBeside(folder / path.filename());
    Descriptor file(fd);
    try {
        writeAll(file.get(), data, size, path);
        if (::fsync(file.get()) != 0) fail(errno, "cannot flush", path);
        if (file.close() != 0) fail(errno, "cannot write", path);
        if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, "cannot replace", path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

// Moves `from` to `to` only when `to` does not exist yet.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS) fail(errno, "cannot move aside", from);
    // File systems without RENAME_NOREPLACE: a hard link fails instead of replacing an existing name.
    if (::link(from.c_str(), to.c_str()) != 0) {
        if (errno == EEXIST) return false;
        fail(errno, "cannot move aside", from);
    }
    if (::unlink(from.c_str()) != 0) fail(errno, "cannot move aside", from);
    return true;
}

}  // namespace

std::optional<std::string> readFileIfExists(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(errno, "cannot open", path);
    }
    Descriptor file(fd);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(errno, "cannot read", path);
        }
        if (count == 0) break;
        content.append(buffer, static_cast<std::size_t>(count));
    }
    return content;
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    writeBytes(path, bytes.data(), bytes.size());
}

void writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    writeBytes(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::filesystem::path moveAside(const std::filesystem::path& path, std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    const auto stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", utc);
    const auto base = path.filename().string() + ".corrupt-" + stamp;
    for (int n = 1; n < 10000; ++n) {
        auto candidate = path.parent_path() / (n == 1 ? base : fmt::format("{}-{}", base, n));
        if (renameWithoutReplacing(path, candidate)) return candidate;
    }
    fail(EEXIST, "cannot move aside", path);
}

}  // namespace host

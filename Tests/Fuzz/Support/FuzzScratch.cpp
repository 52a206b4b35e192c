/*
 * Gives fuzz targets a temporary folder or an in-memory file for their bytes, and splits an input
 * into leading choices and a payload. The first call of scratchFolder makes the folder and
 * redirects the environment, so code that reads HOME or TZ must run after it. The splitter copies
 * nothing: its spans point into the caller's input and must not outlive it.
 */
#include "Support/FuzzScratch.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <stdexcept>
#include <string>

namespace fuzz {
namespace {

namespace fs = std::filesystem;

fs::path makeScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "drevon-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and the folder's path is taken from it only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    const fs::path folder(pattern);
    ::setenv("HOME", (folder / "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (folder / "cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    return folder;
}

// Removed when the program ends; the folder's name is its own, so nothing ended before it can take it away.
struct ScratchFolder {
    fs::path path = makeScratchFolder();
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would terminate the program.
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

}  // namespace

const fs::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

fs::path writeScratchFile(const fs::path& relative, std::span<const std::uint8_t> bytes) {
    const fs::path path = scratchFolder() / relative;
    fs::create_directories(path.parent_path());
    const int fd = ::creat(path.c_str(), 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written <= 0) break;
        done += static_cast<std::size_t>(written);
    }
    ::close(fd);
    return path;
}

void clearScratch(const fs::path& relative) {
    std::error_code ignored;
    fs::remove_all(scratchFolder() / relative, ignored);
}

// pwrite leaves the descriptor's offset at 0, so a reader that uses plain read starts at the first
// byte.
MemoryImage::MemoryImage(std::span<const std::uint8_t> bytes) : fd_(::memfd_create("fuzz-image", MFD_CLOEXEC)) {
    if (fd_ < 0) throw std::runtime_error("cannot create an in-memory file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (written <= 0) throw std::runtime_error("cannot fill an in-memory file");
        done += static_cast<std::size_t>(written);
    }
}

MemoryImage::~MemoryImage() { ::close(fd_); }

std::uint8_t InputSplitter::byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t value = rest_.front();
    rest_ = rest_.subspan(1);
    return value;
}

// The count is clamped because first() is undefined past the end: with 100 bytes left, take(512)
// returns those 100 and leaves the rest empty.
std::span<const std::uint8_t> InputSplitter::take(std::size_t count) {
    const auto taken = rest_.first(std::min(count, rest_.size()));
    rest_ = rest_.subspan(taken.size());
    return taken;
}

}  // namespace fuzz

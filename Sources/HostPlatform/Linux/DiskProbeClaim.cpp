#include "HostPlatform/Linux/DiskProbeClaim.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

namespace host {
namespace {

// A byte of its own for every device number the kernel can hand out (the low 32 bits), and for every attach under
// that number (the bits above: its sequence number modulo 2^31, which keeps the offset positive; attaches that far
// apart never claim at the same time).
std::optional<off_t> byteOf(std::string_view deviceNumber, std::optional<std::uint64_t> diskSequence) {
    const auto colon = deviceNumber.find(':');
    unsigned major = 0, minor = 0;
    const auto majorText = deviceNumber.substr(0, colon), minorText = deviceNumber.substr(colon + 1);
    if (colon == std::string_view::npos ||
        std::from_chars(majorText.data(), majorText.data() + majorText.size(), major).ptr !=
            majorText.data() + majorText.size() ||
        std::from_chars(minorText.data(), minorText.data() + minorText.size(), minor).ptr !=
            minorText.data() + minorText.size() ||
        major >= (1U << 12) || minor >= (1U << 20)) {
        return std::nullopt;
    }
    const auto attach = diskSequence.value_or(0) & 0x7fff'ffffU;
    return static_cast<off_t>((attach << 32) | (static_cast<std::uint64_t>(major) << 20) | minor);
}

struct flock rangeOf(off_t byte, short type = F_WRLCK) {
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    return range;
}

// The claim file, private to this user, held open. A file that was open to others may be held open by one of them, and
// the locks they take on that descriptor would keep blocking the probes however the file is re-moded: it is replaced
// by a new private file instead, made and renamed in the folder held, so their descriptor is left on a file nobody
// claims with any more.
FileDescriptor openPrivateClaimFile(const std::filesystem::path& lockFile) {
    const auto parent = lockFile.parent_path().empty() ? std::filesystem::path(".") : lockFile.parent_path();
    const FileDescriptor folder(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto name = lockFile.filename().string();
    if (!folder.isOpen() || name.empty()) return {};
    for (int attempt = 0; attempt < 3; ++attempt) {
        FileDescriptor fd(::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.isOpen()) return {};
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return {};
        if ((info.st_mode & 077) == 0) return fd;
        const auto fresh = "." + name + ".new-" + std::to_string(::getpid());
        const FileDescriptor made(
            ::openat(folder.get(), fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!made.isOpen()) return {};
        if (::renameat(folder.get(), fresh.c_str(), folder.get(), name.c_str()) != 0) {
            ::unlinkat(folder.get(), fresh.c_str(), 0);
            return {};
        }
    }
    return {};
}

// The bytes a claim locks: the attach's, exclusively, and, for an attach the kernel numbered, the device number's,
// shared (see the header).
struct ClaimBytes {
    off_t attach = 0;
    std::optional<off_t> device;
};

std::optional<ClaimBytes> claimBytesOf(std::string_view deviceNumber, std::optional<std::uint64_t> diskSequence) {
    const auto attach = byteOf(deviceNumber, diskSequence);
    if (!attach) return std::nullopt;
    if (!diskSequence) return ClaimBytes{*attach, std::nullopt};
    return ClaimBytes{*attach, byteOf(deviceNumber, std::nullopt)};
}

bool lockConflicts(int fd, off_t byte, short type) {
    auto range = rangeOf(byte, type);
    return ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
}

// Locks of the open file, not of the process: two threads of one program exclude each other too.
bool lockTaken(int fd, off_t byte, short type) {
    auto range = rangeOf(byte, type);
    int result = 0;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &range);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

bool DiskProbeClaim::isTaken(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                             std::optional<std::uint64_t> diskSequence) {
    const auto bytes = claimBytesOf(deviceNumber, diskSequence);
    const FileDescriptor fd(::open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!bytes || !fd.isOpen()) return false;
    return lockConflicts(fd.get(), bytes->attach, F_WRLCK) ||
           (bytes->device && lockConflicts(fd.get(), *bytes->device, F_RDLCK));
}

ProbeClaimAttempt DiskProbeClaim::take(const std::filesystem::path& lockFile, std::string_view deviceNumber,
                                       std::optional<std::uint64_t> diskSequence) {
    const auto bytes = claimBytesOf(deviceNumber, diskSequence);
    if (!bytes) return {};
    FileDescriptor fd = openPrivateClaimFile(lockFile);
    if (!fd.isOpen()) return {};
    // Closing the file lets go of a lock taken before a later one failed.
    if (!lockTaken(fd.get(), bytes->attach, F_WRLCK) ||
        (bytes->device && !lockTaken(fd.get(), *bytes->device, F_RDLCK))) {
        return {std::nullopt, errno == EAGAIN || errno == EACCES};
    }
    return {DiskProbeClaim(std::move(fd)), false};
}

}  // namespace host

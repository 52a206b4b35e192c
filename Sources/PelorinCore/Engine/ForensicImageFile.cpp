/*
 * Opens the target of a forensic copy or resume and writes bytes into it at given offsets. Both
 * factory methods go through openImage, which opens first and compares open descriptors
 * afterwards, so the check concerns the very file that will be written. Only then do they part: a
 * new copy empties the file, a resume demands the size its map recorded. Write and flush failures
 * meet in failWrite, which carries the path and the errno value.
 */
#include "PelorinCore/Engine/ForensicImageFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PelorinCore/Models/ForensicCloneError.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"

namespace pelorin {
namespace {

bool isDevice(const struct stat& info) { return S_ISBLK(info.st_mode) || S_ISCHR(info.st_mode); }

bool sameFile(const struct stat& a, const struct stat& b) {
    // Device and inode number together identify one file, whatever path led to it.
    if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
    // Two nodes with different inodes can still lead to one device. st_rdev has a meaning for
    // device nodes only, hence both tests before it.
    return isDevice(a) && isDevice(b) && a.st_rdev == b.st_rdev;
}

host::FileDescriptor openImage(const std::string& path, int flags, int sourceFD, const std::string& sourcePath,
                               struct stat& info) {
    // O_TRUNC must not be added here: it would empty the file before the comparison with the
    // source below.
    host::FileDescriptor fd(::open(path.c_str(), flags | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0) {
        throw RecoverySafetyError(RecoverySafetyError::DestinationNotWritable{path});
    }
    struct stat source {};
    if (::fstat(sourceFD, &source) == 0 && sameFile(source, info)) {
        throw RecoverySafetyError(RecoverySafetyError::DestinationInsideSourceDirectory{sourcePath, path});
    }
    return fd;
}

}  // namespace

ForensicImageFile ForensicImageFile::createForCopy(const std::string& path, int sourceFD,
                                                   const std::string& sourcePath) {
    struct stat info {};
    auto fd = openImage(path, O_CREAT, sourceFD, sourcePath, info);
    // Emptied only now that it is known not to be the source.
    if (S_ISREG(info.st_mode) && ::ftruncate(fd.get(), 0) != 0) {
        throw RecoverySafetyError(RecoverySafetyError::DestinationNotWritable{path});
    }
    return ForensicImageFile(std::move(fd), path);
}

ForensicImageFile ForensicImageFile::openForResume(const std::string& path, int sourceFD, const std::string& sourcePath,
                                                   std::uint64_t expectedSize, const std::string& mapPath) {
    struct stat info {};
    auto fd = openImage(path, 0, sourceFD, sourcePath, info);
    // The sign is tested before the cast, which would turn a negative size into a huge one.
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) != expectedSize) {
        throw ForensicCloneError(ForensicCloneError::InvalidMapFile{mapPath});
    }
    return ForensicImageFile(std::move(fd), path);
}

void ForensicImageFile::write(const void* bytes, std::size_t count, std::uint64_t offset) const {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (count > 0) {
        // pwrite may take less than asked: if 1000 of 4096 bytes go down, the next round writes
        // 3096 at offset + 1000.
        const ssize_t n = ::pwrite(fd_.get(), next, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so EIO is reported instead of a stale value.
        if (n < 1) failWrite(n == 0 ? EIO : errno);
        next += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

void ForensicImageFile::flush() const {
    // Data that never reached the medium is not an image: a failed flush fails the copy.
    if (::fsync(fd_.get()) != 0) failWrite(errno);
}

void ForensicImageFile::failWrite(int error) const {
    throw ForensicCloneError(ForensicCloneError::WriteFailed{path_, error});
}

}  // namespace pelorin

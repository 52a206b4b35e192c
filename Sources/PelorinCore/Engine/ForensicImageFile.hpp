#pragma once
// The image file a forensic copy writes: opened so that it can never be the source it copies,
// written with positional writes until every byte is down, and flushed once at the end. Failed
// writes and a failed flush are ForensicCloneError.writeFailed; the descriptor is closed with the
// object.

#include <cstddef>
#include <cstdint>
#include <string>

#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin {

class ForensicImageFile {
public:
    // Creates the file (0644) or takes the existing one, links not followed, and empties it, but only
    // after checking that it is not the source behind `sourceFD` (same file, also through a hard link,
    // or the same device). Throws RecoverySafetyError: destinationNotWritable when it cannot be
    // opened, destinationInsideSourceDirectory when it is the source.
    static ForensicImageFile createForCopy(const std::string& path, int sourceFD, const std::string& sourcePath);

    // Opens an existing image in place, links not followed. Throws RecoverySafetyError as above, and
    // ForensicCloneError.invalidMapFile naming `mapPath` when it is not a regular file of
    // `expectedSize` bytes, so a map cannot steer writes into some other file.
    static ForensicImageFile openForResume(const std::string& path, int sourceFD, const std::string& sourcePath,
                                           std::uint64_t expectedSize, const std::string& mapPath);

    void write(const void* bytes, std::size_t count, std::uint64_t offset) const;
    void flush() const;

private:
    ForensicImageFile(host::FileDescriptor fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

    [[noreturn]] void failWrite(int error) const;

    host::FileDescriptor fd_;
    std::string path_;
};

}  // namespace pelorin

#pragma once
// The right to probe one disk, shared by every program of the user (root's by all of root's): a lock on
// one byte of a file beside the probe store, the byte chosen by the disk's device number. Held by the
// open file, so a thread that goes on probing after its program stopped waiting keeps it, and a program
// that ends lets go of it.

#include <filesystem>
#include <optional>
#include <string_view>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

class DiskProbeClaim {
public:
    // The claim on the disk numbered `deviceNumber` ("major:minor"), or none when another probe holds it
    // or the file cannot be locked.
    static std::optional<DiskProbeClaim> take(const std::filesystem::path& lockFile, std::string_view deviceNumber);

    // Whether a probe of the disk runs now, asked without taking the claim.
    static bool isTaken(const std::filesystem::path& lockFile, std::string_view deviceNumber);

private:
    explicit DiskProbeClaim(FileDescriptor fd) : fd_(std::move(fd)) {}
    FileDescriptor fd_;
};

}  // namespace host

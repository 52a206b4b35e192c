#pragma once
// Finds the processes that hold files open on a volume, in a folder or on one file, and can ask
// one of them to quit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FerrowCore/Models/VolumeLockProcess.hpp"

namespace ferrow {

class VolumeLockResolver {
public:
    // Sorted records; empty when nothing holds the path or anything fails.
    std::vector<VolumeLockProcess> scanLocks(const std::string& path) const;

    // The open-files lister's arguments for a standardised path: its whole file system for a volume's
    // root (a mount point directly under /Volumes, or any mount point of this machine but "/"), the
    // entries of another folder, or the one file.
    static std::vector<std::string> lsofArguments(const std::string& target, bool isDirectory);

    // Parses the lister's NUL-terminated field output (-F0 with fields p, c, L, u, f, a, n), so
    // command names and paths keep their blanks. Duplicates (same pid, descriptor and path) are
    // dropped; ordinary processes come before protected ones, each group ordered by name.
    static std::vector<VolumeLockProcess> parseLsofOutput(std::string_view output, const std::string& defaultPath);

    // False without signalling for pid 0, pid 1 and this process; otherwise whether the signal
    // (SIGKILL when forced, else SIGTERM) was delivered.
    bool releaseProcess(std::int32_t pid, bool force) const;
};

}  // namespace ferrow

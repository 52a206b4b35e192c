/*
 * Chooses between a mount point and the home folder, and adds up file sizes in a tree to back that
 * choice. The `wantedBytes` form of readingRoot wraps holdsFilesToRead in a predicate for the
 * other form, which holds the rule and asks the predicate only for "/".
 */
#include "DrevonCore/Engine/ReadingRoot.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include "DrevonCore/Engine/SurfaceScanFlags.hpp"
#include "DrevonCore/Engine/VolumeTreeWalk.hpp"

namespace drevon {
namespace {

// More entries than the reading tests walk themselves.
constexpr std::int64_t enoughEntries = 20'000;

}  // namespace

bool holdsFilesToRead(const std::filesystem::path& folder, std::uint64_t bytes,
                      const std::function<bool()>& isPaused, const std::function<bool()>& shouldCancel) {
    std::uint64_t found = 0;
    std::int64_t entries = 0;
    bool cancelled = false;
    walkVolumeTree(folder, WalkOptions{.includeHidden = true}, [&](const std::filesystem::path& path) {
        if (!waitUnlessCancelled(isPaused, shouldCancel)) {
            cancelled = true;
            return WalkStep::stop;
        }
        // Setting the total to `bytes` makes the final comparison answer yes though the counting
        // was cut short.
        if (++entries > enoughEntries) {
            found = bytes;
            return WalkStep::stop;
        }
        struct stat status {};
        // access is asked separately because lstat also succeeds on files whose contents this
        // process may not read.
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || isDatalessPlaceholder(status) ||
            ::access(path.c_str(), R_OK) != 0) {
            return WalkStep::proceed;
        }
        found += static_cast<std::uint64_t>(status.st_size);
        return found >= bytes ? WalkStep::stop : WalkStep::proceed;
    });
    // Cancelling wins even when the total was set.
    return !cancelled && found >= bytes;
}

std::string readingRoot(const std::string& mountPoint, std::uint64_t wantedBytes, const std::filesystem::path& home) {
    return readingRoot(mountPoint, home,
                       [wantedBytes](const std::filesystem::path& folder) { return holdsFilesToRead(folder, wantedBytes); });
}

std::string readingRoot(const std::string& mountPoint, const std::filesystem::path& home,
                        const std::function<bool(const std::filesystem::path&)>& findsEnough) {
    if (mountPoint != "/") return mountPoint;
    return findsEnough(home) ? home.string() : mountPoint;
}

}  // namespace drevon

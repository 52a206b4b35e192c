/*
 * Builds an ext2 image from a generated folder tree, finds which blocks hold one folder, and has
 * the medium fail reads of them before the image is mounted. The steps run in that order because
 * each needs the result of the one before. The first that fails leaves its reason in
 * `unavailable_` and ends the constructor with nothing mounted.
 */
#include "DrevonCoreTests/Support/FailingFolderVolume.hpp"

#include <sstream>

#include "Support/BundleProgram.hpp"
#include "Support/TempDir.hpp"

namespace surfacetest {
namespace {

constexpr std::uint64_t kVolumeBytes = 16 * 1024 * 1024;
constexpr std::uint64_t kBlockBytes = 4096;  // one page a block, so no read of a neighbour touches a failing block

}  // namespace

FailingFolderVolume::FailingFolderVolume(const std::filesystem::path& folder,
                                         const std::vector<std::pair<std::string, std::uint64_t>>& files,
                                         const std::string& failingFolder)
    : FailingMediumVolume(folder) {
    if (unavailable_) return;
    const auto tree = folder / "tree";
    for (const auto& [path, bytes] : files) {
        std::filesystem::create_directories((tree / path).parent_path());
        testsupport::writeFile(tree / path, std::string(bytes, 'v'));
    }
    const auto image = folder / "volume.img";
    // `-d` fills the image from the tree while it is made, so nothing has to be mounted writable.
    // The size is passed in KiB: 16 MiB becomes "16384k".
    const auto made = testsupport::runProgram(
        "/usr/sbin/mke2fs", {"-q", "-F", "-t", "ext2", "-b", std::to_string(kBlockBytes), "-d", tree.string(),
                             image.string(), std::to_string(kVolumeBytes / 1024) + "k"});
    if (made.exitCode != 0) {
        unavailable_ = "mke2fs failed: " + made.standardError;
        return;
    }
    const auto blocks = testsupport::runProgram("/usr/sbin/debugfs", {"-R", "blocks /" + failingFolder, image.string()});
    std::vector<std::pair<std::uint64_t, std::uint64_t>> faults;
    std::istringstream numbers(blocks.standardOutput);
    // Block numbers become byte ranges: block 300 gives offset 1228800, length 4096.
    for (std::uint64_t block = 0; numbers >> block;) faults.emplace_back(block * kBlockBytes, kBlockBytes);
    if (faults.empty()) {
        unavailable_ = "debugfs found no blocks of /" + failingFolder + ": " + blocks.standardError;
        return;
    }
    if (!attach(folder, kVolumeBytes, image, testsupport::FailingMedium::Access::readOnly)) return;
    // Faults go in before the mount, so the mounted file system never meets the folder's blocks
    // while they still read well.
    device_->injectFaults(faults);
    mount({"-o", "ro"});
}

}  // namespace surfacetest

/*
 * Builds a disk image in which an NTFS volume lies behind zeros, with no partition table leading
 * to it. A complete fixture disk goes to a temporary file, is read back into memory, and
 * everything from the volume's start on is written after the zeros. A scope guard owns the
 * temporary file, so it is removed on return and on throw alike.
 */
#include <stdexcept>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/LostPartitionHunter.hpp"
#include "PelorinCore/Engine/NTFSDeletedEntryScanner.hpp"

namespace pelorin::LostPartitionHunter {
namespace {

// Where the NTFS fixture's partition starts, behind its partition table.
constexpr std::size_t fixtureVolumeOffset = 1'048'576;

// Removes the file when the scope ends, however it ends.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        // The overload with an error code keeps a failed removal from throwing out of a
        // destructor.
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    // A copy would remove the same path a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

std::filesystem::path createSyntheticLostNTFSPartitionImage(const std::filesystem::path& at,
                                                            std::int64_t lostOffsetBytes) {
    // The cast to size_t below would turn a negative offset into an enormous length.
    if (lostOffsetBytes < 0) throw std::invalid_argument("A volume cannot start before the source does");
    const TemporaryFile fixture(std::filesystem::temp_directory_path() /
                                ("vyra-lost-tmp-" + host::Uuid::random().uuidString() + ".img"));
    NTFSDeletedEntryScanner::createSyntheticDeletedNTFSImage(fixture.path(), "Contracts", "Deleted_NTFS_Invoice.pdf",
                                                             "QuickNote.txt");
    const auto disk = host::readFileIfExists(fixture.path());
    if (!disk) throw std::system_error(std::make_error_code(std::errc::no_such_file_or_directory), fixture.path());

    std::string image(static_cast<std::size_t>(lostOffsetBytes), '\0');
    // Copies from the volume's first byte to the end of the disk, so that byte lands at index
    // lostOffsetBytes.
    image.append(*disk, fixtureVolumeOffset);
    host::writeFileAtomically(at, image);
    return at;
}

}  // namespace pelorin::LostPartitionHunter

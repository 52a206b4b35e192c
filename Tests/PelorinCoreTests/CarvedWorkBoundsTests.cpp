// Media crafted against the carver: headers every few KiB whose files name long checked stretches
// that fail their check, and TIFFs whose directories all name one huge table. Every header is
// resolved as the sweep resolves it, and the bytes all of that read stay within a few times the
// medium's size; before, each header read its stretch anew and each directory its table.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/CraftedCarvingMedia.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using pelorin::RescueIntegrity;

const pelorin::FileSignatureSpec& spec(const std::string& id) {
    for (const auto& row : pelorin::FileSignatureCatalog::allSignatures()) {
        if (row.id == id) return row;
    }
    throw std::invalid_argument(id);
}

int written(const Bytes& bytes, const std::string& path) {
    carving::RawImage(bytes.size()).place(0, bytes).write(path);
    return ::open(path.c_str(), O_RDONLY);
}

class CraftedMedium {
public:
    explicit CraftedMedium(const Bytes& bytes) : size_(bytes.size()), fd_(written(bytes, path_)) {}
    ~CraftedMedium() { ::close(fd_); }

    std::optional<pelorin::CarvedCandidateResolution::CarvedCandidate> resolve(const std::string& id,
                                                                               std::uint64_t at) {
        return pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
            reads_, footers_, {spec(id), at, size_, path_, 1, rescuesupport::everyCategory});
    }
    std::int64_t bytesRead() const { return reads_.bytesRead(); }

private:
    testsupport::TempDir dir_{"crafted-medium"};
    std::string path_ = (dir_ / "medium.img").string();
    std::uint64_t size_;
    int fd_;
    pelorin::CarveSourceReads reads_{fd_, 0};
    pelorin::CarvedFooterSearch footers_{reads_};
};

TEST(CarvedWorkBounds, FailedChecksOverOneStretchReadItAboutOnce) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    struct Case {
        std::string id;
        std::function<Bytes(std::size_t, std::size_t)> medium;
    };
    for (const Case& c : {Case{"png", carving::pngsWithFailingChunks}, Case{"mkv", carving::matroskasWithFailingClusters}}) {
        SCOPED_TRACE(c.id);
        CraftedMedium medium(c.medium(size, spacing));
        for (std::size_t at = 0; at + spacing <= size; at += spacing) {
            const auto carved = medium.resolve(c.id, at);
            ASSERT_TRUE(carved.has_value()) << at;
            // Each ends where the next begins, never whole.
            EXPECT_EQ(carved->item.integrity, RescueIntegrity::partial);
            if (at + 2 * spacing <= size) {
                EXPECT_EQ(carved->item.byteLength, static_cast<std::int64_t>(spacing)) << at;
            }
        }
        EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
    }
}

TEST(CarvedWorkBounds, DirectoriesSharingOneTableReadItOnce) {
    constexpr std::size_t directories = 64;
    constexpr std::size_t tableValues = 1 << 20;
    for (const bool strips : {false, true}) {
        SCOPED_TRACE(strips ? "one strip table" : "one table of directory offsets");
        const Bytes tiff = carving::tiffSharingOneTable(directories, tableValues, strips);
        CraftedMedium medium(tiff);
        const auto carved = medium.resolve("tiff_le", 0);
        ASSERT_TRUE(carved.has_value());
        EXPECT_LE(carved->item.byteLength, std::ssize(tiff));
        EXPECT_LE(medium.bytesRead(), 3 * std::ssize(tiff));
    }
}

}  // namespace

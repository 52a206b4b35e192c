// Media crafted against the carver: headers every few KiB whose files name long checked stretches
// that fail their check, or one long JPEG strip, or lead into one long chain of small blocks or of
// pictures, and TIFFs whose directories all name one huge table. Every header is resolved as the sweep resolves
// it (or walked, where resolving would hash every file's first 4 MiB), and the bytes all of that
// read stay within a few times the medium's size; before, each header read its stretch anew and
// each directory its table.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/CarvedLayoutWalks.hpp"
#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCoreTests/Support/CraftedCarvingMedia.hpp"
#include "PelorinCoreTests/Support/EveryCategory.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using pelorin::RescueIntegrity;
using pelorin::CarvedCandidateResolution::PictureCheck;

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

    // The file of the row `id` at `at`, in the medium up to `end` (its end by default).
    std::optional<pelorin::CarvedCandidateResolution::CarvedCandidate> resolve(
        const std::string& id, std::uint64_t at, PictureCheck check = PictureCheck::here,
        std::optional<std::uint64_t> end = std::nullopt) {
        return pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
            reads_, footers_, {spec(id), at, end.value_or(size_), path_, 1, rescuesupport::everyCategory, check});
    }
    std::int64_t bytesRead() const { return reads_.bytesRead(); }
    const pelorin::CarveSourceReads& reads() const { return reads_; }
    std::uint64_t size() const { return size_; }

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

// Each TIFF's strip is walked to see whether it ends in its end marker; the scan data every one of
// them shares are read about once.
TEST(CarvedWorkBounds, TIFFsNamingOneJPEGStripReadItOnce) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    CraftedMedium medium(carving::tiffsSharingOneJPEGStrip(size, spacing));
    for (std::size_t at = 0; at + spacing <= size / 2; at += spacing) {
        const auto carved = medium.resolve("tiff_le", at);
        ASSERT_TRUE(carved.has_value()) << at;
        EXPECT_NE(carved->item.integrity, RescueIntegrity::excellent) << at;
    }
    EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
}

// Each archive's chain of blocks leads into one that runs on in blocks of a few bytes to the
// medium's end; walking every archive steps through it about once. (Their items, each running to
// the medium's end, are hashed over their first 4 MiB each, which the sweep never asks of files
// inside a file it took.)
TEST(CarvedWorkBounds, ArchivesJoiningOneChainOfBlocksStepThroughItOnce) {
    constexpr std::size_t size = 2 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "older layout" : "newer layout");
        CraftedMedium medium(carving::rarsJoiningOneChain(size, spacing, older));
        for (std::size_t at = 0; at + spacing <= size / 2; at += spacing) {
            const auto end = pelorin::CarvedStreamWalks::walkRAR(
                {medium.reads(), at, static_cast<std::int64_t>(medium.size() - at)});
            ASSERT_TRUE(end.has_value()) << at;
            EXPECT_FALSE(end->whole) << at;
            EXPECT_GT(end->vouched, static_cast<std::int64_t>(size - at - 16)) << at;
        }
        EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
    }
}

// The same for recordings whose segments lead into one chain of void elements: in the segment, or
// in one cluster, block group or tags element, each walked to see what its last element holds.
// Walking every recording steps through the chain about once, whatever holds it, at 4 MiB as at
// 16 MiB (the chains that were walked again by every recording at both).
TEST(CarvedWorkBounds, RecordingsJoiningOneChainOfElementsStepThroughItOnce) {
    constexpr std::size_t spacing = 16 * 1024;
    constexpr std::size_t MiB = 1024 * 1024;
    using Parent = carving::MatroskaChainParent;
    const std::pair<Parent, std::size_t> cases[] = {{Parent::segment, 4 * MiB},    {Parent::cluster, 4 * MiB},
                                                    {Parent::blockGroup, 4 * MiB}, {Parent::tags, 4 * MiB},
                                                    {Parent::blockGroup, 16 * MiB}, {Parent::tags, 16 * MiB}};
    for (const auto& [parent, size] : cases) {
        SCOPED_TRACE(std::to_string(size / MiB) + " MiB, chain in parent " + std::to_string(static_cast<int>(parent)));
        CraftedMedium medium(carving::matroskasJoiningOneChain(size, spacing, parent));
        for (std::size_t at = 0; at + spacing <= size / 2; at += spacing) {
            const auto end = pelorin::CarvedStreamWalks::walkMatroska(
                {medium.reads(), at, static_cast<std::int64_t>(medium.size() - at)});
            ASSERT_TRUE(end.has_value()) << at;
            EXPECT_EQ(end->length, static_cast<std::int64_t>(size - at)) << at;
        }
        // Bytes read per byte of the medium: a walk of the whole chain by every recording would
        // take it to hundreds.
        EXPECT_LE(medium.bytesRead(), 4 * static_cast<std::int64_t>(size));
    }
}

// Every 16 KiB a compressed stream or picture whose blocks join one chain that runs to the
// medium's end (raw Zstandard blocks, stored deflate blocks, LZMA2 chunks, GIF sub-blocks), or whose
// header's check or end marker lies beyond all the others (a 7z header under a wrong CRC, a JPEG
// 2000 codestream without an end marker): resolving every one reads the medium about once, where
// each walked on to its end before. None of them is whole.
TEST(CarvedWorkBounds, StreamsJoiningOneChainWalkItAboutOnce) {
    constexpr std::size_t size = 2 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    using carving::ChainedStream;
    for (const auto kind : {ChainedStream::zstandard, ChainedStream::gzip, ChainedStream::xz, ChainedStream::sevenZip,
                            ChainedStream::jpeg2000, ChainedStream::gif}) {
        const std::string id = carving::chainedStreamID(kind);
        SCOPED_TRACE(id);
        CraftedMedium medium(carving::streamsJoiningOneChain(kind, size, spacing));
        for (std::size_t at = 0; at + spacing <= size; at += spacing) {
            const auto carved = medium.resolve(id, at);
            if (carved) {
                EXPECT_NE(carved->item.integrity, RescueIntegrity::excellent) << at;
            }
        }
        EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
    }
}

// The same chains with a header every few hundred bytes, each joining the chain at a block that no
// earlier walk left a stop on when stops stood only on the first block of each 4 KiB. Walked one
// after another from the first, as the sweep meets them, they step through the chain about once.
TEST(CarvedWorkBounds, StreamsJoiningOneChainEveryFewHundredBytesWalkItAboutOnce) {
    constexpr std::size_t size = 2 * 1024 * 1024;
    namespace walks = pelorin::CarvedStreamWalks;
    using carving::ChainedStream;
    struct Case {
        ChainedStream kind;
        std::optional<walks::StructureEnd> (*walk)(const walks::Walk&);
    };
    for (const std::size_t spacing : {512, 256}) {
        for (const Case& c : {Case{ChainedStream::zstandard, walks::walkZstandard}, Case{ChainedStream::gzip, walks::walkGzip}}) {
            SCOPED_TRACE(std::string(carving::chainedStreamID(c.kind)) + " every " + std::to_string(spacing));
            CraftedMedium medium(carving::streamsJoiningOneChain(c.kind, size, spacing));
            for (std::size_t at = 0; at + spacing <= size; at += spacing) {
                c.walk({medium.reads(), at, static_cast<std::int64_t>(size - at)});
            }
            EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
        }
    }
}

// The same media where every file's walk ends at its own limit, a little past the one before (as
// the largest size of its kind cuts them off on a large medium): each walk goes on from the stop of
// the one before, and from there on its own. It makes about one jump, where it used to go from the
// stop of each earlier walk to the next.
TEST(CarvedWorkBounds, WalksEndingAtTheirLimitsJumpOnceToTheFurthestStop) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    constexpr std::size_t reach = 1024 * 1024;
    using carving::ChainedStream;
    for (const auto kind : {ChainedStream::zstandard, ChainedStream::gzip, ChainedStream::xz, ChainedStream::sevenZip,
                            ChainedStream::jpeg2000, ChainedStream::gif}) {
        const std::string id = carving::chainedStreamID(kind);
        SCOPED_TRACE(id);
        CraftedMedium medium(carving::streamsJoiningOneChain(kind, size, spacing));
        std::int64_t files = 0;
        for (std::size_t at = 0; at + reach <= size; at += spacing, ++files) {
            medium.resolve(id, at, PictureCheck::here, at + reach);
        }
        EXPECT_LE(medium.reads().chains().stopsTaken(), 4 * files);
        EXPECT_LE(medium.bytesRead(), 4 * std::int64_t{size});
    }
}

// GIFs joining one chain on a medium larger than a GIF's largest size: the walks of those whose limit
// falls short of its end each read on from where the one before stopped, beyond the stretch the
// sweep holds. Those reads come in pieces that serve many walks, not a few small reads each (on a
// raw disk, a round trip each).
TEST(CarvedWorkBounds, WalksReadingOnPastTheSweepShareTheirReads) {
    constexpr std::size_t size = 24 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    constexpr std::size_t largestGIF = 20 * 1024 * 1024;
    testsupport::TempDir dir("chained-gifs");
    const auto path = carving::RawImage(size)
                          .place(0, carving::streamsJoiningOneChain(carving::ChainedStream::gif, size, spacing))
                          .write(dir / "medium.img");
    pelorin::SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);
    pelorin::FileCarvingEngine().scan(path.string(), std::nullopt, 0, std::nullopt, {pelorin::RescueFileCategory::photo},
                                      false, 16, false, {}, {}, {});
    const std::size_t cutShort = (size - largestGIF) / spacing;
    const auto smallReads = std::ranges::count_if(medium.reads(), [](const auto& read) { return read.count <= 262'144; });
    EXPECT_LE(smallReads, static_cast<std::ptrdiff_t>(cutShort / 2));
}

// Each recording's padding leads to one media data box whose data are a chain of pictures laid end
// to end, the last one small or large; each picture is walked and checked to vouch for the data it
// lies in. Resolved as the sweep resolves them (digests left to it), all the recordings read about
// what the first one did: every picture is walked and checked about once, the last one too.
TEST(CarvedWorkBounds, RecordingsSharingOneChainOfPicturesCheckItOnce) {
    constexpr std::size_t size = 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    constexpr std::size_t frameBytes = 8 * 1024;
    for (const std::size_t lastFrameBytes : {frameBytes, std::size_t{256 * 1024}}) {
        SCOPED_TRACE(lastFrameBytes);
        CraftedMedium medium(carving::recordingsSharingOneChainOfPictures(size, spacing, frameBytes, lastFrameBytes));
        std::int64_t firstRead = 0;
        for (std::size_t at = 0; at + spacing <= size / 2; at += spacing) {
            const auto carved = medium.resolve("mp4_isom", at, PictureCheck::byCaller);
            ASSERT_TRUE(carved.has_value()) << at;
            // Vouched for through the last picture, which decodes to its end.
            EXPECT_EQ(carved->vouchedLength, static_cast<std::int64_t>(size - at)) << at;
            if (at == 0) firstRead = medium.bytesRead();
        }
        EXPECT_LE(medium.bytesRead(), firstRead + std::int64_t{size});
    }
}

void putBE(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

void putLE(Bytes& bytes, std::size_t at, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Every 16 KiB of random bytes, a recording with its index in front whose media data run to the
// end of the medium: each one's data would be searched for cleared space to the end, though the
// next recording cuts them 16 KiB on.
TEST(CarvedWorkBounds, MediaDataRunningToTheEndAreSearchedOnlyUpToTheNextFile) {
    constexpr std::size_t size = 4 * 1024 * 1024;
    constexpr std::size_t spacing = 16 * 1024;
    Bytes medium(size);
    std::mt19937 random(3);
    std::ranges::generate(medium, [&] { return static_cast<std::uint8_t>(random() | 1); });
    const Bytes head{0, 0, 0, 20, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0, 'i', 's', 'o', 'm',
                     0, 0, 0, 16, 'm', 'o', 'o', 'v', 0, 0, 0, 8, 'u', 'd', 't', 'a',
                     0, 0, 0, 0,  'm', 'd', 'a', 't'};
    for (std::size_t at = 0; at < size; at += spacing) {
        std::ranges::copy(head, medium.begin() + static_cast<std::ptrdiff_t>(at));
        putBE(medium, at + 36, static_cast<std::uint32_t>(size - at - 36));
    }
    CraftedMedium crafted(medium);
    for (std::size_t at = 0; at < size; at += spacing) {
        const auto carved = crafted.resolve("mp4_isom", at);
        ASSERT_TRUE(carved.has_value()) << at;
        if (at + spacing < size) {
            EXPECT_EQ(carved->item.byteLength, static_cast<std::int64_t>(spacing)) << at;
            EXPECT_EQ(carved->item.integrity, RescueIntegrity::partial) << at;
        }
    }
    EXPECT_LE(crafted.bytesRead(), 4 * std::int64_t{size});
}

// A TIFF at the end of the source, with 16 KiB left: its first directory names 63 sub-image
// directories two bytes apart, each counting 1,024 entries, whose tables overlap one another.
TEST(CarvedWorkBounds, ATIFFReadsAFewTimesTheBytesItCanHoldAtMost) {
    constexpr std::size_t available = 16 * 1024;
    constexpr std::uint32_t tableAt = 32;
    constexpr std::uint32_t directoriesAt = 1024;
    constexpr std::uint32_t directories = 63;
    Bytes tiff(available, 0);
    std::ranges::copy(Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, tiff.begin());
    putLE(tiff, 8, 1, 2);
    putLE(tiff, 10, 330, 2);  // sub-image directories
    putLE(tiff, 12, 4, 2);
    putLE(tiff, 14, directories, 4);
    putLE(tiff, 18, tableAt, 4);
    for (std::uint32_t i = 0; i < directories; ++i) putLE(tiff, tableAt + 4 * i, directoriesAt + 2 * i, 4);
    for (std::size_t at = directoriesAt; at + 1 < available; at += 2) putLE(tiff, at, 1024, 2);
    CraftedMedium medium(tiff);
    medium.resolve("tiff_le", 0);
    EXPECT_LE(medium.bytesRead(), 8 * std::int64_t{available});
}

}  // namespace

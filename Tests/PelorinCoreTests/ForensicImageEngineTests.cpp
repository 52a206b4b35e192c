/*
 * Tests the engine that copies a source into an image, first in large chunks, then by retrying
 * failed chunks in smaller pieces, and that records the result in a map file beside the image.
 * Sources are plain files; a read seam placed between the engine and the file makes chosen ranges
 * fail or come up short, for as long as the scoped seam object lives. The fixture keeps the
 * expected bytes and gathers progress reports, and its clock moves by hand. Later tests resume
 * from a map, refuse maps and targets that would put data at risk, and check write errors and
 * digests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "PelorinCore/Engine/ForensicImageEngine.hpp"
#include "PelorinCore/Engine/SimulatedRawMedium.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/ForensicCloneError.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace {

using pelorin::FileCarvingError;
using pelorin::ForensicBadBlockRange;
using pelorin::ForensicCloneError;
using pelorin::ForensicCloneProgress;
using pelorin::ForensicImageEngine;
using pelorin::ForensicImageMap;
using pelorin::RecoverySafetyError;
using pelorin::SimulatedRawMedium;
using Read = SimulatedRawMedium::Read;

constexpr std::uint64_t KiB = 1024;
constexpr std::uint64_t MiB = 1024 * KiB;

// Values run from 1 to 251 and are never zero, so zeros in an image can only be places that were
// not copied. The i / 4096 term makes neighbouring 4 KiB blocks differ: byte 0 is 1, byte 4096 is
// 223. A block written at the wrong offset therefore shows.
std::string patternBytes(std::uint64_t size) {
    std::string bytes(size, '\0');
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + i / 4096) % 251 + 1);
    return bytes;
}

// Computed from the expected bytes, independently of what the engine read or wrote.
std::string digestOf(const std::string& bytes) {
    vyra::VyraSha256Stream stream;
    stream.update(bytes.data(), bytes.size());
    return stream.hexDigest();
}

// Runs the call and returns the wanted error case so that its fields can be checked. Another case
// of the same error type, or no error, is recorded as a test failure and gives a default Case; an
// exception of another type passes through. Case and Error are named by the caller, Call is
// deduced.
template <class Case, class Error, class Call>
Case failure(Call&& call) {
    try {
        call();
    } catch (const Error& error) {
        if (const auto* found = error.template as<Case>()) return *found;
        ADD_FAILURE() << "failed otherwise: " << error.what();
        return {};
    }
    ADD_FAILURE() << "did not fail";
    return {};
}

class ForensicImageEngineTest : public ::testing::Test {
protected:
    // Rewrites both the file and sourceBytes_, so a second call in one test replaces the expected
    // content too.
    std::string source(std::uint64_t size) {
        sourceBytes_ = patternBytes(size);
        testsupport::writeFile(dir_ / "source.img", sourceBytes_);
        return path("source.img");
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The "out" folder does not exist at first; the engine creates it when it clones.
    std::string image() const { return path("out/disk.img"); }
    std::string mapPath() const { return image() + ".pelorin.map.json"; }

    ForensicImageMap clone(
        const std::string& from, std::int64_t fast, std::int64_t retry,
        std::function<bool()> cancel = [] { return false; }) {
        return engine_.cloneImage(from, std::nullopt, image(), fast, retry, false, cancel,
                                  [this](const ForensicCloneProgress& p) { reports_.push_back(p); });
    }
    ForensicImageMap resume(const std::string& map) {
        return engine_.resumeBadBlocks(
            map, std::nullopt, 4096, [] { return false; },
            [this](const ForensicCloneProgress& p) { reports_.push_back(p); });
    }

    testsupport::TempDir dir_{"pelorin-forensic"};
    std::string sourceBytes_;
    host::ManualClock clock_;
    // Must follow clock_, which it is built with: members are initialised in the order they are
    // declared.
    ForensicImageEngine engine_{clock_};
    std::vector<ForensicCloneProgress> reports_;
};

TEST_F(ForensicImageEngineTest, AReadableSourceIsCopiedInOnePassWithItsDigestAndMap) {
    const auto from = source(10'000);
    SimulatedRawMedium medium;
    pelorin::ScopedRawReadSeam seam(medium);

    const auto map = clone(from, 4096, 512);

    EXPECT_EQ(testsupport::readFile(image()), sourceBytes_);
    EXPECT_EQ(map.totalBytes, 10'000u);
    EXPECT_EQ(map.rescuedBytes, 10'000u);
    EXPECT_EQ(map.badBytes, 0u);
    EXPECT_TRUE(map.badRanges.empty());
    EXPECT_EQ(map.sha256, digestOf(sourceBytes_));
    EXPECT_EQ(map.startedAt, clock_.wallNow());
    // The last chunk asks only for what is left of the source.
    const auto reads = medium.reads();
    ASSERT_GE(reads.size(), 3u);
    // 10,000 bytes in chunks of 4096 leave 10,000 - 8192 = 1808 for the third read.
    EXPECT_EQ(reads[2], (Read{8192, 1808}));
    // Time stands still here: the first chunk and the end of the pass are reported, nothing else.
    ASSERT_EQ(reports_.size(), 2u);
    EXPECT_EQ(reports_.back().bytesProcessed, 10'000u);
    EXPECT_EQ(reports_.back().passLabel, "Pass 1: Fast Sector Copy");

    const auto stored = host::decodeJson<ForensicImageMap>(testsupport::readFile(mapPath()));
    EXPECT_EQ(stored.sha256, map.sha256);
    EXPECT_EQ(stored.sourcePath, from);
    EXPECT_EQ(stored.outputImagePath, image());
    // Read as plain JSON to show that the key is written even when the list is empty.
    EXPECT_TRUE(host::parseJson(testsupport::readFile(mapPath())).contains("badRanges"));
}

TEST_F(ForensicImageEngineTest, ChunksAndPiecesNeverFallBelowTheSourceBlockSize) {
    struct Case {
        std::uint32_t sector;
        std::int64_t fast, retry;
        std::size_t chunk, piece;
    };
    // A 4096-byte sector lifts both requested sizes from 512 to 4096. With 512-byte sectors the
    // chunk of 8192 stands and the piece of 256 is lifted to 512.
    for (const auto& c : {Case{4096, 512, 512, 4096, 4096}, Case{512, 8192, 256, 8192, 512}}) {
        const auto from = source(64 * KiB);
        SimulatedRawMedium medium;
        medium.presentAsDevice(c.sector);
        // One unreadable byte is enough to lose the whole piece around it, so the bad range shows
        // the piece size in use.
        medium.failReads(16 * KiB, 1);
        pelorin::ScopedRawReadSeam seam(medium);

        const auto map = clone(from, c.fast, c.retry);

        const auto reads = medium.reads();
        EXPECT_EQ(reads.front(), (Read{0, c.chunk})) << c.sector;
        EXPECT_EQ(map.badRanges, (std::vector<ForensicBadBlockRange>{{16 * KiB, c.piece}})) << c.sector;
        EXPECT_EQ(reads.back().count, c.piece) << c.sector;
    }
}

TEST_F(ForensicImageEngineTest, APartlyHealedChunkLeavesOnlyItsUnreadablePiecesBad) {
    const auto from = source(4 * MiB);
    SimulatedRawMedium medium;
    // Spoils the first half of the second 1 MiB chunk. The first pass gives up the whole chunk,
    // and the retry in 4 KiB pieces wins the second half back.
    medium.failReads(MiB, 512 * KiB);
    pelorin::ScopedRawReadSeam seam(medium);

    const auto map = clone(from, static_cast<std::int64_t>(MiB), 4096);

    // 512 KiB / 4 KiB = 128; adjoining bad pieces are listed one by one and not merged.
    ASSERT_EQ(map.badRanges.size(), 128u);
    for (std::size_t i = 0; i < map.badRanges.size(); ++i) {
        EXPECT_EQ(map.badRanges[i], (ForensicBadBlockRange{MiB + i * 4096, 4096}));
    }
    EXPECT_EQ(map.badBytes, 512 * KiB);
    EXPECT_EQ(map.rescuedBytes + map.badBytes, map.totalBytes);

    auto expected = sourceBytes_;
    // Pieces that stay unreadable are zeros in the image, which keeps the data after them at its
    // original offset.
    expected.replace(MiB, 512 * KiB, std::string(512 * KiB, '\0'));
    const auto written = testsupport::readFile(image());
    // Compared inside EXPECT_TRUE so that a mismatch does not print 4 MiB of bytes.
    EXPECT_TRUE(written == expected);
    // Chunks after the bad one were not streamed: the digest is the finished image's.
    EXPECT_EQ(map.sha256, digestOf(expected));

    const auto& last = reports_.back();
    EXPECT_EQ(last.passLabel, "Pass 2: Fine 4 KiB Bad-Sector Salvage");
    // Bad bytes count as processed, so the salvage ends at its full total.
    EXPECT_EQ(last.bytesProcessed, last.totalBytes);
    EXPECT_EQ(last.badBlockCount, 128);
}

// Hands out at most 4096 bytes for the read at offset 0, as a device may near a weak spot.
class ShortFirstRead : public pelorin::RawReadSeam {
public:
    ssize_t read(int fd, void* buffer, std::size_t count, std::uint64_t offset) override {
        // Notes the requested offset before the real read, so the test can see where the engine
        // went on.
        offsets.push_back(offset);
        return RawReadSeam::read(fd, buffer, offset == 0 ? std::min<std::size_t>(count, 4096) : count, offset);
    }
    std::vector<std::uint64_t> offsets;
};

TEST_F(ForensicImageEngineTest, AShortReadCarriesOnRightAfterTheBytesItDelivered) {
    const auto from = source(20'000);
    ShortFirstRead shortRead;
    pelorin::ScopedRawReadSeam seam(shortRead);

    const auto map = clone(from, 8192, 512);

    EXPECT_TRUE(map.badRanges.empty());
    EXPECT_EQ(map.rescuedBytes, 20'000u);
    EXPECT_EQ(testsupport::readFile(image()), sourceBytes_);
    ASSERT_GE(shortRead.offsets.size(), 2u);
    // The first read asked for 8192 bytes and got 4096. Going on at 8192 would leave a gap, and
    // treating the chunk as failed would start again at 0.
    EXPECT_EQ(shortRead.offsets[1], 4096u);
}

TEST_F(ForensicImageEngineTest, CancellingDuringSalvageKeepsTheImageAndWritesNoMap) {
    const auto from = source(64 * KiB);
    SimulatedRawMedium medium;
    medium.failReads(32 * KiB, 4096);
    pelorin::ScopedRawReadSeam seam(medium);
    bool salvaging = false;
    const auto cancel = [&] { return salvaging; };

    failure<FileCarvingError::Cancelled, FileCarvingError>([&] {
        // The flag turns on with the first report of the second pass, so by then the first pass
        // has covered the whole source.
        engine_.cloneImage(from, std::nullopt, image(), 4096, 512, false, cancel,
                           [&](const ForensicCloneProgress& p) { salvaging = p.passLabel.starts_with("Pass 2"); });
    });

    EXPECT_FALSE(std::filesystem::exists(mapPath()));
    const auto written = testsupport::readFile(image());
    // The image has its full size after the cancel, with zeros where the failed chunk was.
    ASSERT_EQ(written.size(), sourceBytes_.size());
    EXPECT_EQ(written.substr(0, 32 * KiB), sourceBytes_.substr(0, 32 * KiB));
    EXPECT_EQ(written.substr(32 * KiB, 4096), std::string(4096, '\0'));
}

TEST_F(ForensicImageEngineTest, ResumingRetriesTheBadRangesAndKeepsTheStart) {
    const auto from = source(64 * KiB);
    ForensicImageMap first;
    {
        SimulatedRawMedium medium;
        medium.failReads(8 * KiB, 4096);
        medium.failReads(40 * KiB, 8192);
        pelorin::ScopedRawReadSeam seam(medium);
        first = clone(from, 16 * KiB, 4096);
    }
    // One bad piece at 8 KiB, and two from the 8 KiB fault that starts at 40 KiB.
    ASSERT_EQ(first.badRanges.size(), 3u);
    // The map is taken from a copy under another name; the new one goes beside the image.
    std::filesystem::copy_file(mapPath(), path("copied.json"));
    const auto copied = testsupport::readFile(path("copied.json"));
    // An hour apart, the kept start time and the new update time cannot be mistaken for each
    // other.
    clock_.advance(std::chrono::hours(1));

    const auto resumed = resume(path("copied.json"));

    EXPECT_TRUE(resumed.badRanges.empty());
    EXPECT_EQ(resumed.badBytes, 0u);
    EXPECT_EQ(resumed.rescuedBytes, resumed.totalBytes);
    // The digest is that of the whole repaired image, not of the retried ranges.
    EXPECT_EQ(resumed.sha256, digestOf(sourceBytes_));
    EXPECT_EQ(testsupport::readFile(image()), sourceBytes_);
    EXPECT_EQ(resumed.startedAt, first.startedAt);
    EXPECT_EQ(resumed.updatedAt, clock_.wallNow());
    // The map that was read stays as it was; the result went to the usual path beside the image.
    EXPECT_EQ(testsupport::readFile(path("copied.json")), copied);
    EXPECT_EQ(host::decodeJson<ForensicImageMap>(testsupport::readFile(mapPath())).badRanges.size(), 0u);

    // A final map is returned as it stands, without opening its source or image.
    std::filesystem::remove(from);
    std::filesystem::remove(image());
    const auto before = testsupport::readFile(mapPath());
    EXPECT_TRUE(resume(mapPath()).badRanges.empty());
    EXPECT_EQ(testsupport::readFile(mapPath()), before);
}

TEST_F(ForensicImageEngineTest, AMapThatCannotBeTrustedIsRefusedBeforeAnythingIsWritten) {
    const auto from = source(64 * KiB);
    {
        // Leaves one bad range in the map. Without it the map would be final and returned at once,
        // and the tampered paths would never be looked at.
        SimulatedRawMedium medium;
        medium.failReads(8 * KiB, 4096);
        pelorin::ScopedRawReadSeam seam(medium);
        clone(from, 4096, 4096);
    }
    const auto good = host::decodeJson<ForensicImageMap>(testsupport::readFile(mapPath()));
    const auto imageBefore = testsupport::readFile(image());
    // As large as the real image, so a size check cannot be what refuses the link.
    testsupport::writeFile(dir_ / "victim", std::string(64 * KiB, 'v'));
    std::filesystem::create_symlink(path("victim"), path("out/link.img"));
    testsupport::writeFile(dir_ / "out" / "short.img", "tiny");

    struct Case {
        const char* what;
        std::function<void(ForensicImageMap&)> tamper;
        bool invalidMap;  // else refused as a destination
    };
    const std::vector<Case> cases = {
        {"range past the end",
         [](ForensicImageMap& m) {
             // 60 KiB + 8 KiB = 68 KiB, beyond the 64 KiB source.
             m.badRanges = {{60 * KiB, 8 * KiB}};
         },
         true},
        {"range end overflows",
         [](ForensicImageMap& m) {
             // The end wraps around: 8192 plus the largest 64-bit value is 8191, which looks like
             // a valid end if the sum alone is checked.
             m.badRanges = {{8 * KiB, ~std::uint64_t{0}}};
         },
         true},
        {"image of another size", [&](ForensicImageMap& m) { m.outputImagePath = path("out/short.img"); }, true},
        {"image through a link", [&](ForensicImageMap& m) { m.outputImagePath = path("out/link.img"); }, false},
        {"image is the source", [&](ForensicImageMap& m) { m.outputImagePath = from; }, false},
    };
    for (const auto& c : cases) {
        // Each case changes a new copy, so the alterations do not add up.
        auto map = good;
        c.tamper(map);
        testsupport::writeFile(dir_ / "tampered.json", host::encodeJson(map));
        try {
            resume(path("tampered.json"));
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ForensicCloneError& error) {
            EXPECT_TRUE(c.invalidMap) << c.what;
            // The error names the map that was passed in, not the image it points to.
            EXPECT_EQ(error, ForensicCloneError(ForensicCloneError::InvalidMapFile{path("tampered.json")})) << c.what;
        } catch (const RecoverySafetyError& error) {
            EXPECT_FALSE(c.invalidMap) << c.what << ": " << error.what();
        }
    }
    // Checked after all cases: the link's target, the source and the image still hold their old
    // bytes.
    EXPECT_EQ(testsupport::readFile(path("victim")), std::string(64 * KiB, 'v'));
    EXPECT_EQ(testsupport::readFile(from), sourceBytes_);
    EXPECT_EQ(testsupport::readFile(image()), imageBefore);

    testsupport::writeFile(dir_ / "broken.json", "{ not json");
    const auto broken =
        failure<ForensicCloneError::InvalidMapFile, ForensicCloneError>([&] { resume(path("broken.json")); });
    EXPECT_EQ(broken.path, path("broken.json"));
}

TEST_F(ForensicImageEngineTest, TheSourceItselfIsNeverTheImage) {
    const auto from = source(16 * KiB);
    std::filesystem::create_directories(dir_ / "out");
    // Gives the source a second name. The paths differ, so the engine has to recognise the file
    // itself, and must do so before it opens the target for writing.
    std::filesystem::create_hard_link(from, image());
    for (const auto& target : {from, image()}) {
        const auto refused = failure<RecoverySafetyError::DestinationInsideSourceDirectory, RecoverySafetyError>(
            [&] { engine_.cloneImage(from, std::nullopt, target, 4096, 512, false, {}, {}); });
        EXPECT_EQ(refused.destination, target);
        EXPECT_EQ(testsupport::readFile(from), sourceBytes_) << target;
    }
}

TEST_F(ForensicImageEngineTest, SourcesThatCannotBeCopied) {
    const auto missing =
        failure<FileCarvingError::CannotOpenSource, FileCarvingError>([&] { clone(path("missing.img"), 4096, 512); });
    // The error carries the system's error number along with the path.
    EXPECT_EQ(missing, (FileCarvingError::CannotOpenSource{path("missing.img"), ENOENT}));

    testsupport::writeFile(dir_ / "empty.img", "");
    const auto empty =
        failure<FileCarvingError::EmptySource, FileCarvingError>([&] { clone(path("empty.img"), 4096, 512); });
    EXPECT_EQ(empty.path, path("empty.img"));

    // A descriptor handed in is used and left open.
    const auto from = source(8192);
    const int fd = ::open(from.c_str(), O_RDONLY);
    // The path leads nowhere, so the bytes can only come from the descriptor.
    engine_.cloneImage("/nowhere/source", fd, image(), 4096, 512, false, {}, {});
    EXPECT_EQ(testsupport::readFile(image()), sourceBytes_);
    // F_GETFD fails on a closed descriptor, which makes this a test that it is still open.
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
    char byte = 0;
    EXPECT_EQ(::pread(fd, &byte, 1, 1), 1) << "the caller's descriptor reads as it did before";
    ::close(fd);

    // A path through a link is copied from the image it leads to.
    std::filesystem::create_symlink(from, path("link.img"));
    // Removed so that the copy made above cannot pass for the result of this one.
    std::filesystem::remove(image());
    clone(path("link.img"), 4096, 512);
    EXPECT_EQ(testsupport::readFile(image()), sourceBytes_);
}

TEST_F(ForensicImageEngineTest, AWriteThatDoesNotReachTheImageFailsTheCopy) {
    const auto from = source(64 * KiB);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // it lets the write fail with EFBIG instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    // Copying the old limits keeps the hard limit unchanged, so the soft one can be raised again
    // afterwards.
    struct rlimit small = old;
    small.rlim_cur = 16 * KiB;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The error is kept and checked later, because a failing ASSERT leaves the test at once and
    // must not do so before the limit and the signal handler are restored.
    std::optional<ForensicCloneError> error;
    try {
        clone(from, 4096, 512);
    } catch (const ForensicCloneError& e) {
        error = e;
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    ASSERT_TRUE(error);
    EXPECT_EQ(*error, ForensicCloneError(ForensicCloneError::WriteFailed{image(), EFBIG}));
    EXPECT_FALSE(std::filesystem::exists(mapPath()));
}

TEST_F(ForensicImageEngineTest, DigestsAreComparedWithoutRegardToCase) {
    testsupport::writeFile(dir_ / "image.img", "forensic");
    const auto digest = digestOf("forensic");
    std::string upper = digest;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const auto matching = ForensicImageEngine::verifyImageDigest(path("image.img"), upper);
    EXPECT_TRUE(matching.matches);
    // The digest comes back in lower case, whatever the case of the expected text.
    EXPECT_EQ(matching.actual, digest);
    // An empty expectation never matches, but the digest is still computed and returned.
    const auto empty = ForensicImageEngine::verifyImageDigest(path("image.img"), "");
    EXPECT_FALSE(empty.matches);
    EXPECT_EQ(empty.actual, digest);
    // Surrounding spaces are not trimmed.
    EXPECT_FALSE(ForensicImageEngine::verifyImageDigest(path("image.img"), " " + digest).matches);
    const auto missing = ForensicImageEngine::verifyImageDigest(path("missing.img"), digest);
    EXPECT_FALSE(missing.matches);
    // A file that cannot be read gives no digest and no match, and does not throw.
    EXPECT_FALSE(missing.actual);
}

TEST(ForensicCloneProgress, EstimatesOnlyMeaningfulRemainingTimes) {
    struct Case {
        std::uint64_t done, total;
        double rate;
        std::optional<double> remaining;
    };
    // The first and third cases both work out at 1000 seconds, yet 1000 bytes per second is too
    // slow for an estimate and 2048 is not. The second comes to exactly 14 days, which is already
    // too long, and the last has nothing left to copy.
    for (const auto& c : {Case{0, 1'000'000, 1000, std::nullopt}, Case{0, 14ull * 24 * 3600 * 2048, 2048, std::nullopt},
                          Case{0, 2'048'000, 2048, 1000.0}, Case{10, 10, 1e9, std::nullopt}}) {
        ForensicCloneProgress progress;
        progress.bytesProcessed = c.done;
        progress.totalBytes = c.total;
        progress.throughputBytesPerSec = c.rate;
        EXPECT_EQ(progress.estimatedRemainingSeconds(), c.remaining) << c.total << " at " << c.rate;
    }
    ForensicCloneProgress empty;
    // A total of zero gives 0 and not a division by zero.
    EXPECT_EQ(empty.fractionCompleted(), 0);
    empty.totalBytes = 4;
    empty.bytesProcessed = 1;
    EXPECT_EQ(empty.fractionCompleted(), 0.25);
}

}  // namespace

// Compressed streams, recordings and ISO media files made by the real tools end where their own
// structure ends: whole ones are found whole whatever their size or settings, a cut one never
// reaches past the bytes its structure checked into the file behind it, and two files side by side
// stay two files.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CardScan.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::Filler;
using carving::RawImage;
using pelorin::RecoverableFileItem;
using pelorin::RescueIntegrity;

constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t cluster = 4096;

struct Sample {
    std::string name;
    Bytes bytes;
};

class CarvedStreamEnds : public carving::CardScan {
protected:
    // What the tool writes to standard output, or else to the file `name` given last.
    Bytes made(const std::filesystem::path& tool, std::vector<std::string> arguments, const std::string& name = "") {
        if (!name.empty()) arguments.push_back((dir / name).string());
        const auto run = testsupport::runMediaTool(tool, arguments);
        EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.standardError;
        if (name.empty()) return {run.standardOutput.begin(), run.standardOutput.end()};
        const std::string bytes = testsupport::readFile(dir / name);
        return {bytes.begin(), bytes.end()};
    }

    // `size` bytes of lines of numbers (which compress well) or of noise (which does not).
    std::filesystem::path data(const std::string& name, std::size_t size, bool noise) {
        testsupport::writeFile(dir / name, testsupport::sampleContent(size, noise, static_cast<unsigned>(size)));
        return dir / name;
    }

    // Seconds of a tone at a rate, through ffmpeg's arguments for the container and codec.
    Bytes sound(const std::string& name, const std::string& source, std::vector<std::string> codec) {
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i", source};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        return made(testsupport::ffmpegTool, arguments, name);
    }

    // Each sample alone, in zero and random filler, is found whole; cut after two clusters, with a
    // photo right behind the cut or behind a cleared cluster, it is not whole and ends before the
    // photo, which is found whole.
    void expectWholeAndCutsEndBeforeTheNextFile(const std::vector<Sample>& samples) {
        const Bytes photo = carving::jpeg(false);
        for (const Filler filler : {Filler::zero, Filler::random}) {
            std::size_t at = MiB;
            struct Slot {
                std::size_t wholeAt, cutAt, photoAt;
            };
            std::vector<Slot> slots;
            for (const auto& sample : samples) {
                const std::size_t wholeAt = at;
                const std::size_t cutAt = (wholeAt + sample.bytes.size() + 2 * cluster) / cluster * cluster;
                const std::size_t gap = slots.size() % 2 == 0 ? 0 : cluster;
                slots.push_back({wholeAt, cutAt, cutAt + 2 * cluster + gap});
                at = (slots.back().photoAt + photo.size() + 2 * cluster) / cluster * cluster;
            }
            RawImage image(at + MiB, filler);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const Bytes& bytes = samples[i].bytes;
                image.place(slots[i].wholeAt, bytes);
                image.place(slots[i].cutAt, Bytes(bytes.begin(), bytes.begin() + 2 * cluster));
                image.place(slots[i].photoAt, photo);
            }
            const auto items = scan(image);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                SCOPED_TRACE(samples[i].name + (filler == Filler::zero ? ", zero filler" : ", random filler"));
                expectWhole(items, slots[i].wholeAt, samples[i].bytes);
                const auto* cut = itemAt(items, slots[i].cutAt);
                ASSERT_NE(cut, nullptr);
                EXPECT_NE(cut->integrity, RescueIntegrity::excellent);
                EXPECT_LE(cut->byteOffset + static_cast<std::uint64_t>(cut->byteLength), slots[i].photoAt);
                expectWhole(items, slots[i].photoAt, photo);
            }
        }
    }

};

TEST_F(CarvedStreamEnds, ZstandardFramesAreWholeAndACutFrameHidesNothingBehindIt) {
    const auto text = data("log.txt", 3 * MiB, false);
    const auto noise = data("noise.bin", 600'000, true);
    const auto zstd = [&](std::vector<std::string> options, const std::filesystem::path& input) {
        options.insert(options.begin(), {"-q", "-c"});
        options.push_back(input.string());
        return made(testsupport::zstdTool, options);
    };
    std::vector<Sample> samples{
        {"level 1", zstd({"-1"}, text)},
        {"level 19, four threads", zstd({"-19", "-T4"}, text)},
        {"long window, no checksum, no content size", zstd({"--long=24", "--no-check", "--no-content-size"}, text)},
        // Incompressible: every block is stored raw, which any bytes decode as.
        {"noise", zstd({"-3"}, noise)},
        // The parallel compressor notes each frame's size in a skippable frame before it.
        {"parallel, two frames", made("/usr/bin/pzstd", {"-q", "-c", "-p", "2", "-1", text.string()})},
    };
    const Bytes& parallel = samples.back().bytes;
    ASSERT_GT(parallel.size(), 8u);
    EXPECT_EQ(parallel[0] & 0xF0, 0x50) << "a skippable frame comes first";
    const Bytes frameMagic{0x28, 0xB5, 0x2F, 0xFD};
    EXPECT_NE(std::search(parallel.begin() + 12, parallel.end(), frameMagic.begin(), frameMagic.end()) - parallel.end(),
              0)
        << "and a second frame follows";
    expectWholeAndCutsEndBeforeTheNextFile(samples);
}

// Random bytes hold a skippable frame's magic (any of sixteen) four times a GiB and now and then a
// frame's: where no sound frame header follows, no file begins there, while the real files among
// them are found whole.
TEST_F(CarvedStreamEnds, OnlyFramesThatBeginSoundAreFilesAmongRandomBytes) {
    const auto text = data("log.txt", 400'000, false);
    const Bytes real = made(testsupport::zstdTool, {"-q", "-c", "-3", text.string()});
    const Bytes parallel = made(testsupport::parallelZstdTool, {"-q", "-c", "-p", "2", "-1", text.string()});
    const auto le32 = [](std::uint32_t v) {
        return Bytes{std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    };
    const auto joined = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Bytes frameMagic{0x28, 0xB5, 0x2F, 0xFD};
    std::vector<Sample> strays;
    for (std::uint8_t low = 0; low < 16; ++low) {
        // Sizes of random bytes, one beyond the medium, one landing in the filler.
        const std::uint32_t size = low % 2 == 0 ? 0xC0000000u - low : 1000u + low;
        strays.push_back({"skippable 0x5" + std::to_string(low), joined({std::uint8_t(0x50 | low), 0x2A, 0x4D, 0x18}, le32(size))});
    }
    strays.push_back({"frame magic, reserved descriptor bit", joined(frameMagic, {0x08})});
    strays.push_back({"frame magic, reserved block type", joined(frameMagic, {0x20, 0x10, 0x07, 0x00, 0x00})});
    strays.push_back({"frame magic, block over 128 KiB", joined(frameMagic, {0x20, 0x10, 0x00, 0x00, 0x80})});

    std::vector<std::size_t> strayAt;
    std::size_t at = 64 * 1024;
    for (std::size_t i = 0; i < strays.size(); ++i, at += 64 * 1024) strayAt.push_back(at + i % 7);
    const std::size_t realAt = at;
    const std::size_t parallelAt = (realAt + real.size() + 64 * 1024) / cluster * cluster;
    RawImage image(parallelAt + parallel.size() + MiB, Filler::random);
    for (std::size_t i = 0; i < strays.size(); ++i) image.place(strayAt[i], strays[i].bytes);
    image.place(realAt, real).place(parallelAt, parallel);

    const auto items = scan(image);
    for (std::size_t i = 0; i < strays.size(); ++i) {
        SCOPED_TRACE(strays[i].name);
        EXPECT_EQ(itemAt(items, strayAt[i]), nullptr);
    }
    expectWhole(items, realAt, real);
    expectWhole(items, parallelAt, parallel);
}

// Blocks stored raw, and the frame's stated size and checksum gone with the cut: the cut block's
// size runs over the file behind, and nothing but that size speaks for it.
TEST_F(CarvedStreamEnds, ACutFrameOfRawBlocksDoesNotVouchForWhatItsBlockSizeCovers) {
    const auto noise = data("noise.bin", 600'000, true);
    const Bytes stored =
        made(testsupport::zstdTool, {"-q", "-c", "--no-check", "--no-content-size", noise.string()});
    const Bytes photo = carving::jpeg(false);
    for (const Filler filler : {Filler::zero, Filler::random}) {
        SCOPED_TRACE(filler == Filler::zero ? "zero filler" : "random filler");
        const std::size_t photoAt = MiB + 3 * cluster;
        const auto items = scan(RawImage(3 * MiB, filler)
                                    .place(MiB, Bytes(stored.begin(), stored.begin() + 3 * cluster))
                                    .place(photoAt, photo));
        expectWhole(items, photoAt, photo);
        const auto* cut = itemAt(items, MiB);
        if (cut != nullptr) {
            EXPECT_LE(cut->byteOffset + static_cast<std::uint64_t>(cut->byteLength), photoAt);
        }
    }
}

// Three zero bytes read as an empty block: a frame cut before cleared space keeps what survived
// of it, at most its cut block, and not the zeros up to the end of the card; cut inside a block or
// right behind one.
TEST_F(CarvedStreamEnds, ACutFrameDoesNotRunOnThroughClearedSpace) {
    const auto text = data("log.txt", 2 * MiB, false);
    const Bytes compressed = made(testsupport::zstdTool, {"-q", "-c", "-3", text.string()});
    const auto noise = data("noise.bin", 600'000, true);
    const Bytes stored = made(testsupport::zstdTool, {"-q", "-c", "--no-check", "--no-content-size", noise.string()});
    // Behind the magic number, a descriptor without a content size and the window byte: the
    // second stored block ends where the third one's header begins.
    ASSERT_EQ(stored[4], 0x00);
    std::size_t blockEnd = 6;
    for (int block = 0; block < 2; ++block) {
        blockEnd += 3 + (stored[blockEnd] >> 3 | stored[blockEnd + 1] << 5 | stored[blockEnd + 2] << 13);
    }
    const std::pair<const char*, Bytes> cuts[] = {
        {"inside a compressed block", Bytes(compressed.begin(), compressed.begin() + 3 * cluster)},
        {"right behind a stored block", Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(blockEnd))},
    };
    for (const auto& [where, cut] : cuts) {
        SCOPED_TRACE(where);
        const auto items = scan(RawImage(4 * MiB, Filler::zero).place(MiB, cut));
        const auto* item = itemAt(items, MiB);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(item->byteLength, std::ssize(cut));
        EXPECT_LE(item->byteLength, std::ssize(cut) + 128 * 1024);
        EXPECT_EQ(item->integrity, RescueIntegrity::partial);
    }
}

TEST_F(CarvedStreamEnds, XZStreamsAreWholeAtAnySizeAndACutOneHidesNothingBehindIt) {
    const auto text = data("log.txt", 2 * MiB, false);
    const auto noise = data("noise.bin", 500'000, true);
    const auto xz = [&](std::vector<std::string> options, const std::filesystem::path& input) {
        options.insert(options.begin(), {"-q", "-c"});
        options.push_back(input.string());
        return made(testsupport::xzTool, options);
    };
    expectWholeAndCutsEndBeforeTheNextFile({
        {"level 0", xz({"-0"}, text)},
        {"level 6, sha256 check", xz({"-6", "--check=sha256"}, text)},
        // Threads write every block's sizes into its header.
        {"four threads, small blocks", xz({"-T4", "--block-size=300000"}, text)},
        {"no check, incompressible", xz({"--check=none"}, noise)},
    });
}

// The footer of a stream larger than any fixed search lies at its end: the stream's blocks and
// index lead there.
TEST_F(CarvedStreamEnds, AnXZStreamOverTwentyFiveMebibytesIsFoundWhole) {
    const auto noise = data("big.bin", 27 * MiB, true);
    const Bytes big = made(testsupport::xzTool, {"-q", "-c", "-0", "-T2", noise.string()});
    ASSERT_GT(big.size(), 26 * MiB);
    const auto items = scan(RawImage(big.size() + 2 * MiB, Filler::random).place(MiB, big));
    expectWhole(items, MiB, big);
}

// A second brand box begins a new file, even right where the first file's last box ends.
TEST_F(CarvedStreamEnds, ISOMediaFilesSideBySideAreTwoFiles) {
    const auto video = [&](const std::string& name, std::vector<std::string> options) {
        return sound(name, "testsrc=size=96x64:rate=10:duration=1",
                     [&] {
                         std::vector<std::string> all{"-c:v", "mpeg4", "-q:v", "5"};
                         all.insert(all.end(), options.begin(), options.end());
                         return all;
                     }());
    };
    const auto picture = [&](const std::string& name, int seed) {
        return made(testsupport::convertTool, {"-size", "64x48", "-seed", std::to_string(seed), "plasma:fractal"},
                    name);
    };
    const Sample kinds[] = {
        {"MP4", video("a.mp4", {})},
        {"MP4 with its index first", video("b.mp4", {"-movflags", "+faststart"})},
        {"MOV", video("c.mov", {})},
        {"3GP", sound("d.3gp", "testsrc=size=176x144:rate=10:duration=1", {"-c:v", "h263", "-q:v", "5"})},
        {"M4A", sound("e.m4a", "sine=frequency=440:duration=1", {"-c:a", "aac", "-b:a", "32k"})},
        {"HEIC", picture("f.heic", 1)},
        {"AVIF", picture("g.avif", 2)},
    };
    std::vector<std::pair<const Sample*, const Sample*>> pairs;
    for (const auto& first : kinds) pairs.emplace_back(&first, &first);
    pairs.emplace_back(&kinds[5], &kinds[6]);
    pairs.emplace_back(&kinds[0], &kinds[4]);
    std::size_t at = MiB;
    std::vector<std::size_t> offsets;
    for (const auto& [first, second] : pairs) {
        offsets.push_back(at);
        at = (at + first->bytes.size() + second->bytes.size() + 2 * cluster) / cluster * cluster;
    }
    RawImage image(at + MiB, Filler::zero);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        image.place(offsets[i], pairs[i].first->bytes).place(offsets[i] + pairs[i].first->bytes.size(),
                                                             pairs[i].second->bytes);
    }
    const auto items = scan(image);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE(pairs[i].first->name + " then " + pairs[i].second->name);
        // The first file's last box ends where a box begins, which vouches for it.
        expectWhole(items, offsets[i], pairs[i].first->bytes);
        const auto* second = itemAt(items, offsets[i] + pairs[i].first->bytes.size());
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->byteLength, std::ssize(pairs[i].second->bytes));
        // Whole, though media data last in a file are taken on their size.
        EXPECT_NE(second->integrity, RescueIntegrity::partial) << second->notes;
    }
}

// A chained stream's links carry the settings of the first, each under a serial number of its own;
// a second file in a row (the same file again, or another codec) is a file of its own.
TEST_F(CarvedStreamEnds, OggFilesInARowAreFilesOfTheirOwnWhileAChainedStreamStaysOne) {
    const auto vorbis = [&](const std::string& name, int serial, const std::string& tone) {
        return sound(name, "sine=frequency=" + tone + ":duration=3",
                     {"-c:a", "libvorbis", "-fflags", "+bitexact", "-serial_offset", std::to_string(serial)});
    };
    const Bytes first = vorbis("first.ogg", 11, "440");
    const Bytes second = vorbis("second.ogg", 12, "660");
    const Bytes opus = sound("third.opus.ogg", "sine=frequency=440:duration=3", {"-c:a", "libopus", "-fflags",
                                                                                  "+bitexact", "-serial_offset", "13"});
    // A picture and a sound stream side by side in each link.
    const auto video = [&](const std::string& name, int serial) {
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc=size=64x48:rate=10:duration=2", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=2", "-c:v", "libtheora", "-c:a", "libvorbis",
                                           "-fflags", "+bitexact", "-serial_offset", std::to_string(serial)};
        return made(testsupport::ffmpegTool, arguments, name);
    };
    const auto joined = [](Bytes one, const Bytes& other) {
        one.insert(one.end(), other.begin(), other.end());
        return one;
    };
    const Bytes chains[] = {joined(first, second), joined(video("a.ogv", 21), video("b.ogv", 31))};

    const std::pair<Bytes, Bytes> pairs[] = {
        {first, first}, {first, opus}, {opus, first}, {video("c.ogv", 41), second}, {first, video("d.ogv", 51)}};
    std::size_t at = MiB;
    RawImage image(8 * MiB, Filler::random);
    std::vector<std::size_t> chainOffsets;
    for (const auto& chained : chains) {
        chainOffsets.push_back(at);
        image.place(at, chained);
        at = (at + chained.size() + 2 * cluster) / cluster * cluster;
    }
    std::vector<std::size_t> offsets;
    for (const auto& [one, other] : pairs) {
        offsets.push_back(at);
        image.place(at, one).place(at + one.size(), other);
        at = (at + one.size() + other.size() + 2 * cluster) / cluster * cluster;
    }
    ASSERT_LT(at, 8 * MiB);
    const auto items = scan(image);
    for (std::size_t i = 0; i < std::size(chains); ++i) {
        SCOPED_TRACE("chained stream " + std::to_string(i));
        expectWhole(items, chainOffsets[i], chains[i]);
    }
    for (std::size_t i = 0; i < std::size(pairs); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        expectWhole(items, offsets[i], pairs[i].first);
        expectWhole(items, offsets[i] + pairs[i].first.size(), pairs[i].second);
    }
}

// Pages cut out of a stream leave a gap in its page numbers, where the recording ends.
TEST_F(CarvedStreamEnds, AnOggStreamEndsWherePagesAreMissing) {
    const Bytes whole = sound("tune.ogg", "anoisesrc=d=6:c=pink:r=44100:a=0.1:s=3",
                              {"-c:a", "libvorbis", "-page_duration", "100000"});
    const std::string text(whole.begin(), whole.end());
    std::vector<std::size_t> pages;
    for (auto at = text.find("OggS"); at != std::string::npos; at = text.find("OggS", at + 1)) pages.push_back(at);
    ASSERT_GT(pages.size(), 12u);
    const std::size_t gapAt = pages[pages.size() / 2];
    Bytes damaged(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(gapAt));
    damaged.insert(damaged.end(), whole.begin() + static_cast<std::ptrdiff_t>(pages[pages.size() / 2 + 2]),
                   whole.end());

    const auto items = scan(RawImage(4 * MiB, Filler::zero).place(MiB, damaged));
    const auto* item = itemAt(items, MiB);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(gapAt));
    EXPECT_NE(item->integrity, RescueIntegrity::excellent);
}

// The frames of a recording are pictures of their own: a cut one keeps the frames that survived,
// up to the file behind it, and no frame ends it.
TEST_F(CarvedStreamEnds, ACutMotionJPEGRecordingKeepsItsFramesUpToTheNextFile) {
    const Bytes next = made(testsupport::convertTool, {"-size", "64x48", "-seed", "4", "plasma:fractal"}, "next.png");
    const std::vector<Sample> recordings{
        {"avi", sound("motion.avi", "testsrc=size=320x240:rate=10:duration=3", {"-c:v", "mjpeg", "-q:v", "3"})},
        // Its index last, lost with the cut.
        {"mov", sound("motion.mov", "testsrc=size=320x240:rate=10:duration=3", {"-c:v", "mjpeg", "-q:v", "3"})},
    };
    for (const auto& [name, recording] : recordings) {
        ASSERT_GT(recording.size(), 24 * cluster);
        for (const std::size_t kept : {6 * cluster, 20 * cluster}) {
            for (const Filler filler : {Filler::zero, Filler::random}) {
                SCOPED_TRACE(name + ", " + std::to_string(kept) + " bytes kept" +
                             (filler == Filler::zero ? ", zero filler" : ""));
                const Bytes cut(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(kept));
                const auto items = scan(RawImage(3 * MiB, filler).place(MiB, cut).place(MiB + kept, next));
                const auto* item = itemAt(items, MiB);
                ASSERT_NE(item, nullptr);
                EXPECT_EQ(item->byteLength, std::ssize(cut));
                EXPECT_EQ(item->integrity, RescueIntegrity::partial);
                for (const auto& other : items) {
                    EXPECT_FALSE(other.byteOffset > MiB && other.byteOffset < MiB + kept) << other.displayName;
                }
                expectWhole(items, MiB + kept, next);
            }
        }
    }
}

// Written to a pipe, the encoder cannot go back to note the sample count: the last, shorter frame
// still belongs to the recording, found by its checksum.
TEST_F(CarvedStreamEnds, AFLACWrittenToAPipeKeepsItsLastFrame) {
    for (const std::string seconds : {"1.3", "4.7"}) {
        SCOPED_TRACE(seconds + " s");
        const Bytes piped = sound("", "anoisesrc=d=" + seconds + ":c=pink:r=44100:a=0.2:s=5",
                                  {"-c:a", "flac", "-f", "flac", "-"});
        ASSERT_GT(piped.size(), 26u);
        // The sample count: 36 bits from the low half of the stream information's byte 13.
        ASSERT_TRUE((piped[21] & 0x0F) == 0 && std::all_of(piped.begin() + 22, piped.begin() + 26,
                                                           [](std::uint8_t byte) { return byte == 0; }))
            << "a pipe leaves the sample count unstated";
        const Bytes photo = carving::jpeg(false);
        for (const std::size_t gap : {std::size_t{0}, std::size_t{7}}) {
            const auto items =
                scan(RawImage(4 * MiB, Filler::random).place(MiB, piped).place(MiB + piped.size() + gap, photo));
            expectWhole(items, MiB, piped);
            expectWhole(items, MiB + piped.size() + gap, photo);
        }
    }
}

}  // namespace

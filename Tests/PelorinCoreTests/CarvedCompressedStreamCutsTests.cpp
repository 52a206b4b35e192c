// Zstandard, 7z and XZ files made by the real tools, cut where a cluster ends with a photo right
// behind the cut: what only a block's size or a stated content size speaks for never passes for
// whole, and the photo is listed. A file of several frames is one item, whole or cut; an XZ stream
// whose index does not list the blocks walked is not whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FormatChecksums.hpp"
#include "PelorinCoreTests/Support/CardScan.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::ByteWriter;
using carving::Filler;
using carving::RawImage;
using pelorin::RescueIntegrity;

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;
constexpr std::size_t cluster = 4096;

struct Sample {
    std::string name;
    Bytes bytes;
};

// A sample cut after `kept` bytes.
struct Cut {
    const Sample* sample;
    std::size_t kept;
};

std::uint32_t word(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::size_t clusterAfter(std::size_t at) { return (at + cluster) / cluster * cluster; }

class CarvedCompressedStreamCuts : public carving::CardScan {
protected:
    // What the tool writes to standard output.
    Bytes made(const std::filesystem::path& tool, std::vector<std::string> arguments) {
        const auto run = testsupport::runMediaTool(tool, arguments);
        EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.standardError;
        return {run.standardOutput.begin(), run.standardOutput.end()};
    }
    Bytes zstd(std::vector<std::string> options, const std::filesystem::path& input) {
        options.insert(options.begin(), {"-q", "-c"});
        options.push_back(input.string());
        return made(testsupport::zstdTool, options);
    }

    // `size` bytes of lines of numbers (which compress well) or of noise (which does not).
    std::filesystem::path data(const std::string& name, std::size_t size, bool noise, unsigned seed = 1) {
        testsupport::writeFile(dir / name, testsupport::sampleContent(size, noise, seed));
        return dir / name;
    }

    // Each cut in zero and random filler with the photo right behind it: the photo is listed whole,
    // and the cut file is listed, not whole, and ends before the photo.
    void expectCutsEndBeforeThePhoto(const std::vector<Cut>& cuts) {
        const Bytes photo = carving::jpeg(false);
        for (const Filler filler : {Filler::zero, Filler::random}) {
            std::vector<std::size_t> starts;
            std::size_t at = MiB;
            for (const Cut& cut : cuts) {
                starts.push_back(at);
                at = clusterAfter(at + cut.kept + photo.size());
            }
            RawImage image(at + MiB, filler);
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                const Bytes& bytes = cuts[i].sample->bytes;
                image.place(starts[i], Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i].kept)));
                image.place(starts[i] + cuts[i].kept, photo);
            }
            const auto items = scan(image);
            for (std::size_t i = 0; i < cuts.size(); ++i) {
                SCOPED_TRACE(cuts[i].sample->name + " cut after " + std::to_string(cuts[i].kept) + " bytes, " +
                             (filler == Filler::zero ? "zero filler" : "random filler"));
                const std::size_t photoAt = starts[i] + cuts[i].kept;
                expectWhole(items, photoAt, photo);
                const auto* item = itemAt(items, starts[i]);
                ASSERT_NE(item, nullptr);
                EXPECT_NE(item->integrity, RescueIntegrity::excellent) << item->notes;
                EXPECT_LE(item->byteOffset + static_cast<std::uint64_t>(item->byteLength), photoAt) << item->notes;
            }
        }
    }
};

// Every sample cut where its first cluster, half of it and its last whole cluster end.
TEST_F(CarvedCompressedStreamCuts, AZstandardFileCutAnywhereIsNeverWholeAndTheFileBehindIsListed) {
    const auto text = data("log.txt", 2 * MiB, false);
    const auto noise = data("noise.bin", 600'000, true);
    // Compressible lines, then noise: compressed blocks, and then stored ones to the end.
    const auto mixed = dir / "mixed.bin";
    testsupport::writeFile(mixed, testsupport::readFile(data("lines.txt", 300'000, false, 2)) +
                                      testsupport::readFile(data("tail.bin", 300'000, true, 3)));
    const std::vector<Sample> samples{
        {"level 1", zstd({"-1"}, text)},
        {"level 19", zstd({"-19"}, text)},
        {"long window", zstd({"--long=24", "-3"}, text)},
        {"four threads", zstd({"-T4", "-3"}, text)},
        // Stored blocks that any bytes decode as, the content size stated and nothing else to check.
        {"noise, no checksum", zstd({"--no-check"}, noise)},
        {"noise, no checksum, no content size", zstd({"--no-check", "--no-content-size"}, noise)},
        {"compressed then stored blocks, no checksum", zstd({"--no-check"}, mixed)},
        {"noise from a pipe, no checksum",
         made("/bin/sh",
              {"-c", "cat '" + noise.string() + "' | " + testsupport::zstdTool.string() + " -q -c --no-check"})},
        {"parallel, two frames", made(testsupport::parallelZstdTool, {"-q", "-c", "-p", "2", "-1", text.string()})},
    };
    std::vector<Cut> cuts;
    for (const auto& sample : samples) {
        ASSERT_GT(sample.bytes.size(), 3 * cluster) << sample.name;
        for (const std::size_t kept : {cluster, sample.bytes.size() / 2 / cluster * cluster,
                                       (sample.bytes.size() - 1) / cluster * cluster}) {
            cuts.push_back({&sample, kept});
        }
    }
    expectCutsEndBeforeThePhoto(cuts);
}

// Frames written one after another by the parallel compressor (each behind a skippable frame that
// notes its size) and in the seekable layout (frames, then a seek table listing them): one item
// when whole, and one cut item when cut in a later frame or right behind a note.
TEST_F(CarvedCompressedStreamCuts, AFileOfSeveralFramesIsOneItemWholeOrCut) {
    // The parallel compressor cuts its input in pieces of 2 MiB at this level.
    const auto text = data("log.txt", 3 * MiB, false);
    const Bytes parallel = made(testsupport::parallelZstdTool, {"-q", "-c", "-p", "2", "-1", text.string()});
    const Bytes note{0x50, 0x2A, 0x4D, 0x18, 0x04, 0x00, 0x00, 0x00};
    ASSERT_TRUE(std::equal(note.begin(), note.end(), parallel.begin()));
    const auto second = std::search(parallel.begin() + 12, parallel.end(), note.begin(), note.end());
    const auto secondNote = static_cast<std::size_t>(second - parallel.begin());
    ASSERT_LT(secondNote + 12 + 2 * cluster, parallel.size()) << "a second frame follows the first";

    ByteWriter seekable;
    ByteWriter table;
    std::vector<std::size_t> frameEnds;
    for (unsigned part = 0; part < 3; ++part) {
        const Bytes frame = zstd({"-3"}, data("part" + std::to_string(part), 300'000, false, 10 + part));
        seekable.append(frame);
        frameEnds.push_back(seekable.bytes().size());
        table.le32(static_cast<std::uint32_t>(frame.size())).le32(300'000);
    }
    table.le32(3).raw({0x00}).le32(0x8F92EAB1);
    const Bytes entries = table.bytes();
    seekable.le32(0x184D2A5E).le32(static_cast<std::uint32_t>(entries.size())).append(entries);
    const Sample samples[] = {{"parallel, two frames", parallel}, {"seekable, three frames", seekable.bytes()}};

    const Bytes photo = carving::jpeg(false);
    const std::size_t secondFrames[] = {secondNote + 12, frameEnds[0]};
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        const Sample& sample = samples[i];
        SCOPED_TRACE(sample.name);
        const auto items = scan(RawImage(sample.bytes.size() + 3 * MiB, Filler::random)
                                    .place(MiB, sample.bytes)
                                    .place(clusterAfter(MiB + sample.bytes.size()), photo));
        expectWhole(items, MiB, sample.bytes);
        EXPECT_EQ(itemAt(items, MiB + secondFrames[i]), nullptr) << "the second frame is no item of its own";
    }
    expectCutsEndBeforeThePhoto({
        {&samples[0], secondNote + 12},
        {&samples[0], clusterAfter(secondNote + 12)},
        {&samples[1], clusterAfter(frameEnds[0])},
        {&samples[1], clusterAfter(frameEnds[1])},
    });
}

// A 7z archive keeps its header behind the packed streams: cut anywhere before it, the archive is
// listed as cut, up to the photo behind it or to the end of the source.
TEST_F(CarvedCompressedStreamCuts, ACut7zArchiveIsListedAsCut) {
    const auto noise = data("noise.bin", 300'000, true);
    const auto archive = dir / "noise.7z";
    const auto run =
        testsupport::runMediaTool(testsupport::sevenZipTool, {"a", "-bd", "-t7z", archive.string(), noise.string()});
    ASSERT_EQ(run.exitCode, 0) << run.standardError;
    const std::string written = testsupport::readFile(archive);
    const Sample sample{"7z of noise", Bytes(written.begin(), written.end())};
    std::vector<Cut> cuts;
    for (const std::size_t kept : {cluster, sample.bytes.size() / 2 / cluster * cluster,
                                   (sample.bytes.size() - 1) / cluster * cluster}) {
        cuts.push_back({&sample, kept});
    }
    expectCutsEndBeforeThePhoto(cuts);
    const std::size_t kept = sample.bytes.size() / 2 / cluster * cluster;
    const auto items =
        scan(RawImage(MiB + kept, Filler::random).place(MiB, Bytes(sample.bytes.begin(), sample.bytes.begin() + kept)));
    const auto* item = itemAt(items, MiB);
    ASSERT_NE(item, nullptr) << "cut by the end of the source";
    EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(kept));
    EXPECT_EQ(item->integrity, RescueIntegrity::partial);
}

// A stream's index lists each block's sizes under a CRC-32, and the footer gives the index's size:
// an index that lists other sizes, another count, or fails its CRC does not end the stream whole.
TEST_F(CarvedCompressedStreamCuts, AnXZIndexThatDoesNotListTheBlocksWalkedLeavesTheStreamCut) {
    const auto text = data("log.txt", MiB, false);
    const Bytes stream = made(testsupport::xzTool, {"-q", "-c", "-6", "-T2", "--block-size=200000", text.string()});
    // The footer's backward size gives where the index begins: an indicator, the count, each
    // block's unpadded and uncompressed sizes, padding and the CRC-32.
    const std::size_t footerAt = stream.size() - 12;
    const std::size_t indexAt = footerAt - (static_cast<std::size_t>(word(stream, footerAt + 4)) + 1) * 4;
    ASSERT_EQ(stream[indexAt], 0x00);
    ASSERT_GT(stream[indexAt + 1], 1) << "several blocks";
    const auto withIndexCRC = [&](Bytes bytes) {
        const auto crc = pelorin::FormatChecksums::crc32(
            std::span(bytes).subspan(indexAt, footerAt - 4 - indexAt));
        for (int i = 0; i < 4; ++i) {
            bytes[footerAt - 4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
        }
        return bytes;
    };
    // The first block's unpadded size (its first byte, a seven-bit integer of two or more bytes).
    Bytes otherSize = stream;
    otherSize[indexAt + 2] ^= 0x04;
    Bytes otherCount = stream;
    otherCount[indexAt + 1] -= 1;
    Bytes badCRC = stream;
    badCRC[footerAt - 1] ^= 0x01;
    const Sample faults[] = {
        {"another block size listed", withIndexCRC(otherSize)},
        {"one block fewer counted", withIndexCRC(otherCount)},
        {"the index's CRC broken", badCRC},
    };
    RawImage image(6 * MiB, Filler::random);
    image.place(MiB, stream);
    for (std::size_t i = 0; i < std::size(faults); ++i) image.place((i + 2) * MiB, faults[i].bytes);
    const auto items = scan(image);
    expectWhole(items, MiB, stream);
    for (std::size_t i = 0; i < std::size(faults); ++i) {
        SCOPED_TRACE(faults[i].name);
        const auto* item = itemAt(items, (i + 2) * MiB);
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->integrity, RescueIntegrity::excellent) << item->notes;
    }
}

}  // namespace

// Files whose end only their own structure shows, made by the real tools where one on the machine
// writes the kind and crafted where the point is a rare or hostile layout: a recording cut inside
// its clusters keeps the blocks that survived, a FLAC stream written to a pipe keeps its last
// frame, stray TIFF signatures make no file, the older RAR layout and the newer Blender header are
// walked to their end, and a gzip file right behind another is a file of its own.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <sstream>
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

void putLE(Bytes& bytes, std::size_t at, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void append(Bytes& bytes, std::string_view text) { bytes.insert(bytes.end(), text.begin(), text.end()); }

class CarvedWalkEnds : public carving::CardScan {
protected:
    // What a shell pipeline writes to standard output.
    Bytes piped(const std::string& command) {
        const auto run = testsupport::runMediaTool("/bin/sh", {"-c", command});
        EXPECT_EQ(run.exitCode, 0) << command << ": " << run.standardError;
        return {run.standardOutput.begin(), run.standardOutput.end()};
    }

    // Each sample whole in zero and random filler, with a photo right behind it: both are found
    // whole, the sample ending where the photo begins.
    void expectWholeBeforeAPhotoAtGapZero(const std::vector<std::pair<std::string, Bytes>>& samples) {
        const Bytes photo = carving::jpeg(false);
        for (const Filler filler : {Filler::zero, Filler::random}) {
            RawImage image(samples.size() * MiB + MiB, filler);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                image.place((i + 1) * MiB, samples[i].second).place((i + 1) * MiB + samples[i].second.size(), photo);
            }
            const auto items = scan(image);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                SCOPED_TRACE(samples[i].first + (filler == Filler::zero ? ", zero filler" : ", random filler"));
                expectWhole(items, (i + 1) * MiB, samples[i].second);
                expectWhole(items, (i + 1) * MiB + samples[i].second.size(), photo);
            }
        }
    }

};

// Many blocks in each cluster: cut inside one, by the end of the source or with another recording
// right behind (whose own elements past its start must not pass for the cut cluster's). It keeps
// every byte that survived up to the next file, the cut block's too.
TEST_F(CarvedWalkEnds, ACutRecordingKeepsEveryByteThatSurvived) {
    const auto path = dir / "blocks.mkv";
    piped("/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10:duration=2 -c:v mpeg4 -q:v 4 " +
          path.string());
    const std::string file = testsupport::readFile(path);
    const Bytes recording(file.begin(), file.end());
    const auto frames = testsupport::packets(path);
    for (const std::size_t cut : {std::size_t{8192}, std::size_t{8192 + 7}}) {
        const Bytes survived(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(cut));
        {
            SCOPED_TRACE(std::to_string(cut) + ", by the end of the source");
            // The cut runs through a frame, with several whole ones before it.
            const auto firstCut =
                std::ranges::find_if(frames, [&](const testsupport::Packet& p) { return p.at + p.size > cut; });
            ASSERT_GT(firstCut - frames.begin(), 3);
            ASSERT_NE(firstCut, frames.end());
            const std::size_t at = MiB - cut;
            const auto items = scan(RawImage(MiB, Filler::random).place(at, survived));
            const auto* item = itemAt(items, at);
            ASSERT_NE(item, nullptr);
            // Every byte that survived, the cut frame's too.
            EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(cut));
            EXPECT_EQ(item->integrity, RescueIntegrity::partial);
            EXPECT_NE(item->notes.find(std::to_string(item->byteLength) + " of the " +
                                       std::to_string(recording.size()) + " bytes its header states"),
                      std::string::npos)
                << item->notes;
        }
        for (const Filler filler : {Filler::zero, Filler::random}) {
            SCOPED_TRACE(std::to_string(cut) + (filler == Filler::zero ? ", zero filler" : ", random filler") +
                         ", a recording right behind");
            const auto items = scan(RawImage(2 * MiB, filler).place(MiB, survived).place(MiB + cut, recording));
            expectWhole(items, MiB + cut, recording);
            const auto* item = itemAt(items, MiB);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->integrity, RescueIntegrity::partial);
            EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(cut));
        }
    }
}

// Motion-JPEG frames, one block each: every frame is a photo of its own, and a recording cut
// inside its clusters kept only its headers once the first frame counted as the next file.
TEST_F(CarvedWalkEnds, TheFramesOfACutRecordingAreItsOwnUpToTheNextFile) {
    const auto path = dir / "frames.mkv";
    piped("/usr/bin/ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 3 -c:v mjpeg -q:v 8 " +
          path.string());
    const std::string file = testsupport::readFile(path);
    const Bytes recording(file.begin(), file.end());
    const std::size_t cut = recording.size() * 3 / 5;
    const Bytes survived(recording.begin(), recording.begin() + static_cast<std::ptrdiff_t>(cut));
    const Bytes photo = carving::jpeg(false);
    for (const Filler filler : {Filler::zero, Filler::random}) {
        for (const std::size_t gap : {std::size_t{0}, cluster}) {
            SCOPED_TRACE(std::string(filler == Filler::zero ? "zero filler" : "random filler") + ", gap " +
                         std::to_string(gap));
            const std::size_t photoAt = MiB + cut + gap;
            const auto items = scan(RawImage(3 * MiB, filler).place(MiB, survived).place(photoAt, photo));
            const auto* item = itemAt(items, MiB);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->integrity, RescueIntegrity::partial);
            EXPECT_EQ(item->byteOffset + static_cast<std::uint64_t>(item->byteLength), photoAt);
            expectWhole(items, photoAt, photo);
            EXPECT_EQ(std::ranges::count_if(items, [&](const RecoverableFileItem& i) {
                          return i.byteOffset > MiB && i.byteOffset < photoAt;
                      }),
                      0)
                << "a frame of the recording listed as a photo";
        }
    }
}

// A FLAC stream written to a pipe states no sample count (nor frame sizes, from flac): of one
// whose samples fill its blocks exactly, the last block is as long as all the others.
TEST_F(CarvedWalkEnds, AStreamWrittenToAPipeKeepsItsLastFrame) {
    const std::string tone = "/usr/bin/ffmpeg -v error -f lavfi -i sine=frequency=440:sample_rate=44100 -af "
                             "atrim=end_sample=";
    const std::string toFlac = " -f s16le -ac 2 - | /usr/bin/flac -s --force-raw-format --endian=little --sign=signed "
                               "--channels=2 --bps=16 --sample-rate=44100 ";
    const std::vector<std::pair<std::string, Bytes>> samples{
        {"flac, three blocks of 4096", piped(tone + "12288" + toFlac + "-c -")},
        {"flac -8, five blocks of 4096", piped(tone + "20480" + toFlac + "-8 -c -")},
        {"flac, noise", piped("/usr/bin/ffmpeg -v error -f lavfi -i anoisesrc=sample_rate=44100:seed=7 -af "
                              "atrim=end_sample=8192" + toFlac + "-c -")},
        {"flac, 24 bits in six channels", piped(tone + "8192 -f s24le -ac 6 - | /usr/bin/flac -s --force-raw-format "
                                                "--endian=little --sign=signed --channels=6 --bps=24 "
                                                "--sample-rate=44100 -c -")},
        {"ffmpeg, three blocks of 4608", piped(tone + "13824 -ac 1 -c:a flac -f flac -")},
    };
    for (const auto& [name, bytes] : samples) {
        ASSERT_GT(bytes.size(), 42u) << name;
        EXPECT_EQ(bytes[21] & 0x0F, 0) << name;
        EXPECT_EQ(bytes[22] | bytes[23] | bytes[24] | bytes[25], 0) << name << ": no sample count";
    }
    expectWholeBeforeAPhotoAtGapZero(samples);

    // Cut inside its last frame, or with the last frame's CRC-16 changed: that frame is not vouched
    // for, and the stream is not whole.
    const Bytes& stream = samples.front().second;
    Bytes changedChecksum = stream;
    changedChecksum.back() ^= 0x01;
    for (const Bytes& damaged : {Bytes(stream.begin(), stream.end() - 700), changedChecksum}) {
        const auto items = scan(RawImage(2 * MiB, Filler::random).place(MiB, damaged));
        const auto* item = itemAt(items, MiB);
        ASSERT_NE(item, nullptr);
        EXPECT_NE(item->integrity, RescueIntegrity::excellent) << damaged.size();
    }
}

// A TIFF's header is four bytes; it makes a file only where a sound first directory stands where
// it points.
TEST_F(CarvedWalkEnds, ATIFFSignatureMakesAFileOnlyWithASoundFirstDirectory) {
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    // A directory of `entries` entries (of one value each, held in the entry) at 8, then a
    // next-directory offset of 0 and the strip, in little-endian order.
    const auto tiff = [](std::vector<Entry> entries, std::uint32_t first = 8) {
        Bytes bytes{'I', 'I', 42, 0, 0, 0, 0, 0};
        putLE(bytes, 4, first, 4);
        bytes.resize(200 + 4096, 0x5A);
        putLE(bytes, 8, entries.size(), 2);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            putLE(bytes, 10 + i * 12, entries[i].tag, 2);
            putLE(bytes, 12 + i * 12, entries[i].type, 2);
            putLE(bytes, 14 + i * 12, 1, 4);
            putLE(bytes, 18 + i * 12, entries[i].value, 4);
        }
        putLE(bytes, 10 + entries.size() * 12, 0, 4);
        return bytes;
    };
    // 64 by 64 pixels of 8 bits, one strip of 4,096 bytes at 200.
    const std::vector<Entry> sound{{256, 3, 64}, {257, 3, 64}, {258, 3, 8}, {262, 3, 1}, {273, 4, 200}, {279, 4, 4096}};
    std::mt19937 random(11);
    Bytes strayLE{'I', 'I', 42, 0};
    Bytes strayBE{'M', 'M', 0, 42};
    for (Bytes* stray : {&strayLE, &strayBE}) {
        while (stray->size() < 8192) stray->push_back(static_cast<std::uint8_t>(random()));
    }
    struct Case {
        std::string name;
        Bytes bytes;
        bool isFile;
    };
    const std::vector<Case> cases{
        {"sound directory", tiff(sound), true},
        {"stray II*0 in random bytes", strayLE, false},
        {"stray MM0* in random bytes", strayBE, false},
        {"directory past the source", tiff(sound, 0x7FFF'0000), false},
        {"no entries", tiff({}), false},
        {"an unknown field type", tiff({{256, 3, 64}, {257, 99, 64}, {273, 4, 200}, {279, 4, 4096}}), false},
        {"tags out of order", tiff({{257, 3, 64}, {256, 3, 64}, {273, 4, 200}, {279, 4, 4096}}), false},
    };
    for (const Filler filler : {Filler::zero, Filler::random}) {
        RawImage image((cases.size() + 1) * 64 * 1024, filler);
        for (std::size_t i = 0; i < cases.size(); ++i) image.place((i + 1) * 64 * 1024, cases[i].bytes);
        const auto items = scan(image);
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].name + (filler == Filler::zero ? ", zero filler" : ", random filler"));
            const auto* item = itemAt(items, (i + 1) * 64 * 1024);
            EXPECT_EQ(item != nullptr, cases[i].isFile) << (item != nullptr ? item->notes : "");
        }
    }
}

// The older RAR layout: the marker block, the archive header, a file stored in it, the end of the
// archive; each header behind a CRC-16 that is the low half of a CRC-32 over the rest of it.
Bytes rar4Block(std::uint8_t type, std::uint16_t flags, Bytes fields) {
    Bytes block(7, 0);
    block[2] = type;
    putLE(block, 3, flags, 2);
    block.insert(block.end(), fields.begin(), fields.end());
    putLE(block, 5, block.size(), 2);
    putLE(block, 0, crc32(0, block.data() + 2, static_cast<uInt>(block.size() - 2)) & 0xFFFF, 2);
    return block;
}

Bytes rar4(std::size_t dataBytes) {
    Bytes archive{'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    const auto add = [&](const Bytes& bytes) { archive.insert(archive.end(), bytes.begin(), bytes.end()); };
    add(rar4Block(0x73, 0, Bytes(6, 0)));
    const std::string name = "notes.txt";
    Bytes file(25, 0);
    putLE(file, 0, dataBytes, 4);   // packed size
    putLE(file, 4, dataBytes, 4);   // unpacked size
    file[8] = 2;                    // made on Windows
    file[17] = 29;                  // version needed
    file[18] = 0x30;                // stored
    putLE(file, 19, name.size(), 2);
    append(file, name);
    add(rar4Block(0x74, 0x8000, file));
    Bytes data(dataBytes);
    std::mt19937 random(5);
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    add(data);
    add(rar4Block(0x7B, 0x4000, {}));
    return archive;
}

// The newer Blender header states its size (17 bytes) and its blocks' 64-bit lengths: a code, a
// structure index, an old pointer, the length and a count, 32 bytes.
Bytes blenderWithSizedHeader(std::size_t dataBlocks) {
    Bytes file;
    append(file, "BLENDER17-01v0500");
    const auto block = [&](std::string_view code, std::size_t length) {
        Bytes head(32, 0);
        std::copy(code.begin(), code.end(), head.begin());
        putLE(head, 8, 0x7F00'1234'5678, 8);
        putLE(head, 16, length, 8);
        putLE(head, 24, 1, 8);
        file.insert(file.end(), head.begin(), head.end());
        file.insert(file.end(), length, static_cast<std::uint8_t>(0x40 + file.size() % 31));
    };
    block("GLOB", 1024);
    for (std::size_t i = 0; i < dataBlocks; ++i) block("DATA", 700 + 13 * i);
    block("DNA1", 4000);
    block("ENDB", 0);
    return file;
}

TEST_F(CarvedWalkEnds, TheOlderRARLayoutAndTheNewerBlenderHeaderAreWalkedToTheirEnd) {
    expectWholeBeforeAPhotoAtGapZero({
        {"rar 4, small", rar4(3000)},
        {"rar 4, larger", rar4(300'000)},
        {"blender, classic header", carving::blender(40)},
        {"blender, sized header", blenderWithSizedHeader(40)},
    });

    SCOPED_TRACE("a header that fails its CRC ends what is vouched for");
    Bytes broken = rar4(3000);
    broken[7 + 13 + 7 + 25] ^= 0x01;  // the first letter of the stored file's name
    const auto items = scan(RawImage(2 * MiB, Filler::zero).place(MiB, broken));
    const auto* item = itemAt(items, MiB);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->integrity, RescueIntegrity::partial);
}

// Concatenated members are one stream to gzip -d, and so is a gzip file right behind another; the
// bytes cannot tell the two apart. Each member is a file of its own: both stay recoverable, and
// the first does not hide the second.
TEST_F(CarvedWalkEnds, AGzipFileRightBehindAnotherIsAFileOfItsOwn) {
    std::string text;
    for (int i = 0; text.size() < 300'000; ++i) text += "line " + std::to_string(i * 7919 % 100'003) + "\n";
    testsupport::writeFile(dir / "log.txt", text);
    const Bytes first = piped("/usr/bin/gzip -9 -c " + (dir / "log.txt").string());
    const Bytes second = piped("/usr/bin/gzip -1 -n -c < " + (dir / "log.txt").string());
    for (const Filler filler : {Filler::zero, Filler::random}) {
        SCOPED_TRACE(filler == Filler::zero ? "zero filler" : "random filler");
        const auto items = scan(RawImage(2 * MiB, filler).place(MiB, first).place(MiB + first.size(), second));
        expectWhole(items, MiB, first);
        expectWhole(items, MiB + first.size(), second);
    }
}

}  // namespace

// Files whose end no footer marks but whose own layout does, made by the real tools in several
// sizes and settings: whole ones are found to the byte with the grade their end earns, and a file of
// another kind right behind them is found whole too; cut ones are Partial and end before the file
// that took the place of their rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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

// One file to place on the card, with the grade and the wording its whole copy must get. The cut
// copy is expected to be Partial whatever the grade here.
struct Sample {
    std::string name;
    Bytes bytes;
    RescueIntegrity grade;
    // What the item's notes say of its end; empty: nothing asked.
    std::string words;
};

// For files whose content or checksums confirm the end, which earns the top grade; the empty words
// leave the notes unchecked.
Sample checkedToItsEnd(std::string name, Bytes bytes) {
    return {std::move(name), std::move(bytes), RescueIntegrity::excellent, ""};
}

// Whole by a size its header states, which nothing read contradicts.
Sample endedByItsSize(std::string name, Bytes bytes) {
    // Built before bytes is moved from, as its size could not be relied on afterwards. For 5000
    // bytes the text reads "declared size of 5000 bytes (", and it stops at the bracket so that
    // the explanation inside may vary.
    std::string words = " \u2014 end taken from its declared size of " + std::to_string(bytes.size()) + " bytes (";
    return {std::move(name), std::move(bytes), RescueIntegrity::good, std::move(words)};
}

// Makes samples by running external tools in dir, then lays them out on a raw image and scans it.
// The helpers that return bytes use EXPECT, since gtest's fatal ASSERT needs a void function;
// after a failed tool run they still return whatever was read.
class CarvedLaidOutEnds : public carving::CardScan {
protected:
    Bytes fileBytes(const std::string& name) {
        const std::string text = testsupport::readFile(dir / name);
        return {text.begin(), text.end()};
    }

    // ImageMagick's plasma of a size, written as `name` with the options.
    Bytes picture(const std::string& name, const std::string& size, std::vector<std::string> options = {}) {
        // The fixed seed makes the plasma repeatable. The options follow the plasma, so they act
        // on an image already made, or add a second one, as the bracketed layer does.
        std::vector<std::string> arguments{"-size", size, "-seed", "5", "plasma:fractal"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back((dir / name).string());
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool, arguments));
        return fileBytes(name);
    }

    // `size` bytes of log lines, which compress well.
    std::filesystem::path text(const std::string& name, std::size_t size) {
        // Seeded by the size, so the same size gives the same text in every run.
        std::mt19937 random(static_cast<unsigned>(size));
        std::string lines;
        while (lines.size() < size) lines += "entry " + std::to_string(random() % 100'000) + " of the log\n";
        // The loop stops at or past the wanted size; this cuts the last line to make it exact.
        lines.resize(size);
        testsupport::writeFile(dir / name, lines);
        return dir / name;
    }

    // With -c the compressed bytes go to standard output and the input stays in place for further
    // calls, so the result is taken from the run and not from a file.
    Bytes gzip(const std::string& level, const std::filesystem::path& input) {
        const auto run = testsupport::runMediaTool(testsupport::gzipTool, {level, "-c", input.string()});
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return {run.standardOutput.begin(), run.standardOutput.end()};
    }

    // The command a adds to an archive that already exists, so each call in one directory needs a
    // name of its own.
    Bytes sevenZip(const std::string& name, const std::vector<std::string>& options,
                   const std::filesystem::path& input) {
        std::vector<std::string> arguments{"a", "-bd"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back((dir / name).string());
        arguments.push_back(input.string());
        const auto run = testsupport::runMediaTool(testsupport::sevenZipTool, arguments);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        return fileBytes(name);
    }

    // Under python -c, sys.argv[0] is "-c" itself, so the path arrives as argv[1] and the number
    // of entries as argv[2].
    Bytes propertyList(const std::string& name, int entries) {
        EXPECT_TRUE(testsupport::runsCleanly(
            testsupport::pythonTool,
            {"-c",
             "import plistlib, sys\n"
             "n = int(sys.argv[2])\n"
             "value = {'entries': [{'id': i, 'name': 'entry %d' % i, 'score': i / 7} for i in range(n)]}\n"
             "open(sys.argv[1], 'wb').write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY))\n",
             (dir / name).string(), std::to_string(entries)}));
        return fileBytes(name);
    }

    // Counts i from 1 to rows and inserts one note for each; as the count starts with SELECT 1,
    // even rows = 0 gives one note. The name must be new, because CREATE TABLE fails where the
    // table exists.
    Bytes database(const std::string& name, int rows) {
        EXPECT_TRUE(testsupport::runsCleanly(
            testsupport::sqliteTool,
            {(dir / name).string(), "CREATE TABLE notes(body TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                    "SELECT i + 1 FROM n WHERE i < " +
                                        std::to_string(rows) +
                                        ") INSERT INTO notes SELECT printf('note %d of the day', i) FROM n;"}));
        return fileBytes(name);
    }

    // Each sample whole with a photo right behind it, and cut (its first half, to a cluster) with
    // the photo right behind the cut, in zero and random filler.
    void expectGradesAndNextFiles(const std::vector<Sample>& samples) {
        const Bytes photo = picture("next.png", "64x48");
        for (const Filler filler : {Filler::zero, Filler::random}) {
            struct Slot {
                // Offsets are worked out for all samples before the image is made, since its size
                // depends on them; the checks then use the same offsets.
                std::size_t wholeAt, cutAt, cutLength;
            };
            std::vector<Slot> slots;
            std::size_t at = MiB;
            for (const auto& sample : samples) {
                // Adding two clusters and rounding down leaves 4097 to 8192 bytes of filler before
                // the next aligned start. With at = 1,048,576, a sample of 5000 bytes and a photo
                // of 3000, the photo ends at 1,056,576 and the cut copy starts at 1,060,864.
                const std::size_t cutAt = (at + sample.bytes.size() + photo.size() + 2 * cluster) / cluster * cluster;
                const std::size_t half = sample.bytes.size() / 2;
                // A sample of 20,000 bytes keeps 8192 of its 10,000-byte half. One of 5000 keeps
                // 2500, because rounding down to a cluster would leave nothing.
                const std::size_t cutLength = half >= cluster ? half / cluster * cluster : half;
                slots.push_back({at, cutAt, cutLength});
                at = (cutAt + cutLength + photo.size() + 2 * cluster) / cluster * cluster;
            }
            RawImage image(at + MiB, filler);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const Bytes& bytes = samples[i].bytes;
                // The photo starts at the very next byte, usually off any cluster boundary, so a
                // whole file's end has to be found exactly for the photo to be listed at its
                // offset.
                image.place(slots[i].wholeAt, bytes).place(slots[i].wholeAt + bytes.size(), photo);
                const auto cutEnd = bytes.begin() + static_cast<std::ptrdiff_t>(slots[i].cutLength);
                image.place(slots[i].cutAt, Bytes(bytes.begin(), cutEnd));
                image.place(slots[i].cutAt + slots[i].cutLength, photo);
            }
            const auto items = scan(image);
            for (std::size_t i = 0; i < samples.size(); ++i) {
                const Sample& sample = samples[i];
                SCOPED_TRACE(sample.name + (filler == Filler::zero ? ", zero filler" : ", random filler"));
                const auto* whole = itemAt(items, slots[i].wholeAt);
                // A failure here leaves this helper at once, so the remaining samples and fillers
                // go unchecked; the pointer is used right below.
                ASSERT_NE(whole, nullptr);
                EXPECT_EQ(whole->byteLength, std::ssize(sample.bytes));
                EXPECT_EQ(whole->integrity, sample.grade) << whole->notes;
                // Searching for empty words finds them at position 0, so this passes for samples
                // that ask nothing of the notes.
                EXPECT_NE(whole->notes.find(sample.words), std::string::npos) << whole->notes;
                const auto* next = itemAt(items, slots[i].wholeAt + sample.bytes.size());
                ASSERT_NE(next, nullptr);
                EXPECT_EQ(next->byteLength, std::ssize(photo));
                const auto* cut = itemAt(items, slots[i].cutAt);
                ASSERT_NE(cut, nullptr);
                EXPECT_EQ(cut->integrity, RescueIntegrity::partial) << cut->notes;
                // Only an upper bound: the item may stop earlier, at the last part that still
                // holds together, but may not reach into the photo.
                EXPECT_LE(cut->byteLength, static_cast<std::int64_t>(slots[i].cutLength));
                const auto* behindCut = itemAt(items, slots[i].cutAt + slots[i].cutLength);
                ASSERT_NE(behindCut, nullptr);
                EXPECT_EQ(behindCut->byteLength, std::ssize(photo));
            }
        }
    }

};

// The two 64x48 photoshop samples differ only in the packing option and earn different grades, so
// the grade follows how the rows are stored and not the size of the picture.
TEST_F(CarvedLaidOutEnds, PicturesAreWholeByTheirSectionsAndBoxes) {
    // Packed rows, whose every row is unpacked, vouch for the whole document; raw ones only for
    // the sections before them.
    expectGradesAndNextFiles({
        endedByItsSize("small photoshop document", picture("small.psd", "64x48")),
        checkedToItsEnd("photoshop document of packed rows",
                        picture("large.psd", "700x500", {"-compress", "RLE"})),
        checkedToItsEnd("small photoshop document of packed rows",
                        picture("packed.psd", "64x48", {"-compress", "RLE"})),
        endedByItsSize("photoshop document with layers",
                       picture("layered.psd", "320x240", {"(", "-size", "100x80", "xc:red", ")"})),
        endedByItsSize("uncompressed photoshop document", picture("raw.psd", "300x200", {"-compress", "none"})),
        checkedToItsEnd("small jpeg 2000", picture("small.jp2", "64x48")),
        checkedToItsEnd("jpeg 2000", picture("large.jp2", "600x400")),
        checkedToItsEnd("jpeg 2000 in tiles", picture("tiled.jp2", "600x400", {"-define", "jp2:tile-size=128x128"})),
    });
}

// The gzip and 7z formats carry checksums and the property list and MIDI samples have a structure
// to follow to the end. SQLite's header gives a page size and a page count, hence a length but no
// checksum over the pages, so the database gets the lower grade.
TEST_F(CarvedLaidOutEnds, ArchivesAndListsAreWholeByTheirMembersAndHeaders) {
    const auto small = text("small.txt", 40'000);
    const auto large = text("large.txt", 2 * MiB);
    const Bytes fast = gzip("-1", large);
    const Bytes db = database("notes.sqlite", 20'000);
    expectGradesAndNextFiles({
        checkedToItsEnd("gzip -1", fast),
        checkedToItsEnd("gzip -9", gzip("-9", small)),
        // Members back to back are files of their own: see CarvedWalkEnds for the pair.
        checkedToItsEnd("gzip -6", gzip("-6", large)),
        checkedToItsEnd("7z", sevenZip("small.7z", {"-t7z"}, small)),
        checkedToItsEnd("7z stored in solid blocks", sevenZip("large.7z", {"-t7z", "-mx=1", "-ms=on"}, large)),
        checkedToItsEnd("small property list", propertyList("small.plist", 200)),
        checkedToItsEnd("property list", propertyList("large.plist", 5000)),
        endedByItsSize("sqlite", db),
        checkedToItsEnd("midi", carving::midi(4000)),
    });
}

// Each damage keeps the file's length and leaves it recognisable, so it must still be listed at
// its offset, only with a lower grade.
TEST_F(CarvedLaidOutEnds, AFileWhoseChecksumDisagreesIsNotWhole) {
    const auto log = text("log.txt", 200'000);
    const Bytes gzipped = gzip("-6", log);
    const Bytes archive = sevenZip("log.7z", {"-t7z"}, log);
    EXPECT_TRUE(testsupport::runsCleanly(
        testsupport::ffmpegTool, {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=3:c=pink:r=44100:a=0.1:s=5", "-c:a",
                                  "flac", (dir / "noise.flac").string()}));
    const Bytes flac = fileBytes("noise.flac");
    // The entries refer to the buffers above without copying them, and two share the same gzip
    // file, so the loop damages a copy of its own. fromEnd counts back from the end: 1 is the last
    // byte, and 0 would lie outside the data.
    const struct {
        std::string name;
        const Bytes& bytes;
        std::size_t fromEnd;
    } damages[] = {
        {"gzip trailer's CRC-32", gzipped, 8},
        {"gzip trailer's size", gzipped, 4},
        {"7z header at the end", archive, 1},
        // In the samples of a frame in the middle, whose header and the next frame's still hold.
        {"flac frame's data", flac, flac.size() / 2},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        Bytes damaged = damage.bytes;
        // Flips a single bit. In a gzip file, 8 from the end is the first byte of the CRC-32 and 4
        // from the end the first byte of the size, as the trailer is two four-byte fields.
        damaged[damaged.size() - damage.fromEnd] ^= 0x01;
        const auto items = scan(RawImage(4 * MiB, Filler::zero).place(MiB, damaged));
        const auto* item = itemAt(items, MiB);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->integrity, RescueIntegrity::partial);
    }
}

TEST_F(CarvedLaidOutEnds, ACutGIFKeepsTheImageDataThatSurvivedUpToTheNextFile) {
    const Bytes gif = picture("noise.gif", "320x240");
    // More than six clusters ensures that at least three survive the cut, enough to hold the
    // header and colour table with image data behind them.
    ASSERT_GT(gif.size(), 6 * cluster);
    // Divides from left to right: 100,000 bytes give a half of 50,000, which is 12 full clusters,
    // or 49,152 bytes.
    const std::size_t survived = gif.size() / 2 / cluster * cluster;
    const Bytes photo = picture("next.png", "64x48");
    for (const Filler filler : {Filler::zero, Filler::random, Filler::text}) {
        SCOPED_TRACE(filler == Filler::zero     ? "zero filler"
                     : filler == Filler::random ? "random filler"
                                                : "text filler");
        const auto items = scan(RawImage(4 * MiB, filler)
                                    .place(MiB, Bytes(gif.begin(), gif.begin() + static_cast<std::int64_t>(survived)))
                                    .place(MiB + survived, photo));
        const auto* cut = itemAt(items, MiB);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(cut->integrity, RescueIntegrity::partial);
        // Up to the last whole sub-block before the cut, and no further than the photo.
        EXPECT_GT(cut->byteLength, static_cast<std::int64_t>(survived) - 256);
        // A GIF sub-block is a length byte and at most 255 data bytes. The one split by the cut
        // therefore leaves at most 255 bytes behind the last whole one, which is where the 256 in
        // the lower bound comes from.
        EXPECT_LE(cut->byteLength, static_cast<std::int64_t>(survived));
        // The photo must be listed at its own offset and in full, so the cut image's data may not
        // swallow it in any of the three fillers.
        const auto* next = itemAt(items, MiB + survived);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->byteLength, std::ssize(photo));
    }
}

}  // namespace

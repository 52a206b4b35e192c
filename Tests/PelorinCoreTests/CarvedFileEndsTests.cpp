// Carved files made by the system's own tools end where they do: a file cut short is graded so even
// where its structure ends cleanly, no file reaches into the one behind it, and that one is found
// whole.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "Support/CarvedFileFixtures.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::RawImage;
using pelorin::RecoverableFileItem;
using pelorin::RescueFileCategory;
using pelorin::RescueIntegrity;

// The unit of placement: the tests put the file under test at MiB, which leaves filler in front of
// it as well as behind it.
constexpr std::size_t MiB = 1024 * 1024;
// MiB is 32 of these, so a length rounded to clusters and then added to MiB is still a cluster
// boundary of the image.
constexpr std::size_t cluster = 32 * 1024;

// Each test follows the same path: a tool writes a file into `dir`, its bytes or a cut of them are
// placed in a RawImage, `scan` writes that image and runs the engine over it, and the static
// checks compare the items by offset, length and grade. GoogleTest builds a new fixture for each
// test, so file names need to be distinct only within one test.
class CarvedFileEnds : public ::testing::Test {
protected:
    // Makes a file with one of the system's tools and returns its bytes.
    Bytes made(const std::filesystem::path& tool, std::vector<std::string> arguments, const std::string& name) {
        // The output path goes last, so this fits only tools that take their output there. Callers
        // whose tool is told otherwise must read the result themselves, as `ghostscriptPDF` and
        // `arithmeticPhoto` do.
        arguments.push_back((dir / name).string());
        // EXPECT and not ASSERT, because a fatal assertion returns void and this method returns
        // bytes. After a failed tool the test goes on, already marked as failed.
        EXPECT_TRUE(testsupport::runsCleanly(tool, arguments));
        const std::string text = testsupport::readFile(dir / name);
        return {text.begin(), text.end()};
    }

    // Four seconds of a tone as MP3, with the encoder's extra arguments.
    Bytes song(const std::string& name, std::vector<std::string> extra) {
        // `-y` matters where a name is used twice in one test, as "song.mp3" is: without it ffmpeg
        // would not overwrite the first file. Four seconds at 128 kbit/s come to about 64,000
        // bytes.
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=4",
                                           "-c:a", "libmp3lame", "-b:a", "128k"};
        // The extras stand behind the input and in front of the output name that `made` appends,
        // so ffmpeg applies them to the output.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return made(testsupport::ffmpegTool, arguments, name);
    }

    // A PDF of `pages` pages of noise pictures (about 480 KB each) as Ghostscript writes it.
    Bytes ghostscriptPDF(const std::string& name, int pages, int seed) {
        // One row is 400 pixels of 3 bytes, hence the string of 1200 and the loop to 1199. Each
        // page asks for 400 rows, which makes 480,000 bytes, and a byte is taken from bits 16 to
        // 23 of a random number. The string argument selects the overload that runs a program.
        return ghostscriptPDF(name, "/row 1200 string def\n1 1 " + std::to_string(pages) +
                                        " { pop 72 72 translate 400 400 scale 400 400 8 [400 0 0 -400 0 400]\n"
                                        "{0 1 1199 {row exch rand -16 bitshift 255 and put} for row} false 3 "
                                        "colorimage\nshowpage } for\n",
                              seed);
    }

    // A PDF of `pages` pages of 3,000 numbers each (about 30 KB of page content each).
    Bytes textPDF(const std::string& name, int pages, int seed) {
        // Every number is drawn at a random place on the page, so the page content is a long run
        // of separate moves and strings that still takes many bytes after compression.
        return ghostscriptPDF(name, "/Helvetica findfont 8 scalefont setfont\n1 1 " + std::to_string(pages) +
                                        " { pop 1 1 3000 { pop rand 500 mod rand 700 mod moveto rand 20 string cvs "
                                        "show } for showpage } for\n",
                              seed);
    }

    // What Ghostscript writes for the PostScript `program`, with every stream's length a reference to
    // another object.
    Bytes ghostscriptPDF(const std::string& name, const std::string& program, int seed) {
        // The seed is set in front of the program, so the same seed gives the same random numbers
        // on each run and two documents with different seeds differ.
        testsupport::writeFile(dir / (name + ".ps"), "%!PS\n" + std::to_string(seed) + " srand " + program);
        // Here `made` appends the PostScript file as the last argument, which Ghostscript reads as
        // its input, and the bytes it returns are that source and are dropped. The PDF goes where
        // `-o` says and is read below. Automatic filter choice is off and Flate is set, so the
        // noise is stored without loss and keeps its size instead of becoming a small JPEG.
        made(testsupport::ghostscriptTool,
             {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false",
              "-dColorImageFilter=/FlateEncode", "-o", (dir / name).string()},
             name + ".ps");
        const std::string bytes = testsupport::readFile(dir / name);
        return {bytes.begin(), bytes.end()};
    }

    // That PDF linearized by qpdf.
    Bytes linearizedPDF(const std::string& name, int pages, int seed) {
        // Called for the file it leaves in `dir`, which qpdf then reads. The returned bytes are
        // not needed.
        ghostscriptPDF(name + ".plain.pdf", pages, seed);
        return made(testsupport::qpdfTool, {"--linearize", (dir / (name + ".plain.pdf")).string()}, name);
    }

    // A photo of ImageMagick's plasma, different for every seed.
    Bytes photo(const std::string& name, const std::string& size, int seed) {
        // The seed has to stand before `plasma:fractal`, since ImageMagick applies a setting to
        // the images made after it. The extension of `name` decides the format written.
        return made(testsupport::convertTool,
                    {"-size", size, "-seed", std::to_string(seed), "plasma:fractal", "-quality", "90"}, name);
    }

    // That photo with its scan coded arithmetically, which only a full decoder reads.
    Bytes arithmeticPhoto(const std::string& name, const std::string& size, int seed) {
        // Leaves the Huffman-coded photo on disk as the input for jpegtran, which recodes the same
        // coefficients without decoding to pixels.
        photo(name + ".huffman.jpg", size, seed);
        // jpegtran takes its output as an option and its input last, the reverse of what `made`
        // builds, so the tool is run directly.
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::jpegtranTool, {"-arithmetic", "-outfile",
                                                                         (dir / name).string(),
                                                                         (dir / (name + ".huffman.jpg")).string()}));
        const std::string text = testsupport::readFile(dir / name);
        return {text.begin(), text.end()};
    }

    // Some lines of text, zipped or gzipped by the system's tools.
    Bytes archive(const std::string& name, bool gzip) {
        std::string text;
        // The squares make every line different while the text still compresses well. It comes to
        // roughly 10 KB, the same for every call, so rewriting notes.txt does no harm.
        for (int line = 0; line < 400; ++line) text += "line " + std::to_string(line * line) + " of the notes\n";
        testsupport::writeFile(dir / "notes.txt", text);
        if (gzip) {
            // gzip writes to standard output here, so no file called `name` appears in `dir`. `-n`
            // leaves the file name and time out of the header, which keeps the bytes the same from
            // run to run.
            const auto run =
                testsupport::runMediaTool(testsupport::gzipTool, {"-c", "-n", (dir / "notes.txt").string()});
            EXPECT_EQ(run.exitCode, 0);
            return {run.standardOutput.begin(), run.standardOutput.end()};
        }
        // zip adds to an archive that already exists, so a name may be used only once in a test.
        // `-j` drops the directory from the member's name and `-X` leaves out extra file
        // attributes.
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::zipTool,
                                             {"-q", "-j", "-X", (dir / name).string(), (dir / "notes.txt").string()}));
        const std::string bytes = testsupport::readFile(dir / name);
        return {bytes.begin(), bytes.end()};
    }

    // The lines of `archive` and 64 KiB of noise behind them, zipped as two files.
    Bytes archiveWithNoise(const std::string& name) {
        // Run only because it writes notes.txt; the zip it makes on the way is not used. It needs
        // a name of its own so that the real archive below starts out empty.
        archive(name + ".lines.zip", false);
        std::mt19937 random(5);
        // Noise does not compress, so the second member takes about 64 KiB against at most some 10
        // KB for the lines. Half of the archive therefore ends inside the second member.
        std::string noise(64 * 1024, '\0');
        for (char& byte : noise) byte = static_cast<char>(random());
        testsupport::writeFile(dir / "noise.bin", noise);
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::zipTool, {"-q", "-j", "-X", (dir / name).string(),
                                                                    (dir / "notes.txt").string(),
                                                                    (dir / "noise.bin").string()}));
        const std::string bytes = testsupport::readFile(dir / name);
        return {bytes.begin(), bytes.end()};
    }

    // For tests that look for one kind of file. A list of two or more categories in braces selects
    // the overload below.
    std::vector<RecoverableFileItem> scan(const RawImage& image, RescueFileCategory category) {
        return scan(image, std::set<RescueFileCategory>{category});
    }
    std::vector<RecoverableFileItem> scan(const RawImage& image, const std::set<RescueFileCategory>& categories) {
        // Every scan writes to the same path, so an image replaces the one before it. Items are
        // returned by value, and those of an earlier scan stay usable.
        const auto path = image.write(dir / "card.img");
        return engine.scan(path.string(), std::nullopt, 0, std::nullopt, categories, false, 16, false, {}, {}, {});
    }

    // The item found at `offset` holds exactly `bytes`, vouched for.
    static void expectWhole(const std::vector<RecoverableFileItem>& items, std::uint64_t offset, const Bytes& bytes,
                            RescueIntegrity integrity = RescueIntegrity::excellent) {
        // Offset and length together fix a range of the image, and the test has placed `bytes` at
        // that offset, so the contents are not compared again. Callers pass another grade where
        // the best one is not expected.
        const auto* item = itemAt(items, offset);
        // A failed ASSERT leaves only this helper, not the test that called it. A test that uses
        // the item afterwards has to check its own pointer.
        ASSERT_NE(item, nullptr) << "nothing found at " << offset;
        EXPECT_EQ(item->byteLength, std::ssize(bytes));
        EXPECT_EQ(item->integrity, integrity);
    }

    // The cut file at `cutAt` keeps at least what survived of it, ends before the next file and is partial;
    // the next file is found whole.
    static void expectCutBeforeTheNextFile(const std::vector<RecoverableFileItem>& items, std::uint64_t cutAt,
                                           const Bytes& cut, std::uint64_t nextAt, const Bytes& next) {
        const auto* cutItem = itemAt(items, cutAt);
        ASSERT_NE(cutItem, nullptr) << "nothing found at " << cutAt;
        // The two bounds leave exactly the gap between the files as play. With the next file right
        // behind the cut they meet, and the length must be that of the cut; with a gap of 7 up to
        // 7 bytes of filler may be included.
        EXPECT_GE(cutItem->byteLength, std::ssize(cut));
        EXPECT_LE(cutItem->byteOffset + static_cast<std::uint64_t>(cutItem->byteLength), nextAt);
        EXPECT_EQ(cutItem->integrity, RescueIntegrity::partial);
        expectWhole(items, nextAt, next);
    }

    // No item that begins before `offset` reaches past it.
    static void expectNoneRunsOver(const std::vector<RecoverableFileItem>& items, std::uint64_t offset) {
        for (const auto& item : items) {
            // Items at or behind `offset` are left out, so the file expected to begin there does
            // not count against itself.
            if (item.byteOffset >= offset) continue;
            EXPECT_LE(item.byteOffset + static_cast<std::uint64_t>(item.byteLength), offset)
                << item.displayName << " at " << item.byteOffset;
        }
    }

    // The pointer leads into `items` and holds only as long as that vector lives unchanged. It is
    // null when no item begins at exactly `offset`, and the first match is returned if several do.
    static const RecoverableFileItem* itemAt(const std::vector<RecoverableFileItem>& items, std::uint64_t offset) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const RecoverableFileItem& item) { return item.byteOffset == offset; });
        return found == items.end() ? nullptr : &*found;
    }

    // An odd size rounds down: of 101 bytes the first 50 are kept.
    static Bytes firstHalf(const Bytes& bytes) { return {bytes.begin(), bytes.begin() + std::ssize(bytes) / 2}; }

    testsupport::TempDir dir{"carved-ends"};
    pelorin::FileCarvingEngine engine;
};

// The same encoded song is placed whole and cut in half in one image, so one scan gives both
// grades. A frame at 128 kbit/s and 44.1 kHz takes 144 * 128000 / 44100, so 417 or 418 bytes,
// which is the one frame the cut item may reach past the half.
TEST_F(CarvedFileEnds, AnMP3CutShortOfTheLengthItStatesIsPartial) {
    struct Case {
        std::string name;
        std::vector<std::string> encoding;
        // Of the whole file: only a frame count vouches for its last frame; else its end is taken on
        // the frames' headers.
        RescueIntegrity whole;
    };
    // By default the encoder writes the header that counts the frames. The second case switches
    // that header off, so the TLEN value of 4000 milliseconds is the only length the file states.
    const Case cases[] = {
        {"frame count of an Info header", {}, RescueIntegrity::excellent},
        {"length in milliseconds of a TLEN frame", {"-write_xing", "0", "-metadata", "TLEN=4000"},
         RescueIntegrity::good},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = song("song.mp3", c.encoding);
        // Guards the test itself: about 64,000 bytes are expected, and a much shorter song would
        // make the cut one too small to mean anything.
        ASSERT_GT(whole.size(), 60'000u);
        // The half at 2 MiB has a whole MiB of random filler in front of it, so it cannot be taken
        // for a continuation of the song at 1 MiB.
        const auto items = scan(RawImage(4 * MiB, true).place(MiB, whole).place(2 * MiB, firstHalf(whole)),
                                RescueFileCategory::audio);
        const auto* complete = itemAt(items, MiB);
        const auto* cut = itemAt(items, 2 * MiB);
        ASSERT_NE(complete, nullptr);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(complete->byteLength, std::ssize(whole));
        EXPECT_EQ(complete->integrity, c.whole);
        // The frame the cut runs through is counted whole when the bytes after it give it room.
        EXPECT_LT(cut->byteLength, std::ssize(whole) / 2 + 418);
        EXPECT_EQ(cut->integrity, RescueIntegrity::partial);
    }
}

TEST_F(CarvedFileEnds, ACutRecordingEndsBeforeThePhotosBehindIt) {
    // A recording's media data state their size; cut, they run on over whatever took their place.
    const auto recording = [&](const std::string& name, std::vector<std::string> layout) {
        // `-g 1` makes every frame a key frame, which keeps the recording large enough for the
        // size check below.
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=duration=4:size=320x240",
                                           "-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p"};
        arguments.insert(arguments.end(), layout.begin(), layout.end());
        return made(testsupport::ffmpegTool, arguments, name);
    };
    // An MP4's index tells where its samples lie. In the plain layout the cut removes it, while
    // with faststart it survives and describes samples that are gone, so the two cuts are
    // different cases for the scan.
    const std::pair<std::string, Bytes> recordings[] = {
        {"index behind the media data", recording("plain.mp4", {})},
        {"index in front of the media data", recording("faststart.mp4", {"-movflags", "+faststart"})},
    };
    const Bytes picture = carving::jpeg(false);
    // Behind the cut, twenty photos, or nothing but cleared space over which the media data's size
    // still reaches.
    const struct {
        bool randomFill;
        std::size_t photoCount;
    } behind[] = {{false, 20}, {true, 20}, {false, 0}};
    for (const auto& [name, whole] : recordings) {
        // With more than four clusters, half of the recording is at least two clusters, so the
        // rounding below cannot leave an empty cut.
        ASSERT_GT(whole.size(), 4 * cluster);
        // Evaluated from left to right: 300,000 bytes give 150,000, then 4 clusters, then 131,072.
        // The cut ends on a cluster boundary so that the photos can stand on boundaries from its
        // very end.
        const Bytes cut(whole.begin(), whole.begin() + std::ssize(whole) / 2 / cluster * cluster);
        for (const auto& [randomFill, photoCount] : behind) {
            SCOPED_TRACE(name + (randomFill ? ", random filler, " : ", zero filler, ") + std::to_string(photoCount) +
                         " photos behind");
            RawImage image(3 * MiB, randomFill);
            image.place(MiB, cut);
            std::vector<std::size_t> photos;
            // One photo to a cluster, the first right at the cut. The loop stops on the count, so
            // a count of 0 places nothing; twenty photos take up 640 KiB.
            for (std::size_t at = MiB + cut.size(); photos.size() < photoCount; at += cluster) {
                photos.push_back(at);
                image.place(at, picture);
            }
            const auto items = scan(image, {RescueFileCategory::video, RescueFileCategory::photo});
            const auto* video = itemAt(items, MiB);
            ASSERT_NE(video, nullptr);
            // Only a photo gives the cut an exact end. In cleared space nothing marks it, so there
            // the length has just the lower bound that follows.
            if (photoCount > 0) {
                EXPECT_EQ(video->byteLength, std::ssize(cut));
            }
            EXPECT_GE(video->byteLength, std::ssize(cut));
            EXPECT_EQ(video->integrity, RescueIntegrity::partial);
            // Each photo is checked, not just the first, because a recording that trusted its
            // stated size would swallow some or all of them.
            for (const std::size_t at : photos) expectWhole(items, at, picture);
        }
    }
}

TEST_F(CarvedFileEnds, ACutPDFKeepsWhatSurvivedUpToTheNextFileAndLeavesItWhole) {
    const Bytes cutDocument = linearizedPDF("report.pdf", 3, 7);
    // Three pages of 480,000 bytes of noise come to about 1.4 MB. The check asks for more than
    // 699,050, so that half of the document is still a large piece.
    ASSERT_GT(cutDocument.size(), 2 * MiB / 3);
    const Bytes cut = firstHalf(cutDocument);
    // Behind a document, or a file in which no later end marker of the cut one turns up.
    const std::pair<std::string, Bytes> nextFiles[] = {
        {"a document", linearizedPDF("letter.pdf", 2, 11)},
        {"a photo", photo("next.jpg", "640x480", 6)},
    };

    for (const auto& [name, next] : nextFiles) {
        for (const bool randomFill : {true, false}) {
            // The first place leaves a long stretch of filler behind the cut. The second is 7
            // bytes past its end, where the next file starts on no sector or cluster boundary.
            for (const std::size_t nextAt : {3 * MiB, MiB + cut.size() + 7}) {
                SCOPED_TRACE(name + (randomFill ? ", random filler" : ", zero filler") + ", next file at " +
                             std::to_string(nextAt));
                const auto items = scan(RawImage(5 * MiB, randomFill).place(MiB, cut).place(nextAt, next),
                                        {RescueFileCategory::document, RescueFileCategory::photo});
                // What survived is far more than the first-page section the linearization closes with an
                // end marker.
                expectCutBeforeTheNextFile(items, MiB, cut, nextAt, next);
            }
        }
    }
    // With nothing but cleared space behind it, it ends where what survived does.
    const auto items = scan(RawImage(30 * MiB, false).place(MiB, cut), RescueFileCategory::document);
    // The helper's name does not fit the cut file, but its check does: the length must be exactly
    // what was placed, with the cleared space left out, and the grade is partial.
    expectWhole(items, MiB, cut, RescueIntegrity::partial);
}

TEST_F(CarvedFileEnds, ACutFileEndsWhereTheNextFileBeginsAndThatFileIsFoundWhole) {
    // A deleted file whose later clusters were reused: its first clusters survive, and another file
    // follows right behind them, or a few bytes on.
    const Bytes photoBytes = photo("cut.jpg", "640x480", 1);
    // Makes sure the single cluster kept below is less than a third of the photo, so its scan is
    // really broken off.
    ASSERT_GT(photoBytes.size(), 3 * cluster);
    const Bytes cutPhoto(photoBytes.begin(), photoBytes.begin() + cluster);
    // Cut inside its second member: the end record found first is the next archive's.
    const Bytes archiveBytes = archiveWithNoise("cut.zip");
    const Bytes cutArchive = firstHalf(archiveBytes);
    const Bytes nextArchive = archive("notes.zip", false);
    // `cut` is a reference, so `cutPhoto` and `cutArchive` must outlive the cases. `next` is held
    // by value because most of the cases build it in place.
    struct Case {
        std::string name;
        const Bytes& cut;
        Bytes next;
    };
    // The files behind differ in what can prove them: an ordinary photo, an archive, a photo of
    // very few bytes, and one whose scan needs an arithmetic decoder. The last case has the same
    // format on both sides of the cut.
    const Case cases[] = {
        {"a photo behind a photo", cutPhoto, photo("next.jpg", "640x480", 2)},
        {"a zip behind a photo", cutPhoto, nextArchive},
        {"a small photo behind a photo", cutPhoto, photo("small.jpg", "24x24", 3)},
        {"an arithmetic-coded photo behind a photo", cutPhoto, arithmeticPhoto("coded.jpg", "640x480", 4)},
        {"a zip behind a zip", cutArchive, nextArchive},
    };
    for (const auto& c : cases) {
        for (const bool randomFill : {false, true}) {
            for (const std::size_t gap : {0, 7}) {
                SCOPED_TRACE(c.name + (randomFill ? ", random filler" : ", zero filler") + ", gap " +
                             std::to_string(gap));
                // For the cut photo of 32,768 bytes this gives 1,081,344 without a gap and
                // 1,081,351 with one. The first is a cluster boundary, the second is no boundary
                // at all.
                const std::size_t nextAt = MiB + c.cut.size() + gap;
                const auto items = scan(RawImage(3 * MiB, randomFill).place(MiB, c.cut).place(nextAt, c.next),
                                        {RescueFileCategory::photo, RescueFileCategory::archive});
                expectCutBeforeTheNextFile(items, MiB, c.cut, nextAt, c.next);
            }
        }
    }
}

TEST_F(CarvedFileEnds, ACutGIFKeepsTheImageDataThatDecodedUpToTheNextFile) {
    const Bytes gifBytes = made(testsupport::convertTool, {"-size", "160x160", "-seed", "2", "plasma:fractal"}, "cut.gif");
    constexpr std::ptrdiff_t survived = 8192;
    // More than twice the kept length, so the cut falls inside the image data and far from the
    // trailer.
    ASSERT_GT(std::ssize(gifBytes), 2 * survived);
    const Bytes cut(gifBytes.begin(), gifBytes.begin() + survived);
    const Bytes next = photo("behind-gif.jpg", "64x64", 5);
    // A GIF sub-block is one count byte and up to 255 bytes of data. With 8192 bytes kept, the
    // item must therefore be longer than 7936.
    constexpr std::int64_t largestSubBlock = 256;
    for (const bool randomFill : {false, true}) {
        for (const std::size_t gap : {0, 7}) {
            SCOPED_TRACE((randomFill ? "random filler" : "zero filler") + std::string(", gap ") + std::to_string(gap));
            const std::size_t nextAt = MiB + cut.size() + gap;
            const auto items = scan(RawImage(3 * MiB, randomFill).place(MiB, cut).place(nextAt, next),
                                    RescueFileCategory::photo);
            // Checked by hand and not with `expectCutBeforeTheNextFile`, which would demand all
            // 8192 bytes, while here the sub-block broken by the cut may be missing.
            const auto* cutItem = itemAt(items, MiB);
            ASSERT_NE(cutItem, nullptr);
            // All but the sub-block the cut went through.
            EXPECT_GT(cutItem->byteLength, std::ssize(cut) - largestSubBlock);
            EXPECT_LE(cutItem->byteOffset + static_cast<std::uint64_t>(cutItem->byteLength), nextAt);
            EXPECT_EQ(cutItem->integrity, RescueIntegrity::partial);
            expectWhole(items, nextAt, next);
        }
    }
}

TEST_F(CarvedFileEnds, APhotoshopDocumentRunsToTheEndOfItsMergedImage) {
    // Packed rows are unpacked and vouch for the whole; raw ones are the file's by their declared size.
    const struct {
        const char* size;
        const char* compression;
        RescueIntegrity grade;
        // Whether the item's notes should speak of a declared size, which is expected only where
        // the rows are stored raw.
        bool declared;
    } documents[] = {{"300x200", "RLE", RescueIntegrity::excellent, false},
                     {"120x90", "None", RescueIntegrity::good, true}};
    for (const auto& [size, compression, grade, declared] : documents) {
        SCOPED_TRACE(std::string(size) + ", " + compression);
        // The compression is part of the file name, so the two documents do not overwrite each
        // other.
        const Bytes document = made(testsupport::convertTool,
                                    {"-size", size, "-seed", "3", "plasma:fractal", "-compress", compression},
                                    std::string("document-") + compression + ".psd");
        const auto items = scan(RawImage(2 * MiB, true).place(MiB, document), RescueFileCategory::photo);
        expectWhole(items, MiB, document, grade);
        // Looked up again because `expectWhole` returns nothing, and its own failed check for a
        // missing item would not stop this test before the notes are read.
        const auto* item = itemAt(items, MiB);
        ASSERT_NE(item, nullptr);
        // Compares two truth values, so it fails both when the notes lack the words for the raw
        // document and when they contain them for the packed one.
        EXPECT_EQ(item->notes.find("declared size") != std::string::npos, declared) << item->notes;
    }
}

// The second archive starts at the very byte where the first ends. Both close with an end record,
// so a search that took the later one would stretch the first archive over the second.
TEST_F(CarvedFileEnds, AWholeZIPBeforeAnotherKeepsItsLength) {
    const Bytes first = archiveWithNoise("first.zip");
    const Bytes second = archive("second.zip", false);
    for (const bool randomFill : {false, true}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        const auto items = scan(RawImage(3 * MiB, randomFill).place(MiB, first).place(MiB + first.size(), second),
                                RescueFileCategory::archive);
        expectWhole(items, MiB, first);
        expectWhole(items, MiB + first.size(), second);
    }
}

TEST_F(CarvedFileEnds, APhotoWhosePictureBreaksAtAFileInsideItEndsThere) {
    // A cluster of a gzip stream took the place of one of the photo's, whose scan still ends in its
    // EOI: only the picture check tells that the photo is broken, while the sweep has read on past it.
    Bytes broken = photo("broken.jpg", "1280x960", 7);
    // Three fifths of the size, rounded down to 4096: 500,000 bytes give 300,000 and then 299,008.
    // The loop moves on a cluster while the byte in front is FF, because FF and the first byte of
    // the gzip header would together read as a JPEG marker.
    std::size_t gzipAt = broken.size() * 3 / 5 / 4096 * 4096;
    while (broken[gzipAt - 1] == 0xFF) gzipAt += 4096;
    std::mt19937 random(3);
    // Its data open a stored block of 65,000 bytes, as gzip writes bytes it cannot compress.
    Bytes gzip = carving::ByteWriter()
                     .raw({0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03})
                     .raw({0x00, 0xE8, 0xFD, 0x17, 0x02})
                     .bytes();
    while (gzip.size() < 4096) gzip.push_back(static_cast<std::uint8_t>(random() % 255));  // no FF, no marker
    // Overwrites 4096 bytes in place, so the photo keeps its length and everything behind the
    // foreign cluster, its end marker included. The stored block states 65,000 bytes and so claims
    // far more than that cluster.
    std::ranges::copy(gzip, broken.begin() + static_cast<std::ptrdiff_t>(gzipAt));
    const Bytes behind = photo("behind.jpg", "640x480", 8);
    // Rounds up to a cluster and leaves an offset that is already on a boundary where it is.
    const std::size_t behindAt = (MiB + broken.size() + cluster - 1) / cluster * cluster;

    for (const bool randomFill : {false, true}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        // Archives must be searched for as well, or the gzip stream inside the photo could not be
        // listed.
        const auto items = scan(RawImage(3 * MiB, randomFill).place(MiB, broken).place(behindAt, behind),
                                {RescueFileCategory::photo, RescueFileCategory::archive});
        const auto* cut = itemAt(items, MiB);
        ASSERT_NE(cut, nullptr);
        // The cut has to be exact: one byte more would belong to the gzip cluster, and stopping
        // earlier would lose picture data that is still the photo's.
        EXPECT_EQ(cut->byteLength, static_cast<std::int64_t>(gzipAt));
        EXPECT_EQ(cut->integrity, RescueIntegrity::partial);
        // Only its presence and kind are checked. The length is left open, because the stream's
        // data stop after one cluster of the 65,000 bytes it states.
        const auto* stream = itemAt(items, MiB + gzipAt);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->fileExtension, "gz");
        expectWhole(items, behindAt, behind);
        // Numbered in the order they lie.
        for (std::size_t i = 0; i < items.size(); ++i) {
            // "Carved_" has 7 characters, the padded number 4 and the dot 1, which makes the 12
            // compared. The first item must begin with "Carved_0001.".
            EXPECT_EQ(items[i].displayName.substr(0, 12), "Carved_" + fmt::format("{:04d}.", i + 1));
        }
    }
}

TEST_F(CarvedFileEnds, APictureOfACutPDFRunsOverNoFileBehindTheDocument) {
    // The document is cut inside its picture; a photo, a ZIP and a gzip stream follow it.
    const Bytes picture = photo("picture.jpg", "640x480", 4);
    // The length given is that of the whole picture, though only half of it is written below.
    // Trusting it would carry the stream over the files behind.
    std::string head = "%PDF-1.4\n1 0 obj\n<< /Type /XObject /Subtype /Image /Filter /DCTDecode /Length " +
                       std::to_string(picture.size()) + " >>\nstream\n";
    Bytes document(head.begin(), head.end());
    // Nothing follows the half picture: no endstream, no cross-references and no end marker, so
    // the document offers no end of its own.
    document.insert(document.end(), picture.begin(), picture.begin() + std::ssize(picture) / 2);
    const Bytes behindPhoto = photo("behind.jpg", "320x240", 5);
    const Bytes zip = archive("behind.zip", false);
    const Bytes gz = archive("behind.gz", true);
    // Works for any unit and keeps exact multiples: 1,048,577 with a unit of 512 becomes
    // 1,049,088, while 1,048,576 stays.
    const auto roundUp = [](std::size_t offset, std::size_t unit) { return (offset + unit - 1) / unit * unit; };
    const std::size_t photoAt = roundUp(MiB + document.size(), cluster);
    // The ZIP and the gzip stream start on sectors, not clusters, so the files lie close together
    // and an item that runs on a little too far already hits the next one.
    const std::size_t zipAt = roundUp(photoAt + behindPhoto.size(), 512);
    const std::size_t gzAt = roundUp(zipAt + zip.size(), 512);

    for (const bool randomFill : {false, true}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        RawImage image(3 * MiB, randomFill);
        image.place(MiB, document).place(photoAt, behindPhoto).place(zipAt, zip).place(gzAt, gz);
        const auto items = scan(image, {RescueFileCategory::photo, RescueFileCategory::document,
                                        RescueFileCategory::archive});
        const auto* pdf = itemAt(items, MiB);
        ASSERT_NE(pdf, nullptr);
        // Its own picture does not end it.
        EXPECT_GE(pdf->byteLength, std::ssize(document));
        EXPECT_EQ(pdf->integrity, RescueIntegrity::partial);
        // Covers the document and also its picture, should that be listed as an item of its own:
        // whatever begins before the photo must end by it.
        expectNoneRunsOver(items, photoAt);
        expectWhole(items, photoAt, behindPhoto);
        expectWhole(items, zipAt, zip);
        EXPECT_NE(itemAt(items, gzAt), nullptr);
    }
}

TEST_F(CarvedFileEnds, AnIntactPDFQuotingOtherFilesIsCarvedWhole) {
    // Its content holds, each at a sector start, a PDF header in text, then a whole photo, an MP3
    // and a gzip header in binary data: each checks out as a file, but the document's
    // cross-references run past them.
    const auto atSector = [](std::string& text, const Bytes& bytes) {
        // The padding counts from the start of the document. That equals a sector start in the
        // image only because the document is placed at MiB, a multiple of 512. A size of 600 gets
        // 424 spaces and becomes 1024, and an aligned size gets none.
        text.append((512 - text.size() % 512) % 512, ' ');
        text.append(bytes.begin(), bytes.end());
    };
    const auto entry = [](std::size_t offset) {
        // A cross-reference entry is exactly 20 bytes: ten digits, a space, five digits, a space,
        // the letter, a space and the line end. The last place is for the terminating zero.
        char line[21];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        return std::string(line);
    };
    std::string document = "%PDF-1.4\n";
    const std::size_t catalogAt = document.size();
    document += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t contentAt = document.size();
    // The ten zeros hold the place of a length not known yet. Ten digits are later replaced by ten
    // digits, so no offset taken in the meantime moves.
    document += "2 0 obj\n<< /Length 0000000000 >>\nstream\n";
    // Must be searched for now, while this is the only run of ten zeros; the cross-reference table
    // added at the end opens with another.
    const std::size_t lengthAt = document.find("0000000000");
    const std::size_t dataAt = document.size();
    document += "BT /F1 12 Tf 72 700 Td (";
    // Stands inside a text string of the page content, so it is a header only by its bytes and its
    // place at a sector start.
    atSector(document, {'%', 'P', 'D', 'F', '-', '1', '.', '7'});
    document += " is the newest version) Tj ET\n";
    atSector(document, carving::jpeg(false));
    atSector(document, carving::mp3(4));
    atSector(document, carving::ByteWriter().raw({0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3}).fill(600, 0x5A).bytes());
    // Borrows the zero-padded ten digits that open a cross-reference entry. The size is taken
    // before endstream is appended, so it counts the stream's data alone.
    document.replace(lengthAt, 10, entry(document.size() - dataAt).substr(0, 10));
    document += "\nendstream\nendobj\n";
    // Taken just before the table is appended, because startxref has to give the offset of the
    // word "xref" itself.
    const std::size_t xref = document.size();
    document += "xref\n0 3\n0000000000 65535 f \n" + entry(catalogAt) + entry(contentAt) +
                "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const Bytes bytes(document.begin(), document.end());

    for (const bool randomFill : {false, true}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        const auto items = scan(RawImage(2 * MiB, randomFill).place(MiB, bytes),
                                {RescueFileCategory::document, RescueFileCategory::photo, RescueFileCategory::audio,
                                 RescueFileCategory::archive});
        expectWhole(items, MiB, bytes);
        // Looks at the other side: nothing that begins in the filler in front may reach into the
        // document.
        expectNoneRunsOver(items, MiB);
        for (const auto& item : items) {
            // Neither end of the range counts: the document itself begins at MiB, and an item in
            // the filler behind it would be no quoted file.
            EXPECT_FALSE(item.byteOffset > MiB && item.byteOffset < MiB + bytes.size()) << item.displayName;
        }
    }
}

TEST_F(CarvedFileEnds, AVersionQuotedInACutPDFIsNoDocumentOfItsOwn) {
    // Cut inside its first stream, with the header quoted at a sector start in its text.
    std::string document = "%PDF-1.4\n1 0 obj\n<< /Length 80000 >>\nstream\nBT /F1 12 Tf 72 700 Td (";
    // 40,960 is 80 sectors, so the first quoted header starts a sector. The padding after each
    // quote brings the next text to a sector start as well, at 41,472 and 41,984.
    document.append(40'960 - document.size(), ' ');
    // The first quote runs on as text after the version, while the second ends its line with a
    // carriage return as a real header may. Neither may open a document.
    for (const std::string quote : {"%PDF-1.4) Tj (is the header of this version.", "%PDF-1.5\r) Tj ("}) {
        document += quote;
        document.append((512 - document.size() % 512) % 512, ' ');
    }
    document += ") Tj ET\n";
    // Brings the document to 61,992 bytes, less than the 80,000 its stream states, so it breaks
    // off inside that stream.
    document.append(20'000, 'x');
    const Bytes cut(document.begin(), document.end());
    const Bytes next = carving::jpeg(false);
    // Adds a full cluster before rounding down, so some filler is left even when the cut ends on a
    // boundary. Here the cut ends at 1,110,568 and the photo goes to 1,114,112.
    const std::size_t nextAt = (MiB + cut.size() + cluster) / cluster * cluster;

    for (const bool randomFill : {false, true}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        const auto items = scan(RawImage(2 * MiB, randomFill).place(MiB, cut).place(nextAt, next),
                                {RescueFileCategory::document, RescueFileCategory::photo});
        expectCutBeforeTheNextFile(items, MiB, cut, nextAt, next);
        // The quoted headers lie in this range, so an item there would be one of them listed as a
        // document.
        for (const auto& item : items) EXPECT_FALSE(item.byteOffset > MiB && item.byteOffset < nextAt);
    }
}

TEST_F(CarvedFileEnds, PicturesInsideAPDFDoNotCutIt) {
    // Every picture's data opens a stream; one that happens to start a sector is still the document's.
    const Bytes photo = made(testsupport::convertTool, {"-size", "64x64", "plasma:", "-quality", "90"}, "photo.jpg");
    std::string document = "%PDF-1.4\n1 0 obj\n<< /Type /XObject /Subtype /Image /Filter /DCTDecode /Length " +
                           std::to_string(photo.size()) + " >>\n";
    // The spaces make "stream" and its line end, 7 bytes together, finish at 1024, so that the
    // picture's first byte opens the third sector. This needs a head of at most 1017 bytes; the
    // subtraction is unsigned and would wrap for a longer one.
    document += std::string(1024 - 7 - document.size(), ' ') + "stream\n";
    ASSERT_EQ(document.size(), 1024u);
    document.append(photo.begin(), photo.end());
    document += "\nendstream\nendobj\n";
    const std::size_t xref = document.size();
    // Object 1 starts at offset 9, right behind the 9 bytes of the header line, which is why its
    // entry can be written out by hand.
    document += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
    const Bytes bytes(document.begin(), document.end());

    // Only documents are asked for, so the picture is no item to look for. What counts is that its
    // start does not end the PDF.
    const auto items = scan(RawImage(2 * MiB, true).place(MiB, bytes), RescueFileCategory::document);
    const auto* pdf = itemAt(items, MiB);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->byteLength, std::ssize(bytes));
    EXPECT_EQ(pdf->integrity, RescueIntegrity::excellent);
}

TEST_F(CarvedFileEnds, ACutPDFWhoseStreamsStateTheirLengthsElsewhereHidesNothingBehindIt) {
    // Cut in the first page's content, whose length the walk cannot read.
    const Bytes whole = textPDF("pages.pdf", 3, 5);
    // Proves that the document really has a stream whose length is a reference, as in "/Length 6 0
    // R". Without one the test would pass without touching its subject.
    ASSERT_TRUE(std::regex_search(std::string(whole.begin(), whole.end()), std::regex("/Length [0-9]+ 0 R")));
    // 20,480 bytes are less than the roughly 30 KB of one page's content, so the cut comes before
    // the first stream ends and before the object that holds its length.
    const Bytes cut(whole.begin(), whole.begin() + 20'480);
    const Bytes picture = photo("behind.jpg", "320x240", 8);
    // Behind the photo, another document, whole or cut: either has an "endobj" of its own.
    const Bytes second = ghostscriptPDF("second.pdf", 1, 9);
    const Bytes secondCut(second.begin(), second.begin() + 20'480);
    for (const bool randomFill : {false, true}) {
        for (const Bytes* behind : {&second, &secondCut}) {
            SCOPED_TRACE(std::string(randomFill ? "random filler" : "zero filler") +
                         (behind == &second ? ", a whole document behind" : ", a cut document behind"));
            const std::size_t pictureAt = MiB + cut.size();
            // Rounding after adding a whole cluster puts the second document on a boundary with at
            // least one byte of filler behind the photo.
            const std::size_t secondAt = (pictureAt + picture.size() + cluster) / cluster * cluster;
            const auto items = scan(
                RawImage(4 * MiB, randomFill).place(MiB, cut).place(pictureAt, picture).place(secondAt, *behind),
                {RescueFileCategory::document, RescueFileCategory::photo});
            // The photo follows without a gap, so the cut document must come out at exactly 20,480
            // bytes, whatever end markers the document further on has.
            expectCutBeforeTheNextFile(items, MiB, cut, pictureAt, picture);
            // Compares addresses, not contents, to tell which of the two is being tried.
            if (behind == &second) {
                expectWhole(items, secondAt, second);
            } else {
                const auto* secondItem = itemAt(items, secondAt);
                ASSERT_NE(secondItem, nullptr);
                // Only the grade is asked for: nothing is placed behind this document that would
                // fix where it ends.
                EXPECT_EQ(secondItem->integrity, RescueIntegrity::partial);
            }
        }
    }
    // Alone, its stream of unknown length does not run on over everything within reach.
    const auto items = scan(RawImage(30 * MiB, true).place(MiB, cut), RescueFileCategory::document);
    const auto* alone = itemAt(items, MiB);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->integrity, RescueIntegrity::partial);
    EXPECT_GE(alone->byteLength, std::ssize(cut));
    // With 20,480 bytes kept, the item must stay below 544,768, although almost 29 MiB of random
    // filler follow.
    EXPECT_LT(alone->byteLength, std::ssize(cut) + 512 * 1024);
}

TEST_F(CarvedFileEnds, IntactGIFsAndXZStreamsAreCarvedWholeWhateverTheirDataHold) {
    // The trailer's bytes and the footer's magic turn up inside their data, the more the larger they are.
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto* size : {"40x30", "320x240", "800x600"}) {
        const std::string name = std::string("plasma-") + size + ".gif";
        // The files stay in `dir` under these names, and the animated GIF below is built from the
        // two smaller ones, so this loop has to run first.
        files.emplace_back(name, made(testsupport::convertTool, {"-size", size, "-seed", "3", "plasma:fractal"}, name));
    }
    files.emplace_back("two frames.gif", made(testsupport::convertTool,
                                              {"-delay", "20", (dir / "plasma-40x30.gif").string(),
                                               (dir / "plasma-320x240.gif").string()},
                                              "animated.gif"));
    std::mt19937 random(12);
    // The element type is spelled out because a braced list in a range loop needs one type. The
    // sizes run from less than a cluster to about 76 of them.
    for (const std::size_t size : {std::size_t{900}, std::size_t{200'000}, std::size_t{2'500'000}}) {
        std::string data(size, '\0');
        for (char& byte : data) byte = static_cast<char>(random());
        testsupport::writeFile(dir / "data.bin", data);
        const auto run = testsupport::runMediaTool(testsupport::xzTool, {"-c", (dir / "data.bin").string()});
        ASSERT_EQ(run.exitCode, 0);
        files.emplace_back("xz of " + std::to_string(size) + " bytes",
                           Bytes(run.standardOutput.begin(), run.standardOutput.end()));
    }
    for (const bool randomFill : {false, true}) {
        RawImage image(16 * MiB, randomFill);
        std::vector<std::size_t> offsets;
        std::size_t at = MiB;
        for (const auto& [name, bytes] : files) {
            offsets.push_back(at);
            image.place(at, bytes);
            // Adds a MiB and rounds down, so the filler between two files is more than 992 KiB and
            // at most 1 MiB. A file of 1000 bytes at 1,048,576 puts the next one at 2,097,152.
            at = (at + bytes.size() + MiB) / cluster * cluster;
        }
        // All files lie in one image and are scanned together, so one that ran on too far could
        // also cost the next its place in the list.
        const auto items = scan(image, {RescueFileCategory::photo, RescueFileCategory::archive});
        for (std::size_t i = 0; i < files.size(); ++i) {
            SCOPED_TRACE(files[i].first + (randomFill ? ", random filler" : ", zero filler"));
            expectWhole(items, offsets[i], files[i].second);
        }
    }
}

TEST_F(CarvedFileEnds, AnOggOrFLACRecordingIsOneItemToItsLastPageOrFrame) {
    const auto tune = [&](const std::string& name, const std::vector<std::string>& codec) {
        // The noise source has a fixed seed. Twenty seconds of noise compress badly, which gives
        // recordings of many pages or frames, each of which could be mistaken for the start of a
        // file.
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i",
                                           "anoisesrc=d=20:c=pink:r=44100:a=0.1:s=7"};
        arguments.insert(arguments.end(), codec.begin(), codec.end());
        return made(testsupport::ffmpegTool, arguments, name);
    };
    // ffmpeg picks the container by the last extension, so "tune.opus.ogg" is Opus in Ogg.
    const std::pair<std::string, Bytes> recordings[] = {
        {"vorbis", tune("tune.ogg", {"-c:a", "libvorbis"})},
        {"opus", tune("tune.opus.ogg", {"-c:a", "libopus"})},
        {"flac", tune("tune.flac", {"-c:a", "flac"})},
    };
    for (const auto& [name, bytes] : recordings) {
        SCOPED_TRACE(name);
        ASSERT_GT(bytes.size(), 64 * 1024u);
        for (const bool randomFill : {false, true}) {
            // The image grows with the recording, which leaves 3 MiB of filler behind it whatever
            // its size.
            const auto items = scan(RawImage(4 * MiB + bytes.size(), randomFill).place(MiB, bytes),
                                    RescueFileCategory::audio);
            expectWhole(items, MiB, bytes);
            for (const auto& item : items) {
                // No page or frame inside may turn up as an item. Finds in the random filler
                // outside the recording are not held against the scan.
                EXPECT_FALSE(item.byteOffset > MiB && item.byteOffset < MiB + bytes.size()) << item.byteOffset;
            }
        }
    }
}

TEST_F(CarvedFileEnds, ACutOggRecordingKeepsThePageItWasCutInUpToTheNextFile) {
    const auto tune = [&](const std::string& name, const std::string& codec) {
        return made(testsupport::ffmpegTool,
                    {"-v", "error", "-y", "-f", "lavfi", "-i", "anoisesrc=d=20:c=pink:r=44100:a=0.1:s=8", "-c:a", codec},
                    name);
    };
    const Bytes next = photo("behind-ogg.jpg", "64x64", 6);
    // The codec's name is a plain C string here, so it has to be made a std::string before it can
    // be joined in the trace below.
    for (const auto& [name, bytes] : {std::pair{"vorbis", tune("cut.ogg", "libvorbis")},
                                      std::pair{"opus", tune("cut.opus.ogg", "libopus")}}) {
        // Two clusters, 65,536 bytes, are kept below, so at least one more cluster of the
        // recording is lost.
        ASSERT_GT(bytes.size(), 3 * cluster);
        const Bytes cut(bytes.begin(), bytes.begin() + 2 * cluster);
        for (const bool randomFill : {false, true}) {
            for (const std::size_t gap : {0, 7}) {
                SCOPED_TRACE(std::string(name) + (randomFill ? ", random filler" : ", zero filler") + ", gap " +
                             std::to_string(gap));
                const std::size_t nextAt = MiB + cut.size() + gap;
                const auto items = scan(RawImage(3 * MiB, randomFill).place(MiB, cut).place(nextAt, next),
                                        {RescueFileCategory::audio, RescueFileCategory::photo});
                // The helper's lower bound is what holds the page the cut went through: an item
                // that stopped at the last complete page would be shorter than the bytes placed.
                expectCutBeforeTheNextFile(items, MiB, cut, nextAt, next);
            }
        }
    }
}

}  // namespace

/*
 * Builds MP4 boxes by hand and records short clips with `ffmpeg` to test how a recording that lost
 * its `moov` index is rebuilt with the index of a reference clip. The plain tests call the box
 * listing, the offset patching and the index trimming directly on bytes with known numbers. The
 * fixture's tests cut a clip where its index begins, pass it with a reference to
 * `repairTruncatedMP4`, and check the report, the bytes and whether the result decodes. The clips
 * are made once and shared; damaged copies and outputs go to a folder of the running test.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Engine/MP4IndexTrim.hpp"
#include "PelorinCore/Engine/MP4Rebuild.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "PelorinCoreTests/Support/RepairReportChecks.hpp"
#include "PelorinCoreTests/Support/ResidentRise.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::MediaRepairEngine;
using pelorin::MediaRepairKind;
using Box = MediaRepairEngine::MP4BoxInfo;
using Bytes = std::vector<std::uint8_t>;
using testsupport::readFile;
using testsupport::writeFile;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
std::string textOf(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Box sizes and table entries in MP4 are big-endian, highest byte first; each cast keeps the low 8
// bits of the shifted value.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string be64(std::uint64_t v) {
    return be32(static_cast<std::uint32_t>(v >> 32)) + be32(static_cast<std::uint32_t>(v));
}
// A box's size includes its own 8-byte header, so an empty box states 8 and `abc` makes a box of
// 11.
std::string box(const std::string& type, const std::string& content) {
    return be32(static_cast<std::uint32_t>(content.size() + 8)) + type + content;
}
// The same with the 64-bit size after the type.
std::string largeBox(const std::string& type, const std::string& content) {
    // A 32-bit size of 1 announces that a 64-bit size follows the type, which makes the header 16
    // bytes instead of 8.
    return be32(1) + type + be64(content.size() + 16) + content;
}
// A chunk-offset table whose stored count may claim more entries than it holds.
std::string table(const std::string& type, std::uint32_t count, const std::vector<std::uint64_t>& entries) {
    // Four bytes of version and flags, then the count exactly as given. It is not derived from
    // `entries`, so a test can make a table that promises more than it has.
    std::string content = std::string(4, '\0') + be32(count);
    for (const auto entry : entries) content += type == "co64" ? be64(entry) : be32(static_cast<std::uint32_t>(entry));
    return box(type, content);
}

// `depth` boxes of `type`, each the whole content of the one around it, around `inner`.
std::string nested(const std::string& type, std::size_t depth, const std::string& inner) {
    // The headers are written from the outside in, each with the size of what is left: three empty
    // levels state 24, 16 and 8. A loop into one reserved string keeps this linear; wrapping with
    // `box` would copy the whole content again at each level and take time with the square of the
    // depth.
    std::string out;
    out.reserve(depth * 8 + inner.size());
    for (std::size_t level = 0; level < depth; ++level) {
        out += be32(static_cast<std::uint32_t>((depth - level) * 8 + inner.size())) + type;
    }
    return out + inner;
}

// The nesting of the reference clip that once exhausted the stack: 480 KB of `moov` boxes.
constexpr std::size_t sixtyThousand = 60'000;

// An index of one track whose `samples` samples of 100 bytes lie one to a chunk from byte 1000, ten
// ticks each at 1000 ticks a second, with `beside` between the movie header and the track.
std::string indexOf(std::uint32_t samples, const std::string& beside, bool largeTrack = false) {
    const std::string flags(4, '\0');
    const std::uint32_t duration = samples * 10;
    // The zero in the common-size field says that sizes differ by sample, so a list with one size
    // per sample has to follow. Trimming must therefore shorten this list as well as the count.
    std::string sizes = flags + be32(0) + be32(samples);
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t i = 0; i < samples; ++i) {
        sizes += be32(100);
        offsets.push_back(1000 + 100 * i);
    }
    // `stsc` has one entry, from chunk 1 on one sample per chunk, so sample and chunk numbers
    // agree. `stts` has one run of `samples` samples lasting 10 ticks each.
    const std::string sampleTable = box("stsz", sizes) + table("stco", samples, offsets) +
                                    box("stsc", flags + be32(1) + be32(1) + be32(1) + be32(1)) +
                                    box("stts", flags + be32(1) + be32(samples) + be32(10));
    const std::string mediaHeader = box("mdhd", flags + be32(0) + be32(0) + be32(1000) + be32(duration) + be32(0));
    // The duration follows the track number and a reserved field here, so it lies 4 bytes further
    // in than in the movie and media headers.
    const std::string trackHeader =
        box("tkhd", flags + be32(0) + be32(0) + be32(1) + be32(0) + be32(duration) + std::string(60, '\0'));
    const std::string movieHeader =
        box("mvhd", flags + be32(0) + be32(0) + be32(1000) + be32(duration) + std::string(80, '\0'));
    const std::string track = trackHeader + box("mdia", mediaHeader + box("minf", box("stbl", sampleTable)));
    // Just the track can take the 64-bit size form; the surrounding `moov` stays plain. Because
    // the function is deterministic, `indexOf(2, ...)` serves as the exact expected result of
    // cutting `indexOf(4, ...)` to two samples.
    return box("moov", movieHeader + beside + (largeTrack ? largeBox("trak", track) : box("trak", track)));
}

// Two seconds at 10 frames a second, the length and rate that SetUpTestSuite asks `ffmpeg` for.
constexpr int clipFrames = 20;

// The clip with every duration its index states (movie, tracks, media) doubled; the samples stay.
std::string withDoubledDurations(std::string clip) {
    // Where a version-0 header keeps its duration, counted from its type.
    const std::vector<std::pair<std::string, std::size_t>> headers{{"mvhd", 20}, {"tkhd", 24}, {"mdhd", 20}};
    // Counted from the type, the movie and media headers have 4 bytes each of type, version with
    // flags, creation time, modification time and time scale before the duration, which gives 20.
    // The track header has a track number and a reserved field in place of the time scale, which
    // gives 24.
    for (const auto& [type, at] : headers) {
        for (std::size_t found = clip.find(type); found != std::string::npos; found = clip.find(type, found + 4)) {
            // Version 1 headers use 64-bit times, which would move the duration. The search also
            // runs through the media data, so this check would report a chance match there whose
            // next byte is not zero.
            EXPECT_EQ(clip[found + 4], '\0') << type << " of version 0";
            const Bytes bytes = bytesOf(clip.substr(found + at, 4));
            // Four bytes replace four bytes, so no box size or chunk offset has to change.
            clip.replace(found + at, 4, be32(2 * pelorin::RawSourceReader::readUInt32BE(bytes, 0)));
        }
    }
    return clip;
}

// One two-second recording with sound, kept whole as the reference and cut where its index
// begins as the damaged copy, as a camera leaves it when the power fails.
class MP4RebuildTest : public testing::Test {
protected:
    // Runs once for the whole suite, since encoding is slow and the tests read the clips without
    // changing them. The reference has its index behind the media, which is what lets `cutAtIndex`
    // drop the index and keep the whole payload. The `+faststart` copy holds the same streams with
    // the index in front, so its chunk offsets are larger.
    static void SetUpTestSuite() {
        clips = std::make_unique<testsupport::TempDir>("mp4-clips");
        const auto reference = (clips->path() / "reference.mp4").string();
        ASSERT_TRUE(testsupport::runsCleanly(
            testsupport::ffmpegTool,
            {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=64x48:rate=10", "-f", "lavfi", "-i",
             "sine=duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", reference}));
        ASSERT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                             {"-v", "error", "-i", reference, "-c", "copy", "-movflags", "+faststart",
                                              (clips->path() / "faststart.mp4").string()}));
        // Two H.264 clips of other pictures: their indexes fit each other's containers but not frames.
        for (const auto& [name, source] : {std::pair{"h264.mp4", "testsrc=duration=2:size=64x48:rate=10"},
                                           std::pair{"h264-other.mp4", "smptebars=duration=2:size=64x48:rate=10"}}) {
            ASSERT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                                 {"-v", "error", "-f", "lavfi", "-i", source, "-c:v", "libx264",
                                                  "-pix_fmt", "yuv420p", (clips->path() / name).string()}));
        }
    }
    static void TearDownTestSuite() { clips.reset(); }

    static std::string reference() { return readFile(clips->path() / "reference.mp4"); }
    static std::string faststartReference() { return readFile(clips->path() / "faststart.mp4"); }
    // Returns the first top-level box of that type. A missing one is recorded as a failure and an
    // empty box is returned, because a function with a result cannot use ASSERT.
    static Box find(const std::string& file, const std::string& type) {
        for (const auto& b : MediaRepairEngine::inspectMP4Boxes(bytesOf(file))) {
            if (b.type == type) return b;
        }
        ADD_FAILURE() << "no " << type;
        return {};
    }
    // The clip up to its `moov`: the recording whose index was never written.
    static std::string cutAtIndex(const std::string& clip) { return clip.substr(0, find(clip, "moov").offset); }
    static std::string truncatedRecording() { return cutAtIndex(reference()); }
    static std::string clip(const std::string& name) { return readFile(clips->path() / name); }

    // Using a name again replaces the file, so loops over cases can keep calling their inputs
    // `damaged.mp4` and `reference.mp4`.
    std::string path(const std::string& name, const std::string& content) {
        writeFile(dir / name, content);
        return (dir / name).string();
    }

    // `clips` belongs to the suite and must exist before a test reads from it; `dir` is new for
    // each test.
    static inline std::unique_ptr<testsupport::TempDir> clips;
    testsupport::TempDir dir{"mp4-repair"};
};

TEST(MP4BoxListing, TopLevelBoxesUpToWhatCanBeTrusted) {
    const std::string ftyp = box("ftyp", "isom" + be32(512));
    struct Case {
        std::string name;
        std::string bytes;
        std::vector<Box> boxes;
    };
    const std::vector<Case> cases{
        {"short", "\0\0\0\x08mda", {}},
        {"complete",
         ftyp + box("free", "") + box("moov", "abc") + "xyz",
         {{"ftyp", 0, 16}, {"free", 16, 8}, {"moov", 24, 11}}},
        {"size zero runs to the end", ftyp + be32(0) + "mdat" + "payload", {{"ftyp", 0, 16}, {"mdat", 16, 15}}},
        {"cut payload", ftyp + be32(2'000'000'000) + "mdat" + "payload", {{"ftyp", 0, 16}, {"mdat", 16, 15}}},
        {"64-bit size", be32(1) + "mdat" + be64(40) + "payload", {{"mdat", 0, 23}}},
        {"cut other box", ftyp + be32(900) + "moov" + "abc", {{"ftyp", 0, 16}}},
        {"undersized box", ftyp + be32(4) + "skip" + "abcd", {{"ftyp", 0, 16}}},
        {"not text", be32(8) + "\xA9mov" + be32(12) + "ftyp", {{"????", 0, 8}, {"ftyp", 8, 8}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MediaRepairEngine::inspectMP4Boxes(bytesOf(c.bytes)), c.boxes) << c.name;
    }
}

TEST(MP4ChunkOffsets, TablesBelowTheContainersMoveAndClamp) {
    const std::string stco = table("stco", 5, {100, 4'294'967'000});  // claims more entries than it holds
    const std::string co64 = table("co64", 2, {50, 1'000'000});
    const std::string stray = table("stco", 1, {100});  // not below a container: never touched
    // Makes both the input and the expected bytes, so the comparison also proves that sizes,
    // counts and the `stsd` box stay as they were.
    const auto moov = [&](const std::string& a, const std::string& b, const std::string& c) {
        return box("moov", box("trak", box("mdia", box("minf", box("stbl", box("stsd", "x") + a + b))))) +
               box("skip", c);
    };
    struct Case {
        std::int64_t delta;
        std::string stco;
        std::string co64;
    };
    // Offsets stop at the limits of their field instead of wrapping round. With +1000,
    // 4,294,967,000 would pass the 32-bit maximum and becomes 4,294,967,295, while the 64-bit
    // table has room. With -80, the entry 50 would go below zero and becomes 0.
    const std::vector<Case> cases{
        {1000, table("stco", 5, {1100, 4'294'967'295}), table("co64", 2, {1050, 1'001'000})},
        {-80, table("stco", 5, {20, 4'294'966'920}), table("co64", 2, {0, 999'920})},
        {-5'000'000'000, table("stco", 5, {0, 0}), table("co64", 2, {0, 0})},
    };
    for (const auto& c : cases) {
        Bytes bytes = bytesOf(moov(stco, co64, stray));
        // Two entries from each table. The `stco` table claims five, so reading by its count would
        // run past its end, and clamped entries are counted too.
        EXPECT_EQ(MediaRepairEngine::patchChunkOffsetAtoms(bytes, c.delta), 4) << c.delta;
        EXPECT_EQ(textOf(bytes), moov(c.stco, c.co64, stray)) << c.delta;
    }
}

// The reference is a file the user picks: nesting no camera writes is stepped over, not followed down.
TEST(MP4ChunkOffsets, ContainersNestedDeeperThanAnyIndexAreSteppedOver) {
    // The deep chain comes first and has a table of its own at the bottom, while the usual track
    // follows it. Both results matter: the chain must not be descended, and it must not stop the
    // walk from reaching the track.
    const auto index = [](std::uint64_t offset) {
        return box("moov", nested("moov", sixtyThousand, table("stco", 1, {100})) +
                               box("trak", box("mdia", box("minf", box("stbl", table("stco", 1, {offset}))))));
    };
    Bytes bytes = bytesOf(index(100));
    // One entry is the track's. The table under the chain keeps its 100, which `index(150)`
    // expects as well.
    EXPECT_EQ(MediaRepairEngine::patchChunkOffsetAtoms(bytes, 50), 1);
    EXPECT_EQ(textOf(bytes), index(150));
}

// Cutting an index costs memory by its bytes, whatever boxes they make: a million empty ones, or boxes
// nested 60,000 deep, are carried over as they are, and an index of nothing but nesting is left alone.
TEST(MP4IndexTrim, MemoryFollowsTheIndexBytesNotItsBoxes) {
    const std::string empty = box("free", "");
    std::string empties;
    empties.reserve(1'000'000 * empty.size());
    for (int i = 0; i < 1'000'000; ++i) empties += empty;
    // Allows three times the index plus 8 MiB of slack. The million empty boxes take 8,000,000
    // bytes, so the bound is about 32 million, or 32 bytes a box: an object with its own
    // allocations for each box would not fit.
    const auto boundFor = [](std::size_t bytes) { return 3 * bytes + 8 * 1024 * 1024; };
    struct Case {
        std::string name;
        std::string beside;
    };
    const std::vector<Case> cases{
        {"nothing", ""},
        {"a million empty boxes", empties},
        {"boxes nested 60,000 deep", nested("moov", sixtyThousand, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The four samples start at 1000, 1100, 1200 and 1300, and the payload ends at 1250. The
        // third would need bytes up to 1300, so two are kept: 2 samples of 10 ticks at 1000 ticks
        // a second last 0.02 seconds.
        Bytes moov = bytesOf(indexOf(4, c.beside));
        std::optional<pelorin::mediarepair::IndexTrim> trim;
        // `trim` is declared outside so that the result outlives the measured call. The function
        // changes `moov` in place.
        const auto rise = testsupport::residentRise([&] { trim = pelorin::mediarepair::trimIndexToPayload(moov, 1250); });
        ASSERT_TRUE(trim);
        EXPECT_EQ(trim->keptSamples, 2);
        EXPECT_EQ(trim->indexedSamples, 4);
        EXPECT_DOUBLE_EQ(trim->seconds, 0.02);
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would print megabytes of binary on a
        // mismatch. Equality also covers the durations and the sizes of the boxes around the
        // track.
        EXPECT_TRUE(textOf(moov) == indexOf(2, c.beside)) << "the track cut, everything beside it kept";
        EXPECT_LE(rise, boundFor(moov.size()));
    }

    // With no track there is nothing to trim, so the result is empty and the bytes must be
    // untouched, within the same memory bound.
    const std::string deep = nested("moov", sixtyThousand, "");
    Bytes moov = bytesOf(deep);
    const auto rise = testsupport::residentRise([&] { EXPECT_FALSE(pelorin::mediarepair::trimIndexToPayload(moov, 1250)); });
    EXPECT_TRUE(textOf(moov) == deep);
    EXPECT_LE(rise, boundFor(moov.size()));
}

TEST(MP4IndexTrim, BoxesWithTheLargeSizeFormAreCutToo) {
    // The track's header is 16 bytes here. Taking it for 8 would read the 64-bit size as the start
    // of the first child box.
    Bytes moov = bytesOf(indexOf(4, "", true));
    const auto trim = pelorin::mediarepair::trimIndexToPayload(moov, 1250);
    ASSERT_TRUE(trim);
    EXPECT_EQ(trim->keptSamples, 2);
    EXPECT_EQ(trim->indexedSamples, 4);
    EXPECT_DOUBLE_EQ(trim->seconds, 0.02);
    EXPECT_TRUE(textOf(moov) == indexOf(2, "")) << "the track rewritten with the plain size form";

    // The offsets below a large container move as well.
    Bytes large = bytesOf(indexOf(1, "", true));
    // One sample at 1000, moved by 24, gives the 1024 looked for below.
    EXPECT_EQ(MediaRepairEngine::patchChunkOffsetAtoms(large, 24), 1);
    EXPECT_TRUE(textOf(large).find(be32(1024)) != std::string::npos);
}

TEST_F(MP4RebuildTest, TruncatedRecordingPlaysAgainWithTheReferenceIndex) {
    const std::string cut = truncatedRecording();
    const auto mdat = find(cut, "mdat");
    // `ffmpeg` wrote a plain 8-byte `mdat` header, so the payload starts 8 bytes after the box. On
    // its own it has no boxes at all, which makes it the raw stream case.
    const std::string payload = cut.substr(mdat.offset + 8);
    const std::string rawStream = payload;
    // Header claims 2 GB that the file never got.
    std::string overclaimed = cut;
    // Overwrites the 32-bit size at the start of the box and leaves the length of the file alone.
    overclaimed.replace(mdat.offset, 4, be32(2'000'000'000));
    // A longer `ftyp` puts the new `mdat` exactly where the reference has its own.
    const std::string ftyp = box("ftyp", "isom" + be32(512) + "isomiso2mp41avc1mp42");
    const std::string aligned = ftyp + box("mdat", payload).substr(0, 8) + payload;
    // The index is the last box of the reference, so everything from its offset on is the `moov`.
    const std::string referenceMoov = reference().substr(find(reference(), "moov").offset);

    struct Case {
        std::string name;
        std::string damaged;
        std::string reference;
        std::string expectedStart;
        std::vector<std::string> notes;  // after the two box listings; "Patched" lines by prefix
    };
    const std::string reframed = "Re-framed truncated `mdat` payload (" + std::to_string(payload.size()) + " bytes).";
    const std::string grafted =
        "Grafted `moov` metadata atom (" + std::to_string(referenceMoov.size()) + " bytes) from reference clip.";
    // In this clip the index and a `free` box lie between `ftyp` and `mdat`. The rebuild has
    // neither there, so the payload moves forward by the size of the index plus 8.
    const auto faststartMoov = find(faststartReference(), "moov");
    // The rebuild writes `ftyp`, then `mdat`, and leaves out the `free` box. In the plain
    // reference the payload starts at 28 + 8 + 8 = 44, in the rebuilt file at 28 + 8 = 36, hence
    // -8. The aligned case starts at 44 in both, so it has no `Patched` note. The raw stream has
    // no `ftyp` and takes the reference's, which leads to the same -8. The 41 offsets are those of
    // picture and sound together.
    const std::vector<Case> cases{
        {"overclaimed",
         overclaimed,
         reference(),
         cut.substr(0, 28) + be32(payload.size() + 8) + "mdat",
         {reframed, "Patched 41 `stco`/`co64` chunk offsets by -8 bytes for aligned playback.", grafted}},
        {"faststart reference",
         cut,
         faststartReference(),
         cut.substr(0, 28),
         {reframed,
          "Patched 41 `stco`/`co64` chunk offsets by " + std::to_string(-(faststartMoov.size + 8)) +
              " bytes for aligned playback.",
          "Grafted `moov` metadata atom (" + std::to_string(faststartMoov.size) + " bytes) from reference clip."}},
        {"aligned", aligned, reference(), aligned.substr(0, 44), {reframed, grafted}},
        {"raw stream",
         rawStream,
         reference(),
         reference().substr(0, 28),
         {"Grafted `ftyp` header from reference recording.", "Wrapped orphaned stream in fresh `mdat` box.",
          "Patched 41 `stco`/`co64` chunk offsets by -8 bytes for aligned playback.", grafted}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = dir / (c.name + ".mp4");
        // The last argument is off, so the remux pass does not run and the rebuilt layout itself
        // can be checked.
        const auto report = MediaRepairEngine().repairTruncatedMP4(
            path("damaged.mp4", c.damaged), path("reference.mp4", c.reference), output.string(), false);
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.kind, MediaRepairKind::mp4MoovReconstruct);
        EXPECT_EQ(report.inputBytes, static_cast<std::int64_t>(c.damaged.size()));
        testsupport::expectWrote(report, readFile(output));
        EXPECT_EQ(readFile(output).substr(0, c.expectedStart.size()), c.expectedStart);
        // The count is asserted first, because the lines below index the first two notes and
        // compare the rest.
        ASSERT_EQ(report.diagnostics.size(), c.notes.size() + 2) << testing::PrintToString(report.diagnostics);
        EXPECT_TRUE(report.diagnostics[0].starts_with("Damaged atoms: ")) << report.diagnostics[0];
        EXPECT_TRUE(report.diagnostics[1].starts_with("Reference atoms: ftyp(28B), ")) << report.diagnostics[1];
        EXPECT_EQ(std::vector(report.diagnostics.begin() + 2, report.diagnostics.end()), c.notes);
        EXPECT_EQ(report.summaryEN, "Truncated MP4/MOV reconstructed with reference `moov` atom.");
        EXPECT_TRUE(testsupport::videoDecodes(output, clipFrames));
    }
}

TEST_F(MP4RebuildTest, PayloadBeyondThirtyTwoBitsGetsTheLargeBoxSize) {
    const std::string cut = truncatedRecording();
    const std::string payload = cut.substr(find(cut, "mdat").offset + 8);
    // The threshold stands in for 4 GiB, which a test cannot afford to hold in memory.
    const auto content = pelorin::mediarepair::rebuildTruncatedMP4(bytesOf(cut), bytesOf(reference()), 64);
    ASSERT_TRUE(content);
    const std::string rebuilt = textOf(content->content.bytes);
    // The header takes bytes 28 to 43: the marker 1, the type, then a 64-bit size that includes
    // these 16 bytes. The payload again starts at 44.
    EXPECT_EQ(rebuilt.substr(28, 16), be32(1) + "mdat" + be64(payload.size() + 16));
    // The 16-byte header makes up for the 8-byte `free` box the rebuild leaves out: nothing moves.
    for (const auto& note : content->content.diagnostics) EXPECT_FALSE(note.starts_with("Patched")) << note;
    writeFile(dir / "large.mp4", rebuilt);
    EXPECT_TRUE(testsupport::videoDecodes(dir / "large.mp4", clipFrames));
}

// Long recordings get the 64-bit `mdat` header; here it takes the place of the 8-byte `free` box
// before the plain one, so the payload and the index stay where they were.
TEST_F(MP4RebuildTest, RecordingsWithTheLargeMediaHeaderAreRebuiltFromTheirPayload) {
    const std::string plain = reference();
    const auto media = find(plain, "mdat");
    // An empty `free` box ends with its type, so these four bytes prove that it lies directly
    // before `mdat`. The swap below depends on that.
    ASSERT_EQ(plain.substr(media.offset - 4, 4), "free");
    const std::string payload = plain.substr(media.offset + 8, media.size - 8);
    // The 16-byte header replaces 8 bytes of `free` and 8 of plain header. The file keeps its
    // length and the index at the end its valid offsets.
    const std::string large = plain.substr(0, media.offset - 8) + be32(1) + "mdat" + be64(payload.size() + 16) +
                              plain.substr(media.offset + 8);
    // Checks the test's own construction: the box has to be found with its new header before a
    // rebuild from it proves anything.
    ASSERT_EQ(find(large, "mdat").offset, media.offset - 8);
    struct Case {
        std::string name;
        std::string reference;
    };
    // Both references have their payload at the same offset, so either index describes the
    // recording. The plain one shows that the two files need not use the same form of header.
    const std::vector<Case> cases{{"its own index", large}, {"the index of a plain recording", plain}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = dir / "large.mp4";
        const auto report = MediaRepairEngine().repairTruncatedMP4(
            path("damaged.mp4", cutAtIndex(large)), path("reference.mp4", c.reference), output.string(), false);
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.summaryEN, "Truncated MP4/MOV reconstructed with reference `moov` atom.");
        // The size must exclude the 16-byte header. Assuming 8 bytes would count half of the
        // header as media, report 8 bytes too many and shift the frames against the index.
        EXPECT_TRUE(std::find(report.diagnostics.begin(), report.diagnostics.end(),
                              "Re-framed truncated `mdat` payload (" + std::to_string(payload.size()) + " bytes).") !=
                    report.diagnostics.end())
            << testing::PrintToString(report.diagnostics);
        EXPECT_TRUE(testsupport::videoDecodes(output, clipFrames));
    }
}

TEST_F(MP4RebuildTest, ReferenceWithoutIndexIsAReportAndNeverTheInputIsReplaced) {
    const auto damaged = path("damaged.mp4", truncatedRecording());
    const auto reference = path("reference.mp4", truncatedRecording());
    const auto output = (dir / "out.mp4").string();
    // The remux is asked for here, and still no file may appear when there is no index to graft.
    const auto report = MediaRepairEngine().repairTruncatedMP4(damaged, reference, output, true);
    testsupport::expectNothingWritten(report, "Reference video does not contain a readable `moov` atom.");
    EXPECT_EQ(report.summaryTR, "Referans videoda okunabilir bir `moov` atomu bulunamadı.");
    EXPECT_EQ(report.inputBytes, static_cast<std::int64_t>(truncatedRecording().size()));

    // This reference has no index either, yet the call throws instead of reporting that: a target
    // that is one of the inputs is refused ahead of the missing `moov`.
    for (const auto& target : {damaged, reference}) {
        EXPECT_THROW(MediaRepairEngine().repairTruncatedMP4(damaged, reference, target, false),
                     pelorin::RecoverySafetyError);
    }
    EXPECT_EQ(readFile(damaged), truncatedRecording());
}

TEST_F(MP4RebuildTest, ARebuildThatCannotBeShownToPlayIsNoSuccessAndLeavesNothing) {
    // A reference from another device whose index names no track grafts nothing playable.
    const std::string ftyp = box("ftyp", "isom" + be32(512) + "isom") + box("mdat", "xxxx");
    // A well-formed `moov` with a movie header of zeros and no `trak`, so the graft works and the
    // fault shows up when the result is checked.
    const std::string foreign = ftyp + box("moov", box("mvhd", std::string(100, '\0')));
    const std::string nestedIndex = ftyp + nested("moov", sixtyThousand, "");
    const std::string h264Recording = cutAtIndex(clip("h264.mp4"));
    // Stand for the engine's two tool lookups, the first for the remux tool and the second for the
    // checker. Returning nothing means that the tool was not found.
    const auto ffprobe = [] { return std::optional<fs::path>(testsupport::ffprobeTool); };
    const auto none = [] { return std::optional<fs::path>(); };
    const std::string undecodable =
        "Rebuilt video does not decode: the reference clip's index does not describe this recording's frames.";
    struct Case {
        std::string name;
        std::string damaged;
        std::string reference;
        MediaRepairEngine::ToolLocator checker;
        std::string summary;
    };
    // The first two rebuilds have no stream to play. The third would play, since it uses the
    // recording's own index, but without `ffprobe` that cannot be shown and so it is no success.
    // The last two have a readable index whose sample sizes and codec settings belong to other
    // frames; matching the codec is not enough.
    const std::vector<Case> cases{
        {"index without streams", truncatedRecording(), foreign, ffprobe,
         "Rebuilt video has no playable stream: the reference clip does not match this recording."},
        {"index of nothing but nested boxes", truncatedRecording(), nestedIndex, ffprobe,
         "Rebuilt video has no playable stream: the reference clip does not match this recording."},
        {"no checker", truncatedRecording(), reference(), none,
         "Rebuilt video could not be checked: `ffprobe` was not found."},
        {"index of another codec", h264Recording, reference(), ffprobe, undecodable},
        {"index of the same codec for other pictures", h264Recording, clip("h264-other.mp4"), ffprobe, undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same for all cases; as each must leave nothing behind, the next one
        // starts without a file.
        const auto output = dir / "out.mp4";
        const MediaRepairEngine engine(none, c.checker);
        const auto damaged = path("damaged.mp4", c.damaged);
        const auto report =
            engine.repairTruncatedMP4(damaged, path("reference.mp4", c.reference), output.string(), false);
        EXPECT_FALSE(report.succeeded);
        EXPECT_EQ(report.summaryEN, c.summary);
        // No size, no hash and no file: a refused rebuild must not look like a result. The damaged
        // input has to be unchanged as well.
        EXPECT_EQ(report.outputBytes, 0);
        EXPECT_FALSE(report.sha256);
        EXPECT_FALSE(fs::exists(output));
        EXPECT_EQ(readFile(damaged), c.damaged);
        ASSERT_FALSE(report.diagnostics.empty());
        EXPECT_TRUE(report.diagnostics[0].starts_with("Damaged atoms: ")) << "the rebuild's notes are kept";
    }

    // The same recording with its own camera's index plays: the check does not refuse H.264 as such.
    const auto report = MediaRepairEngine(none, ffprobe)
                            .repairTruncatedMP4(path("damaged.mp4", h264Recording),
                                                path("reference.mp4", clip("h264.mp4")), (dir / "h264.mp4").string(),
                                                false);
    EXPECT_TRUE(report.succeeded) << report.summaryEN;
    EXPECT_TRUE(testsupport::videoDecodes(dir / "h264.mp4", clipFrames));
}

TEST_F(MP4RebuildTest, RemuxMovesTheIndexToTheFrontEvenForNamesWithAColon) {
    const auto damaged = path("damaged.mp4", truncatedRecording());
    const auto reference = path("reference.mp4", MP4RebuildTest::reference());
    // The folder is made for this output alone, so counting its entries at the end shows whether
    // temporary files were left beside it.
    fs::create_directory(dir / "out");
    // `ffmpeg` can take the text before a colon for the name of a protocol, so such a name tests
    // how the output path is passed to it.
    const auto output = dir / "out" / "clip:1.mp4";
    const auto report = MediaRepairEngine().repairTruncatedMP4(damaged, reference, output.string(), true);
    ASSERT_TRUE(report.succeeded);
    // The kind changes to the remux when that pass succeeds; the fallback test below expects
    // `mp4MoovReconstruct` when it does not.
    EXPECT_EQ(report.kind, MediaRepairKind::ffmpegRemux);
    EXPECT_EQ(report.diagnostics.back(), "Completed `ffmpeg` faststart remux pass.");
    testsupport::expectWrote(report, readFile(output));
    // With the index in front a player can start before it has read the media. The plain rebuild
    // has them the other way round.
    EXPECT_LT(find(readFile(output), "moov").offset, find(readFile(output), "mdat").offset);
    EXPECT_TRUE(testsupport::videoDecodes(output, clipFrames));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

TEST_F(MP4RebuildTest, RemuxThatCannotRunKeepsTheRebuiltFile) {
    const auto damaged = path("damaged.mp4", truncatedRecording());
    const auto reference = path("reference.mp4", MP4RebuildTest::reference());
    // Calling the rebuild directly gives the exact bytes and notes that have to remain when the
    // remux fails.
    const auto rebuilt =
        pelorin::mediarepair::rebuildTruncatedMP4(bytesOf(truncatedRecording()), bytesOf(MP4RebuildTest::reference()));
    ASSERT_TRUE(rebuilt);
    // The file needs the execute permission, or the last two cases would fail at the start like
    // the second.
    const auto script = [&](const std::string& name, const std::string& body) {
        writeFile(dir / name, "#!/bin/sh\n" + body);
        fs::permissions(dir / name, fs::perms::owner_all);
        return std::optional<fs::path>(dir / name);
    };
    struct Case {
        std::string name;
        std::optional<fs::path> tool;
    };
    // Four ways to fail: no tool, a path that does not exist, a tool that leaves a partial file
    // and exits with 1, and one that exits with 0 but writes nothing. The loop in the failing
    // script ends with the last argument in `last`, which it uses as the output path. The silent
    // one shows that the exit code alone does not prove a remux.
    const std::vector<Case> cases{
        {"no tool", std::nullopt},
        {"cannot start", dir / "nowhere" / "ffmpeg"},
        {"fails after writing", script("failing", "for a; do last=$a; done\necho partial > \"$last\"\nexit 1\n")},
        {"writes nothing", script("silent", "exit 0\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
        const auto output = dir / "out" / "clip.mov";
        // Just the remux tool is replaced; the checker stays the default, so the rebuilt file is
        // still tested for playing.
        const MediaRepairEngine engine([&] { return c.tool; });
        const auto report = engine.repairTruncatedMP4(damaged, reference, output.string(), true);
        EXPECT_EQ(report.kind, MediaRepairKind::mp4MoovReconstruct);
        testsupport::expectWrote(report, textOf(rebuilt->content.bytes));
        // No note about the failed remux is added, so the report is the same as without that pass.
        EXPECT_EQ(report.diagnostics, rebuilt->content.diagnostics);
        // One entry, the output itself: the partial file of the failing tool must be gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
    }
}

// Recordings rebuilt with an index that describes more than they hold: a longer clip's of the same
// camera (DV frames, whose sizes never change, with PCM sound), or their own after the file was cut.
TEST_F(MP4RebuildTest, AnIndexIsCutToTheSamplesThePayloadHoldsAndTheWholeResultDecodes) {
    // Records `seconds` seconds at 25 frames a second, with sound. DV needs one of its fixed
    // picture sizes, here 720x576; the H.264 clip can be small.
    const auto record = [&](const std::string& name, int seconds, bool dv) {
        const auto file = dir / name;
        std::vector<std::string> arguments{
            "-v", "error", "-f", "lavfi", "-i",
            fmt::format("testsrc=duration={}:size={}:rate=25", seconds, dv ? "720x576" : "160x120"), "-f", "lavfi",
            "-i", fmt::format("sine=duration={}:sample_rate=48000", seconds), "-pix_fmt", "yuv420p", "-shortest"};
        const std::vector<std::string> codecs = dv ? std::vector<std::string>{"-c:v", "dvvideo", "-c:a", "pcm_s16le"}
                                                   : std::vector<std::string>{"-c:v", "libx264", "-c:a", "aac"};
        arguments.insert(arguments.end(), codecs.begin(), codecs.end());
        arguments.push_back(file.string());
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool, arguments));
        return readFile(file);
    };
    const std::string twoSecondsDV = record("two.mov", 2, true);
    const std::string threeSecondsDV = record("three.mov", 3, true);
    const std::string threeSecondsH264 = record("three.mp4", 3, false);
    // `thirds` counts sixths of the file up to its index: 3 keeps half of it, 4 keeps two thirds.
    const auto firstPart = [](const std::string& clip, int thirds) {
        const std::string payload = cutAtIndex(clip);
        return payload.substr(0, payload.size() * static_cast<std::size_t>(thirds) / 6);
    };
    struct Case {
        std::string name;
        std::string damaged;
        std::string reference;
        int frames;  // 0: fewer than the reference's 75, as many as survive the cut
    };
    // The first recording is whole and holds 2 x 25 = 50 frames, so the index of 75 must be cut to
    // exactly that. The other two end at an arbitrary byte, perhaps in the middle of a frame, so
    // their number is checked by range.
    const std::vector<Case> cases{
        {"a whole DV recording with a longer clip's index", cutAtIndex(twoSecondsDV), threeSecondsDV, 50},
        {"a DV recording cut at half with its own index", firstPart(threeSecondsDV, 3), threeSecondsDV, 0},
        {"an H.264 recording cut at two thirds with its own index", firstPart(threeSecondsH264, 4), threeSecondsH264, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = dir / "rebuilt.mov";
        const auto report = MediaRepairEngine().repairTruncatedMP4(
            path("damaged.mov", c.damaged), path("reference.mov", c.reference), output.string(), false);
        ASSERT_TRUE(report.succeeded) << report.summaryEN;
        EXPECT_EQ(report.summaryEN, "Truncated MP4/MOV reconstructed with reference `moov` atom.");
        EXPECT_TRUE(std::any_of(report.diagnostics.begin(), report.diagnostics.end(), [](const std::string& note) {
            return note.starts_with("Cut the index to the ");
        })) << testing::PrintToString(report.diagnostics);
        // The whole file, every stream, from the first byte to the last.
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::ffmpegTool,
                                             {"-v", "error", "-i", output.string(), "-f", "null", "-"}));
        // `-count_frames` decodes the stream and counts what comes out, so the number does not
        // rest on what the index claims. The `csv=p=0` format leaves just the number for
        // `std::stoi`.
        const auto frames = testsupport::runMediaTool(
            testsupport::ffprobeTool, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                       "stream=nb_read_frames", "-of", "csv=p=0", output.string()});
        const int decoded = std::stoi(frames.standardOutput);
        if (c.frames > 0) {
            EXPECT_EQ(decoded, c.frames);
        } else {
            // Half of 75 frames is about 37 and two thirds are 50. The wide limits allow for
            // frames that differ in size, yet 65 and more would mean that the index was hardly
            // cut.
            EXPECT_GT(decoded, 15);
            EXPECT_LT(decoded, 65);
        }
    }

    // Bytes lost inside the payload still leave the first frames playing: a partial rebuild that
    // says how much of it plays, by the frames that came out, whatever durations the index states
    // (here twice the recording's).
    std::string damaged = cutAtIndex(threeSecondsH264);
    // Overwrites 3000 bytes in the middle without changing the length, so the samples keep their
    // places and just the content of some is ruined.
    damaged.replace(damaged.size() / 2, 3000, std::string(3000, '\xA5'));
    // The reference now states 6 seconds for 3 seconds of frames. The 3.00 s expected below can
    // therefore not come from its headers.
    const auto report = MediaRepairEngine().repairTruncatedMP4(path("damaged.mp4", damaged),
                                                               path("reference.mp4", withDoubledDurations(threeSecondsH264)),
                                                               (dir / "partial.mp4").string(), false);
    ASSERT_TRUE(report.succeeded) << report.summaryEN;
    EXPECT_TRUE(report.summaryEN.starts_with("Truncated MP4/MOV partly rebuilt: it plays for 3.00 s (")) << report.summaryEN;
    EXPECT_TRUE(report.summaryTR.starts_with("Yarım kalan MP4/MOV kısmen yeniden oluşturuldu: 3.00 sn (")) << report.summaryTR;

    // A recording longer than the reference: the index takes in only its first part. A partial
    // rebuild that says how long that part plays, and that the rest was left out.
    const auto longer = dir / "longer.mov";
    // The other way round from the first case: 75 frames of recording, an index for 50. The first
    // 50 play for 2.00 seconds and the remainder must be mentioned, not dropped in silence.
    const auto partly = MediaRepairEngine().repairTruncatedMP4(
        path("damaged.mov", cutAtIndex(threeSecondsDV)), path("reference.mov", twoSecondsDV), longer.string(), false);
    ASSERT_TRUE(partly.succeeded) << partly.summaryEN;
    const auto counted = testsupport::runMediaTool(
        testsupport::ffprobeTool, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                   "stream=nb_read_frames", "-of", "csv=p=0", longer.string()});
    // Counted from the written file, independently of the report, and then used in the expected
    // summary.
    const int playing = std::stoi(counted.standardOutput);
    EXPECT_EQ(playing, 50);
    EXPECT_TRUE(partly.summaryEN.starts_with(
        fmt::format("Truncated MP4/MOV partly rebuilt: it plays for 2.00 s ({} frames); the reference's index leaves "
                    "out the last ",
                    playing)))
        << partly.summaryEN;
}

// A DV camera's recording rebuilt with the index of a camera of the other video standard: the
// samples it names are not the recording's frames.
TEST_F(MP4RebuildTest, AnIndexOfAnotherDVStandardIsRefused) {
    // Size, frame rate and pixel format are set together, because the DV encoder accepts just the
    // combinations of its standards.
    const auto record = [&](const std::string& name, const std::string& size, const std::string& rate,
                            const std::string& pixels) {
        const auto file = dir / name;
        EXPECT_TRUE(testsupport::runsCleanly(
            testsupport::ffmpegTool,
            {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=" + size + ":rate=" + rate, "-f", "lavfi",
             "-i", "sine=duration=1:sample_rate=48000", "-pix_fmt", pixels, "-c:v", "dvvideo", "-c:a", "pcm_s16le",
             "-shortest", file.string()}));
        return readFile(file);
    };
    const std::string ntsc = record("ntsc.mov", "720x480", "30000/1001", "yuv411p");
    const std::string pal = record("pal.mov", "720x576", "25", "yuv420p");
    struct Case {
        std::string name;
        std::string damaged;
        std::string reference;
        std::string summary;
    };
    // `samples` is the size stated by the reference's index, `frames` the size found in the
    // recording. An NTSC frame has 120,000 bytes and a PAL frame 144,000, so the numbers swap
    // places between the two cases.
    const auto mismatch = [](int samples, int frames) {
        return fmt::format(
            "Reference clip's index does not fit this recording: its samples are {} bytes, the recording's DV frames "
            "{} bytes (another video standard).",
            samples, frames);
    };
    const std::vector<Case> cases{
        {"NTSC frames, PAL index", cutAtIndex(ntsc), pal, mismatch(144000, 120000)},
        {"PAL frames, NTSC index", cutAtIndex(pal), ntsc, mismatch(120000, 144000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto output = dir / "rebuilt.mov";
        const auto report = MediaRepairEngine().repairTruncatedMP4(
            path("damaged.mov", c.damaged), path("reference.mov", c.reference), output.string(), false);
        EXPECT_FALSE(report.succeeded);
        EXPECT_EQ(report.summaryEN, c.summary);
        // The refusal must leave no file, although the reference has a complete and readable
        // index.
        EXPECT_FALSE(fs::exists(output));
        ASSERT_FALSE(report.diagnostics.empty());
        EXPECT_TRUE(report.diagnostics[0].starts_with("Damaged atoms: ")) << "the rebuild's notes are kept";
    }
    // Each with its own camera's index is rebuilt.
    for (const std::string* clip : {&ntsc, &pal}) {
        // The control for the cases above: the same recordings succeed with a matching index, so
        // DV as such is not what is refused.
        const auto report = MediaRepairEngine().repairTruncatedMP4(
            path("damaged.mov", cutAtIndex(*clip)), path("reference.mov", *clip), (dir / "own.mov").string(), false);
        EXPECT_TRUE(report.succeeded) << report.summaryEN;
    }
}

}  // namespace

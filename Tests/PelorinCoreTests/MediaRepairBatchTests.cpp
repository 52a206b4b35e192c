/*
 * Runs the repair engine over batches of damaged files and checks the report for each input and
 * the files left in the output directory. Inputs are short strings written to disk, except for one
 * video made with ffmpeg. The tests cover how outputs are named, how one failing input leaves the
 * others unaffected, and how a video without its index is rebuilt from a reference.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "PelorinCoreTests/Support/RepairReportChecks.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::MediaRepairEngine;
using pelorin::MediaRepairKind;
using testsupport::readFile;
using testsupport::writeFile;

class MediaRepairBatchTest : public testing::Test {
protected:
    // Writes one input file and returns its path as the string the engine takes, which the reports
    // must repeat unchanged.
    std::string input(const std::string& name, const std::string& content) {
        writeFile(dir / "in" / name, content);
        return (dir / "in" / name).string();
    }

    testsupport::TempDir dir{"repair-batch"};
    // Built from `dir`, so it must stay declared after it. The fixture does not create this
    // directory.
    const fs::path out = dir / "out" / "nested";
    MediaRepairEngine engine;
};

// The bytes before the start marker are what needs repair; the image itself has both its markers.
const std::string jpeg = "junk\xFF\xD8\xFF\xE0" + std::string(30, '\x22') + "\xFF\xD9";
// A local file header with no central directory: 4 bytes of signature, 22 zero bytes, a name
// length of 1, no extra field, then the name "a". The explicit length keeps the zero bytes, at
// which a plain literal would end.
const std::string zip = std::string("PK\x03\x04", 4) + std::string(22, '\0') + std::string("\x01\0\0\0", 4) + "a";

TEST_F(MediaRepairBatchTest, EachOutputIsNamedByItsKindWithoutReplacingAnything) {
    // Both names are taken, so the output for a.jpg has to move on to a_repaired_2.jpg.
    writeFile(out / "a_repaired.jpg", "older");
    writeFile(out / "a_repaired_1.jpg", "older");
    // Stands in for a camera raw file: a JPEG lies between filler bytes, and that JPEG is what the
    // repair brings out.
    const std::string raw = std::string(600, '\x01') + "\xFF\xD8\xFF\xDB" + std::string(600, '\x33') + "\xFF\xD9";
    const std::vector<std::string> inputs{
        input("a.jpg", jpeg),
        input("holiday.JPEG", jpeg),
        input("report.docx", zip),
        input("archive", zip),
        input("shot.NEF", raw),
        input("scan.PDF", "%PDF-1.4\n%%EOF\n"),
        input("pic.png", "\x89PNG\r\n\x1A\n"),
    };
    const auto reports = engine.repairBatch(inputs, "", out.string(), false);
    // The extension follows the kind of repair and is in lower case: JPEG becomes jpg and NEF
    // becomes jpg too. A zip-based document keeps its docx, while a zip without an extension gets
    // one.
    const std::vector<std::string> names{"a_repaired_2.jpg",     "holiday_repaired.jpg", "report_repaired.docx",
                                         "archive_repaired.zip", "shot_repaired.jpg",    "scan_repaired.pdf",
                                         "pic_repaired.png"};
    ASSERT_EQ(reports.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(reports[i].inputPath, inputs[i]);
        EXPECT_EQ(reports[i].outputPath, (out / names[i]).string());
        EXPECT_TRUE(reports[i].succeeded) << names[i] << ": " << reports[i].summaryEN;
    }
    EXPECT_EQ(readFile(out / "a_repaired.jpg"), "older");
    EXPECT_EQ(readFile(out / "a_repaired_1.jpg"), "older");
}

TEST_F(MediaRepairBatchTest, EveryInputGetsAReportInOrderWhateverGoesWrong) {
    // Three inputs fail, each for another reason, and the good one comes last to show that the
    // batch goes on after them.
    const std::vector<std::string> inputs{
        input("clip.MOV", std::string("\0\0\0\x08mdat", 8)),
        input("notes.txt", "plain words"),
        (dir / "in" / "vanished.jpg").string(),
        input("b.jpg", jpeg),
    };
    const auto reports = engine.repairBatch(inputs, "", out.string(), false);
    ASSERT_EQ(reports.size(), inputs.size());

    // The planned output path is still reported, although nothing is written there.
    testsupport::expectNothingWritten(reports[0],
                                      "MP4/MOV repair requires a healthy reference video from the same camera.");
    EXPECT_EQ(reports[0].summaryTR, "MP4/MOV onarımı için aynı kameradan sağlam bir referans video seçmelisiniz.");
    EXPECT_EQ(reports[0].kind, MediaRepairKind::mp4MoovReconstruct);
    EXPECT_EQ(reports[0].outputPath, (out / "clip_repaired.mov").string());
    EXPECT_EQ(reports[0].inputBytes, 8);

    EXPECT_FALSE(reports[1].succeeded);
    EXPECT_EQ(reports[1].summaryEN, "Unsupported file format for auto-repair: notes.txt");
    EXPECT_EQ(reports[1].summaryTR, "Otomatik onarım için desteklenmeyen dosya biçimi: notes.txt");
    // Without a known kind there is no file name to form, so the path is the output directory
    // itself.
    EXPECT_EQ(reports[1].outputPath, out.string());
    EXPECT_EQ(reports[1].inputBytes, 11);

    EXPECT_FALSE(reports[2].succeeded);
    // The kind comes from the extension, so it is set even though the file could not be read.
    EXPECT_EQ(reports[2].kind, MediaRepairKind::jpegHeaderHeal);
    EXPECT_EQ(reports[2].summaryEN, "Repair failed: cannot read " + inputs[2] + ": No such file or directory");
    // The reason after the prefix is the same English text in both languages.
    EXPECT_EQ(reports[2].summaryTR, "Onarım başarısız: cannot read " + inputs[2] + ": No such file or directory");
    EXPECT_EQ(reports[2].inputBytes, 0);
    EXPECT_FALSE(fs::exists(reports[2].outputPath));

    EXPECT_TRUE(reports[3].succeeded);
    // Counts the entries in the output directory: no failed input may leave an empty or partial
    // file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1) << "only b_repaired.jpg";
}

TEST_F(MediaRepairBatchTest, VideosAreRebuiltFromTheReference) {
    const auto reference = (dir / "in" / "reference.mp4").string();
    // ffmpeg does not create missing directories, and it runs before the first input file is
    // written.
    fs::create_directories(dir / "in");
    // One second at 10 frames per second gives the 10 frames counted at the end.
    ASSERT_TRUE(testsupport::runsCleanly(
        testsupport::ffmpegTool,
        {"-v", "error", "-f", "lavfi", "-i", "testsrc=duration=1:size=64x48:rate=10", "-c:v", "mpeg4", reference}));
    const std::string whole = readFile(reference);
    // "moov" is the box's type, and its 4-byte size comes before it. Cutting 4 bytes earlier ends
    // the file exactly after the preceding box. This relies on ffmpeg writing the index after the
    // media data, as it does by default.
    const auto damaged = input("Clip.MOV", whole.substr(0, whole.find("moov") - 4));
    const auto reports = engine.repairBatch({damaged}, reference, out.string(), false);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].succeeded) << reports[0].summaryEN;
    // The extension follows the damaged input, not the mp4 reference.
    EXPECT_EQ(reports[0].outputPath, (out / "Clip_repaired.mov").string());
    EXPECT_TRUE(testsupport::videoDecodes(reports[0].outputPath, 10));
}

}  // namespace

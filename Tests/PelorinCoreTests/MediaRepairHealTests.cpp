/*
 * Damages JPEG, PNG, PDF and RAW bytes in known ways and compares what the engine writes and
 * reports with exact expected bytes, notes and summaries. Samples come from system tools, or are
 * built by hand where offsets matter. A test hands damaged bytes and an engine method to the
 * fixture's `repair`, which writes them into the test's folder, runs the method and returns the
 * report to check. Further tests cover how the kind of repair is chosen and that inputs are not
 * overwritten.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Models/RecoverySafetyError.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "PelorinCoreTests/Support/RepairReportChecks.hpp"
#include "Support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using pelorin::MediaRepairEngine;
using pelorin::MediaRepairKind;
using pelorin::MediaRepairReport;
using testsupport::readFile;
using testsupport::writeFile;

using Repair = MediaRepairReport (MediaRepairEngine::*)(const std::string&, const std::string&) const;

// The byte 0x11 occurs in none of the markers used here, so junk cannot pass for a start or an
// end, and its length alone sets the offsets in the expected notes.
std::string junk(std::size_t count) { return std::string(count, '\x11'); }

// GoogleTest builds a new fixture for each test, so `dir` and its files are not shared between
// tests.
class MediaRepairHealTest : public testing::Test {
protected:
    // Makes a file with one of the system's tools and returns its bytes.
    std::string made(const fs::path& tool, std::vector<std::string> arguments, const std::string& name) {
        arguments.push_back((dir / name).string());
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failing tool is
        // recorded here and the helper still goes on to read the file.
        EXPECT_TRUE(testsupport::runsCleanly(tool, arguments));
        return readFile(dir / name);
    }

    std::string photo() {
        return made(testsupport::convertTool, {"-size", "96x64", "gradient:red-blue", "-strip"}, "photo.jpg");
    }
    std::string picture() {
        return made(testsupport::convertTool, {"-size", "40x30", "gradient:", "-strip"}, "pic.png");
    }
    std::string document() {
        writeFile(dir / "page.ps",
                  "%!PS\n/Helvetica findfont 24 scalefont setfont 72 720 moveto (Rescued) show showpage\n");
        EXPECT_TRUE(testsupport::runsCleanly(testsupport::ghostscriptTool,
                                             {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-o",
                                              (dir / "doc.pdf").string(), (dir / "page.ps").string()}));
        return readFile(dir / "doc.pdf");
    }

    // Taking the engine method as a pointer lets one table of cases drive several formats through
    // the same steps. The result goes to `dir/out` as `repaired-` plus the name unless
    // `outputName` is given: `cut.jpg` becomes `out/repaired-cut.jpg`. Nothing here creates `out`.
    MediaRepairReport repair(Repair method, const std::string& damaged, const std::string& name = "damaged",
                             const std::optional<std::string>& outputName = std::nullopt) {
        writeFile(dir / name, damaged);
        return (engine.*method)((dir / name).string(),
                                (dir / "out" / outputName.value_or("repaired-" + name)).string());
    }

    testsupport::TempDir dir{"media-repair"};
    MediaRepairEngine engine;
};

TEST_F(MediaRepairHealTest, KindIsTakenFromTheFirstBytesBeforeTheName) {
    // The explicit length keeps the leading zero bytes, which would otherwise end the string at
    // once. 0x18 is 24, the whole box: 4 bytes of size, 8 of `ftypisom` and 12 zeros.
    const std::string ftyp = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(12, '\0');
    const std::string crx = std::string("\0\0\0\x18", 4) + "ftypcrx " + std::string(12, '\0');
    struct Case {
        std::string name;
        std::optional<std::string> content;  // absent: no such file
        std::optional<MediaRepairKind> kind;
    };
    // Content beats the name for `clip.jpg`, but a RAW extension beats JPEG bytes, and the `crx `
    // brand makes a RAW file of an `.mp4` name. The name decides when the bytes say nothing or the
    // file is empty or missing, and its letter case does not matter. After 60 bytes of junk the
    // JPEG marker fills offsets 60 to 62 and counts; after 62 its last byte lands on offset 64 and
    // the name wins.
    const std::vector<Case> cases{
        {"shot.NEF", "\xFF\xD8\xFF", MediaRepairKind::rawEmbeddedPreviewExtract},
        {"shot.bin", "FUJIFILMCCD-RAW 0201", MediaRepairKind::rawEmbeddedPreviewExtract},
        {"shot.mp4", crx, MediaRepairKind::rawEmbeddedPreviewExtract},
        {"clip.jpg", ftyp, MediaRepairKind::mp4MoovReconstruct},
        {"a.dat", junk(20) + "\x89PNG\r\n\x1A\n", MediaRepairKind::pngChunkHeal},
        {"a.jpg", junk(40) + "%PDF-1.7", MediaRepairKind::pdfStructureHeal},
        {"a.txt", "PK\x03\x04", MediaRepairKind::zipArchiveReconstruct},
        {"a.png", junk(60) + "\xFF\xD8\xFF", MediaRepairKind::jpegHeaderHeal},
        {"a.png", junk(62) + "\xFF\xD8\xFF", MediaRepairKind::pngChunkHeal},  // past the first 64 bytes
        {"empty.mp4", "", MediaRepairKind::mp4MoovReconstruct},
        {"missing.MOV", std::nullopt, MediaRepairKind::mp4MoovReconstruct},
        {"report.Pages", "plain words", MediaRepairKind::zipArchiveReconstruct},
        {"notes.txt", "plain words", std::nullopt},
        {"noext", std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A numbered folder for each case keeps the two `a.png` files apart without changing the
        // name the engine sees.
        const auto path = dir / std::to_string(i) / cases[i].name;
        if (cases[i].content) writeFile(path, *cases[i].content);
        EXPECT_EQ(MediaRepairEngine::detectRepairKind(path.string()), cases[i].kind) << cases[i].name << " #" << i;
    }
}

TEST_F(MediaRepairHealTest, JPEGLosesJunkAroundItsMarkersAndOpensAgain) {
    const std::string original = photo();
    // 100 bytes in front and 3 behind give the 103 below: `inputBytes` counts the damaged file,
    // not the repaired one.
    const auto report = repair(&MediaRepairEngine::repairJPEG, junk(100) + original + "xyz");
    testsupport::expectWrote(report, original);
    EXPECT_EQ(report.kind, MediaRepairKind::jpegHeaderHeal);
    EXPECT_EQ(report.inputBytes, static_cast<std::int64_t>(original.size() + 103));
    EXPECT_EQ(report.diagnostics, (std::vector<std::string>{
                                      "Stripped 100 corrupted leading bytes before SOI (FF D8 FF).",
                                      "Trimmed 3 trailing garbage bytes after EOI (FF D9).",
                                  }));
    EXPECT_EQ(report.summaryEN, "JPEG structure healed (2 fix(es) applied).");
    EXPECT_EQ(report.summaryTR, "JPEG yapısı onarıldı (2 düzeltme uygulandı).");
    EXPECT_TRUE(testsupport::imageOpens(report.outputPath));
}

TEST_F(MediaRepairHealTest, MissingEndMarkersAreSupplied) {
    const std::string jpeg = photo();
    const std::string png = picture();
    const std::string pdf = document();
    struct Case {
        std::string name;
        Repair method;
        std::string damaged;
        std::string expected;
        std::string diagnostic;
        std::function<testing::AssertionResult(const fs::path&)> opens;
    };
    // The cuts remove just the end marker: 2 bytes for FF D9, 12 for the IEND chunk (length, type
    // and checksum of 4 each) and 6 for `%%EOF` with its line feed. JPEG and PNG come back
    // identical to the original. The PDF trailer brings a line feed of its own in front, 7 bytes
    // for the 6 removed, so that result is one byte longer.
    const std::vector<Case> cases{
        {"cut.jpg", &MediaRepairEngine::repairJPEG, jpeg.substr(0, jpeg.size() - 2), jpeg,
         "Appended missing JPEG End-of-Image (FF D9) trailer.", testsupport::imageOpens},
        {"cut.png", &MediaRepairEngine::repairPNG, png.substr(0, png.size() - 12), png,
         "Appended missing canonical PNG IEND trailer chunk.", testsupport::imageOpens},
        {"cut.pdf", &MediaRepairEngine::repairPDF, pdf.substr(0, pdf.size() - 6),
         pdf.substr(0, pdf.size() - 6) + "\n%%EOF\n", "Appended missing PDF `%%EOF` trailer.",
         testsupport::pdfChecksOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = repair(c.method, c.damaged, c.name);
        testsupport::expectWrote(report, c.expected);
        EXPECT_EQ(report.diagnostics, std::vector<std::string>{c.diagnostic});
        EXPECT_TRUE(c.opens(report.outputPath));
    }
}

TEST_F(MediaRepairHealTest, EndMarkerRulesKeepWhatBelongsToTheFile) {
    // Ten bytes of header: in `early.jpg` the end marker sits at offset 10 and is passed over, in
    // `clean.jpg` it sits at offset 40 and closes the file.
    const std::string head = "\xFF\xD8\xFF\xE0" + std::string(6, '\x22');
    const std::string pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF";
    struct Case {
        std::string name;
        Repair method;
        std::string damaged;
        std::string expected;
        std::vector<std::string> diagnostics;
        std::string summaryEN;
    };
    // After a PDF's `%%EOF`, a line ending or 8 bytes of junk stay and the file counts as
    // verified, while 20 bytes are trimmed and replaced by one line feed. The `Verified` note
    // stands where nothing was changed and still counts as one check; an intact JPEG gives no note
    // and zero fixes.
    const std::vector<Case> cases{
        // An end marker inside the header is no end: it stays, and one is added.
        {"early.jpg",
         &MediaRepairEngine::repairJPEG,
         head + "\xFF\xD9" + junk(30),
         head + "\xFF\xD9" + junk(30) + "\xFF\xD9",
         {"Appended missing JPEG End-of-Image (FF D9) trailer."},
         "JPEG structure healed (1 fix(es) applied)."},
        {"clean.jpg",
         &MediaRepairEngine::repairJPEG,
         head + junk(30) + "\xFF\xD9",
         head + junk(30) + "\xFF\xD9",
         {},
         "JPEG structure healed (0 fix(es) applied)."},
        {"junk.png",
         &MediaRepairEngine::repairPNG,
         "xx\x89PNG\r\n\x1A\nIEND\xAE\x42\x60\x82zz",
         "\x89PNG\r\n\x1A\nIEND\xAE\x42\x60\x82",
         {"Stripped 2 leading corrupted bytes before PNG header.", "Trimmed 2 trailing bytes after IEND."},
         "PNG header & IEND chunk repaired."},
        {"crlf.pdf",
         &MediaRepairEngine::repairPDF,
         pdf + "\r\n",
         pdf + "\r\n",
         {"Verified `%PDF-` header and `%%EOF` trailer."},
         "PDF header & trailer repaired (1 check(s))."},
        {"eight.pdf",
         &MediaRepairEngine::repairPDF,
         pdf + junk(8),
         pdf + junk(8),
         {"Verified `%PDF-` header and `%%EOF` trailer."},
         "PDF header & trailer repaired (1 check(s))."},
        {"garbage.pdf",
         &MediaRepairEngine::repairPDF,
         "zz" + pdf + junk(20),
         pdf + "\n",
         {"Stripped 2 corrupted leading bytes before `%PDF-`.", "Trimmed 20 trailing garbage bytes after `%%EOF`."},
         "PDF header & trailer repaired (2 check(s))."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto report = repair(c.method, c.damaged, c.name);
        testsupport::expectWrote(report, c.expected);
        EXPECT_EQ(report.diagnostics, c.diagnostics);
        EXPECT_EQ(report.summaryEN, c.summaryEN);
    }
}

TEST_F(MediaRepairHealTest, RealPDFWithJunkOnBothEndsChecksOut) {
    const std::string original = document();
    const auto report = repair(&MediaRepairEngine::repairPDF, junk(64) + original + junk(300), "both.pdf");
    testsupport::expectWrote(report, original);  // gs ends its files with "%%EOF" and one line feed
    EXPECT_EQ(report.summaryTR, "PDF başlığı ve sonlandırıcısı onarıldı (2 işlem).");
    EXPECT_TRUE(testsupport::pdfChecksOut(report.outputPath));
}

TEST_F(MediaRepairHealTest, RAWFileGivesUpItsLargestEmbeddedPreview) {
    // `plasma:` pictures are random and vary in size, so the expected length is taken from this
    // file and the summary is checked without its number of kilobytes.
    const std::string preview =
        made(testsupport::convertTool, {"-size", "320x240", "plasma:", "-strip", "-quality", "95"}, "preview.jpg");
    // A complete stream of 160 bytes (4 + 154 + 2) ahead of the preview: taking the first stream
    // instead of the largest would return this one.
    const std::string thumbnail = "\xFF\xD8\xFF\xDB" + std::string(154, '\x33') + "\xFF\xD9";
    // The preview starts at 4 + 500 + 160 + 1000 = 1664, the offset in the expected note.
    const std::string raw = std::string("II*\0", 4) + junk(500) + thumbnail + junk(1000) + preview + junk(4000);
    const auto report = repair(&MediaRepairEngine::extractRAWEmbeddedPreview, raw, "shot.cr2", "shot.jpg");
    testsupport::expectWrote(report, preview);
    EXPECT_EQ(report.kind, MediaRepairKind::rawEmbeddedPreviewExtract);
    EXPECT_EQ(report.diagnostics, std::vector<std::string>{"Found JPEG stream at byte offset 1664 (length " +
                                                           std::to_string(preview.size()) + " bytes)."});
    EXPECT_TRUE(report.summaryEN.starts_with("Extracted largest embedded JPEG preview (") &&
                report.summaryEN.ends_with(" KB)."))
        << report.summaryEN;
    EXPECT_TRUE(testsupport::imageOpens(report.outputPath));
}

TEST_F(MediaRepairHealTest, InputWithoutItsStartMarkerGivesAReportAndNoFile) {
    // A complete stream of 400 bytes (4 + 394 + 2), still refused in the fourth case: having both
    // markers is not enough for a stream this short. The last case is longer but has no end
    // marker.
    const std::string smallStream = "\xFF\xD8\xFF\xDB" + std::string(394, '\x33') + "\xFF\xD9";
    struct Case {
        Repair method;
        std::string content;
        std::string summaryEN;
    };
    const std::vector<Case> cases{
        {&MediaRepairEngine::repairJPEG, "no image here\xFF\xD9",
         "No valid JPEG Start-of-Image (FF D8 FF) marker found in file."},
        {&MediaRepairEngine::repairPNG, "IEND\xAE\x42\x60\x82", "No valid PNG signature found."},
        {&MediaRepairEngine::repairPDF, "%PDF %%EOF", "No valid `%PDF-` header found in file."},
        {&MediaRepairEngine::extractRAWEmbeddedPreview, junk(100) + smallStream + junk(100),
         "No intact embedded JPEG preview stream was found inside the RAW file."},
        {&MediaRepairEngine::extractRAWEmbeddedPreview, "\xFF\xD8\xFF" + junk(2000),
         "No intact embedded JPEG preview stream was found inside the RAW file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summaryEN);
        const auto report = repair(c.method, c.content);
        testsupport::expectNothingWritten(report, c.summaryEN);
        EXPECT_EQ(report.inputBytes, static_cast<std::int64_t>(c.content.size()));
    }
}

TEST_F(MediaRepairHealTest, InputsAreOnlyEverRead) {
    // With 10 bytes of junk to strip, this file is repairable, so a repair that wrote over its
    // input would change the bytes compared below.
    const std::string damaged = junk(10) + "\xFF\xD8\xFF" + junk(40);
    writeFile(dir / "a.jpg", damaged);
    fs::create_hard_link(dir / "a.jpg", dir / "link.jpg");
    // Three names for one file. The hard link has a path of its own but shares the data, so
    // comparing paths alone would miss it.
    for (const auto* output : {"a.jpg", "./a.jpg", "link.jpg"}) {
        EXPECT_THROW(engine.repairJPEG((dir / "a.jpg").string(), (dir / output).string()), pelorin::RecoverySafetyError)
            << output;
    }
    EXPECT_EQ(readFile(dir / "a.jpg"), damaged);
    // A missing input, or an output folder that cannot exist, throws a system error; content
    // without markers gives a report instead.
    EXPECT_THROW(engine.repairPNG((dir / "missing.png").string(), (dir / "out.png").string()), std::system_error);
    writeFile(dir / "blocker", "a file where a folder should be");
    EXPECT_THROW(engine.repairJPEG((dir / "a.jpg").string(), (dir / "blocker" / "out.jpg").string()),
                 std::system_error);
}

}  // namespace

// Carved files made by the system's own tools end where they do: a file cut short is graded so even
// where its structure ends cleanly, and no file reaches into the one behind it.

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr std::size_t MiB = 1024 * 1024;

class CarvedFileEnds : public ::testing::Test {
protected:
    // Makes a file with one of the system's tools and returns its bytes.
    Bytes made(const std::filesystem::path& tool, std::vector<std::string> arguments, const std::string& name) {
        arguments.push_back((dir / name).string());
        EXPECT_TRUE(testsupport::runsCleanly(tool, arguments));
        const std::string text = testsupport::readFile(dir / name);
        return {text.begin(), text.end()};
    }

    // Four seconds of a tone as MP3, with the encoder's extra arguments.
    Bytes song(const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> arguments{"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=4",
                                           "-c:a", "libmp3lame", "-b:a", "128k"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return made(testsupport::ffmpegTool, arguments, name);
    }

    // A PDF of `pages` pages of noise pictures (about 480 KB each), linearized by qpdf.
    Bytes linearizedPDF(const std::string& name, int pages, int seed) {
        testsupport::writeFile(dir / (name + ".ps"),
                               "%!PS\n" + std::to_string(seed) + " srand /row 1200 string def\n1 1 " +
                                   std::to_string(pages) +
                                   " { pop 72 72 translate 400 400 scale 400 400 8 [400 0 0 -400 0 400]\n"
                                   "{0 1 1199 {row exch rand -16 bitshift 255 and put} for row} false 3 colorimage\n"
                                   "showpage } for\n");
        made(testsupport::ghostscriptTool,
             {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false",
              "-dColorImageFilter=/FlateEncode", "-o", (dir / (name + ".plain.pdf")).string()},
             name + ".ps");
        return made(testsupport::qpdfTool, {"--linearize", (dir / (name + ".plain.pdf")).string()}, name);
    }

    std::vector<RecoverableFileItem> scan(const RawImage& image, RescueFileCategory category) {
        const auto path = image.write(dir / "card.img");
        return engine.scan(path.string(), std::nullopt, 0, std::nullopt, {category}, false, 16, false, {}, {}, {});
    }

    static const RecoverableFileItem* itemAt(const std::vector<RecoverableFileItem>& items, std::uint64_t offset) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const RecoverableFileItem& item) { return item.byteOffset == offset; });
        return found == items.end() ? nullptr : &*found;
    }

    static Bytes firstHalf(const Bytes& bytes) { return {bytes.begin(), bytes.begin() + std::ssize(bytes) / 2}; }

    testsupport::TempDir dir{"carved-ends"};
    pelorin::FileCarvingEngine engine;
};

TEST_F(CarvedFileEnds, AnMP3CutShortOfTheLengthItStatesIsPartial) {
    struct Case {
        std::string name;
        std::vector<std::string> encoding;
    };
    const Case cases[] = {
        {"frame count of an Info header", {}},
        {"length in milliseconds of a TLEN frame", {"-write_xing", "0", "-metadata", "TLEN=4000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = song("song.mp3", c.encoding);
        ASSERT_GT(whole.size(), 60'000u);
        const auto items = scan(RawImage(4 * MiB, true).place(MiB, whole).place(2 * MiB, firstHalf(whole)),
                                RescueFileCategory::audio);
        const auto* complete = itemAt(items, MiB);
        const auto* cut = itemAt(items, 2 * MiB);
        ASSERT_NE(complete, nullptr);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(complete->byteLength, std::ssize(whole));
        EXPECT_EQ(complete->integrity, RescueIntegrity::excellent);
        // The frame the cut runs through is counted whole when the bytes after it give it room.
        EXPECT_LT(cut->byteLength, std::ssize(whole) / 2 + 418);
        EXPECT_EQ(cut->integrity, RescueIntegrity::partial);
    }
}

TEST_F(CarvedFileEnds, ACutPDFEndsBeforeTheNextFileAndLeavesItWhole) {
    const Bytes cutDocument = linearizedPDF("report.pdf", 3, 7);
    const Bytes intact = linearizedPDF("letter.pdf", 2, 11);
    ASSERT_GT(cutDocument.size(), 2 * MiB / 3);

    for (const bool randomFill : {true, false}) {
        SCOPED_TRACE(randomFill ? "random filler" : "zero filler");
        const auto items = scan(RawImage(5 * MiB, randomFill).place(MiB, firstHalf(cutDocument)).place(3 * MiB, intact),
                                RescueFileCategory::document);
        const auto* cut = itemAt(items, MiB);
        const auto* next = itemAt(items, 3 * MiB);
        ASSERT_NE(cut, nullptr);
        EXPECT_LE(cut->byteOffset + static_cast<std::uint64_t>(cut->byteLength), 3 * MiB);
        EXPECT_EQ(cut->integrity, RescueIntegrity::partial);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->byteLength, std::ssize(intact));
        EXPECT_EQ(next->integrity, RescueIntegrity::excellent);
    }
}

TEST_F(CarvedFileEnds, PicturesInsideAPDFDoNotCutIt) {
    // Every picture's data opens a stream; one that happens to start a sector is still the document's.
    const Bytes photo = made(testsupport::convertTool, {"-size", "64x64", "plasma:", "-quality", "90"}, "photo.jpg");
    std::string document = "%PDF-1.4\n1 0 obj\n<< /Type /XObject /Subtype /Image /Filter /DCTDecode /Length " +
                           std::to_string(photo.size()) + " >>\n";
    document += std::string(1024 - 7 - document.size(), ' ') + "stream\n";
    ASSERT_EQ(document.size(), 1024u);
    document.append(photo.begin(), photo.end());
    document += "\nendstream\nendobj\n";
    const std::size_t xref = document.size();
    document += "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\nstartxref\n" +
                std::to_string(xref) + "\n%%EOF\n";
    const Bytes bytes(document.begin(), document.end());

    const auto items = scan(RawImage(2 * MiB, true).place(MiB, bytes), RescueFileCategory::document);
    const auto* pdf = itemAt(items, MiB);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->byteLength, std::ssize(bytes));
    EXPECT_EQ(pdf->integrity, RescueIntegrity::excellent);
}

}  // namespace

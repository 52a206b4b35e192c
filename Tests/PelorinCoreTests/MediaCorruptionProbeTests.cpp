/*
 * Checks which damage message, if any, the probe gives for small JPEG, PNG and MP4/MOV files made
 * from strings. A table of cases pairs an extension and content with the expected message; each
 * case is written to a temporary file and probed by path, extension and size. No message means
 * either that the file looks whole or that the probe cannot judge it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PelorinCore/Engine/MediaCorruptionProbe.hpp"
#include "Support/TempDir.hpp"

namespace {

// Compared character for character with the probe's result, so a change of wording there has to be
// made here as well.
const std::string jpegDamage = "Corrupted JPEG (missing SOI/EOI — repairable in Vorav Ovaziz Uvi)";
const std::string pngDamage = "Corrupted PNG (missing signature/IEND — repairable in Vorav Ovaziz Uvi)";
const std::string movieDamage = "Truncated MP4/MOV missing `moov` atom — repairable in Vorav Ovaziz Uvi";

const std::string pngSignature = "\x89PNG\r\n\x1A\n";
// The type and checksum of the empty chunk that closes a PNG, without the length field before
// them.
const std::string pngEnd = std::string("IEND\xAE\x42\x60\x82", 8);

// Most significant byte first, as in MP4 box headers: 24 becomes 00 00 00 18. The braces build the
// string from four characters, so zero bytes are kept.
std::string be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A top-level box whose header says `size` bytes, followed by `payload` bytes of filler.
std::string box(const std::string& type, std::uint32_t size, std::size_t payload) {
    // The size is written as given and may disagree with the payload: box("mdat", 1000, 100)
    // claims 1,000 bytes but is 108 long, like a recording that was cut off.
    return be32(size) + type + std::string(payload, '\x01');
}
// The size counts the 8-byte header too, so 16 bytes of payload give a box of 24.
std::string box(const std::string& type, std::size_t payload) {
    return box(type, static_cast<std::uint32_t>(8 + payload), payload);
}

struct Case {
    const char* what;
    std::string extension;
    std::string content;
    std::optional<std::string> damage;
};

TEST(MediaCorruptionProbe, JudgesOnlyTheMarkersAndBoxesItKnows) {
    const std::string jpegBody(40, '\x10');
    // A 32-bit size of 1 means that the real size follows the type as a 64-bit number, here
    // 1,000,000, far more than the file holds.
    const std::string big64 = be32(1) + "mdat" + be32(0) + be32(1'000'000);
    // A JPEG below 16 bytes is not judged, and its end marker may be followed by padding, here 14
    // bytes. Upper-case extensions are not matched, so callers pass them in lower case. A movie is
    // called damaged when media data was seen but no index. A box of size 0 runs to the end of the
    // file: placed before the media it hides it, and no verdict is given.
    const std::vector<Case> cases = {
        {"15-byte jpeg", "jpg", "\xFF\xD8\xFF" + std::string(12, 'a'), std::nullopt},
        {"16-byte whole jpeg", "jpeg", "\xFF\xD8\xFF" + std::string(11, 'a') + "\xFF\xD9", std::nullopt},
        {"jpeg cut short", "jpg", "\xFF\xD8\xFF" + jpegBody, jpegDamage},
        {"jpeg without start", "jpg", "GIF" + jpegBody + "\xFF\xD9", jpegDamage},
        {"jpeg end inside the tail", "jpg", "\xFF\xD8\xFF" + jpegBody + "\xFF\xD9" + std::string(14, '\0'),
         std::nullopt},
        {"upper-case extension", "JPG", "GIF" + jpegBody, std::nullopt},
        {"other format", "gif", "GIF89a" + jpegBody, std::nullopt},
        {"whole png", "png", pngSignature + std::string(40, 'p') + pngEnd, std::nullopt},
        {"short whole png", "png", pngSignature + "pp" + pngEnd, std::nullopt},
        {"png without signature", "png", "NOTAPNG!" + std::string(40, 'p') + pngEnd, pngDamage},
        {"png without end", "png", pngSignature + std::string(40, 'p'), pngDamage},
        {"movie with index", "mp4", box("ftyp", 16) + box("mdat", 100) + box("moov", 50), std::nullopt},
        {"movie cut inside media", "mov", box("ftyp", 16) + box("mdat", 1000, 100), movieDamage},
        {"movie ending with media", "m4v", box("ftyp", 16) + box("mdat", 100), movieDamage},
        {"index first", "mp4", box("moov", 16) + box("mdat", 100), std::nullopt},
        {"garbage after ftyp", "mp4", box("ftyp", 16) + std::string(64, '\x7F'), std::nullopt},
        {"box of size 0 after media", "mp4", box("ftyp", 16) + box("mdat", 20) + box("free", 0, 30), movieDamage},
        {"box of size 0 before media", "mp4", box("ftyp", 16) + box("free", 0, 30) + box("mdat", 20), std::nullopt},
        {"box below 8 bytes", "mov", box("ftyp", 16) + box("wide", 4, 30) + box("mdat", 20), std::nullopt},
        {"64-bit media size past the end", "mov", box("ftyp", 16) + big64 + std::string(40, 'm'), movieDamage},
    };
    testsupport::TempDir dir("pelorin-probe");
    for (const auto& c : cases) {
        const auto path = dir / ("file." + c.extension);
        testsupport::writeFile(path, c.content);
        EXPECT_EQ(pelorin::MediaCorruptionProbe::detect(path.string(), c.extension,
                                                        static_cast<std::int64_t>(c.content.size())),
                  c.damage)
            << c.what;
    }
    // A file that cannot be read gives no verdict, whatever size the caller states.
    EXPECT_EQ(pelorin::MediaCorruptionProbe::detect((dir / "missing.jpg").string(), "jpg", 100), std::nullopt);
}

}  // namespace

/*
 * Builds a small disk image in memory, holding one sample file of each of six formats between
 * zeroed gaps, and writes it out in one go. Each add function appends to the same ImageBytes
 * through chained calls, so the order of calls is the order of bytes on the image.
 */
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "HostPlatform/FileStorage.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"

namespace pelorin {
namespace {

constexpr std::size_t gapBytes = 4096;

// Lays out the demo image front to back.
class ImageBytes {
public:
    ImageBytes& gap() { return fill(gapBytes, 0); }
    ImageBytes& fill(std::size_t count, std::uint8_t value) {
        bytes_.insert(bytes_.end(), count, value);
        return *this;
    }
    ImageBytes& raw(std::initializer_list<std::uint8_t> values) {
        bytes_.insert(bytes_.end(), values);
        return *this;
    }
    ImageBytes& text(std::string_view value) {
        bytes_.insert(bytes_.end(), value.begin(), value.end());
        return *this;
    }
    // Values above 65535 lose their upper bits.
    ImageBytes& bigEndian16(std::size_t value) {
        return raw({static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    // fileStart is the image size before the file's first byte. The file must not have outgrown
    // fileLength already, or the unsigned subtraction wraps to a huge count.
    ImageBytes& padTo(std::size_t fileStart, std::size_t fileLength) {
        return fill(fileStart + fileLength - bytes_.size(), 0);
    }
    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// Segment lengths count their own two bytes: the 19-character comment gives 21, and the 0x10
// before JFIF covers 2 + 4 + 10. The 0x42 filler holds no 0xFF, so no marker appears before the
// closing FF D9.
void addPhoto(ImageBytes& image) {
    constexpr std::string_view comment = "Pelorin Demo Photo!";
    image.raw({0xFF, 0xD8})
        .raw({0xFF, 0xE0, 0x00, 0x10})
        .text("JFIF")
        .raw({0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00})
        .raw({0xFF, 0xFE})
        .bigEndian16(2 + comment.size())
        .text(comment)
        .fill(2048, 0x42)
        .raw({0xFF, 0xD9});
}

// One RGB pixel.
void addPicture(ImageBytes& image) {
    // A chunk's length counts its data alone, without type or CRC: 13 for IHDR, 12 for IDAT, 0 for
    // IEND.
    image.raw({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})
        .raw({0x00, 0x00, 0x00, 0x0D})
        .text("IHDR")
        .raw({0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE})
        .raw({0x00, 0x00, 0x00, 0x0C})
        .text("IDAT")
        .raw({0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0})
        .raw({0x00, 0x00, 0x00, 0x00})
        .text("IEND")
        .raw({0xAE, 0x42, 0x60, 0x82});
}

void addDocument(ImageBytes& image) {
    image.text(
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 300 144] >> endobj\n"
        "trailer << /Root 1 0 R >>\n%%EOF");
}

// The local header takes 4 + 2 + 20 + 4 = 30 bytes before the name, and the end record 4 + 18 =
// 22.
void addWordArchive(ImageBytes& image) {
    constexpr std::string_view name = "word/document.xml";
    image.raw({'P', 'K', 0x03, 0x04, 0x14, 0x00})
        .fill(20, 0)  // flags, method, time, date, CRC and both sizes
        .raw({static_cast<std::uint8_t>(name.size()), 0x00, 0x00, 0x00})
        .text(name)
        .text("<w:document>Pelorin Recovered Contract</w:document>")
        .raw({'P', 'K', 0x05, 0x06})
        .fill(18, 0);
}

// Box sizes include their 8-byte header: 0x14 is 20 for ftyp, 0x108 is 8 + 256 for mdat, 0x48 is 8
// + 64 for moov.
void addMovie(ImageBytes& image) {
    image.raw({0x00, 0x00, 0x00, 0x14})
        .text("ftypisom")
        .raw({0x00, 0x00, 0x02, 0x00})
        .text("isom")
        .raw({0x00, 0x00, 0x01, 0x08})
        .text("mdat")
        .fill(256, 0x11)
        .raw({0x00, 0x00, 0x00, 0x48})
        .text("moov")
        .fill(64, 0x22);
}

void addDatabase(ImageBytes& image) {
    constexpr std::size_t databaseBytes = 8192;
    const std::size_t start = image.size();
    // The explicit 16 keeps the terminating zero byte in the signature. The page size of 4096 and
    // the count of 2 pages must multiply to databaseBytes.
    image.text(std::string_view("SQLite format 3\0", 16))
        .raw({0x10, 0x00})
        .fill(10, 0)
        .raw({0x00, 0x00, 0x00, 0x02})
        .padTo(start, databaseBytes);
}

}  // namespace

std::filesystem::path FileCarvingEngine::createSyntheticDemoImage(const std::filesystem::path& at) {
    ImageBytes image;
    // The first file starts at 4096; the photo is 2093 bytes long, so the picture starts at 4096 +
    // 2093 + 4096 = 10285.
    for (const auto add : {addPhoto, addPicture, addDocument, addWordArchive, addMovie, addDatabase}) {
        image.gap();
        add(image);
    }
    image.gap();
    host::writeFileAtomically(at, image.bytes());
    return at;
}

}  // namespace pelorin

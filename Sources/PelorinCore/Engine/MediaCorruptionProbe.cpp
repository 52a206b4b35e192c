/*
 * Tells from a handful of small reads whether a photo or movie shows damage worth offering to
 * repair. detect filters by size and extension, opens the file once and hands the descriptor to
 * one probe, which answers with nothing or with a message in the current language. The photo
 * probes compare both ends of the file with fixed markers, while the movie probe hops from box
 * header to box header. A read that brings too little means no verdict for a photo; for a movie it
 * only ends the walk, and what was seen until then decides.
 */
#include "PelorinCore/Engine/MediaCorruptionProbe.hpp"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "PelorinCore/Engine/MediaMarkers.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin::MediaCorruptionProbe {
namespace {

using Bytes = std::vector<std::uint8_t>;
using mediarepair::jpegEndOfImage;
using mediarepair::jpegStartOfImage;
using mediarepair::pngEndWithCRC;
using mediarepair::pngSignature;

// Bounds the walk, so a file made of countless tiny boxes costs at most this many header reads.
constexpr int mostBoxes = 96;

std::string text(std::string_view en, std::string_view tr) {
    return vyra::vyraText(en, tr, std::nullopt, vyra::VyraLanguage::current());
}

// The bytes that arrived, possibly fewer than asked; empty on a failed read.
Bytes readAt(int fd, std::uint64_t offset, std::int64_t count) {
    Bytes bytes(static_cast<std::size_t>(count));
    const std::int64_t n = RawSourceReader::preadAligned(fd, bytes.data(), count, offset);
    // A negative count must become 0 first: cast to size_t it would ask for an enormous buffer.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    return bytes;
}

template <std::size_t N>
bool startsWith(const Bytes& bytes, const std::array<std::uint8_t, N>& marker) {
    return bytes.size() >= N && std::equal(marker.begin(), marker.end(), bytes.begin());
}

template <std::size_t N>
bool contains(const Bytes& bytes, const std::array<std::uint8_t, N>& marker) {
    return std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) != bytes.end();
}

std::optional<std::string> probeJPEG(int fd, std::int64_t size) {
    const Bytes head = readAt(fd, 0, 3);
    if (head.size() < 3) return std::nullopt;
    // Cannot go below offset 0, because detect turns away files under 16 bytes. Up to 14 bytes may
    // follow the two-byte end marker and it is still found.
    const Bytes tail = readAt(fd, static_cast<std::uint64_t>(size - 16), 16);
    if (tail.empty()) return std::nullopt;
    if (startsWith(head, jpegStartOfImage) && contains(tail, jpegEndOfImage)) return std::nullopt;
    return text("Corrupted JPEG (missing SOI/EOI — repairable in Vorav Ovaziz Uvi)",
                "Hasarlı JPEG (eksik SOI/EOI — Ridiz Oredaz Edu ile onarılabilir)");
}

std::optional<std::string> probePNG(int fd, std::int64_t size) {
    const Bytes head = readAt(fd, 0, 8);
    if (head.size() < 8) return std::nullopt;
    // Files of 16 to 31 bytes are read whole: with 20 bytes the tail is 20 long and starts at
    // offset 0.
    const std::int64_t tailLength = std::min<std::int64_t>(size, 32);
    const Bytes tail = readAt(fd, static_cast<std::uint64_t>(size - tailLength), tailLength);
    if (tail.empty()) return std::nullopt;
    if (startsWith(head, pngSignature) && contains(tail, pngEndWithCRC)) return std::nullopt;
    return text("Corrupted PNG (missing signature/IEND — repairable in Vorav Ovaziz Uvi)",
                "Hasarlı PNG (eksik başlık/IEND — Ridiz Oredaz Edu ile onarılabilir)");
}

// The type sits after the four-byte size, so the caller must have checked that the header holds at
// least 8 bytes.
bool hasType(const Bytes& header, std::string_view type) {
    return std::equal(type.begin(), type.end(), header.begin() + 4,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Walks the top-level boxes; a movie whose media data came before any index has lost its index.
std::optional<std::string> probeMovie(int fd, std::int64_t fileSize) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    bool sawMediaData = false;
    std::uint64_t offset = 0;
    for (int box = 0; box < mostBoxes; ++box) {
        const Bytes header = readAt(fd, offset, 16);
        if (header.size() < 8) break;
        if (hasType(header, "moov")) return std::nullopt;
        // Noted before the size is checked, so a media box that claims more than the file holds,
        // as a cut-off recording's may, still counts.
        if (hasType(header, "mdat")) sawMediaData = true;

        std::uint64_t boxSize = RawSourceReader::readUInt32BE(header, 0);
        // A size of 1 means the real one follows the type as 64 bits: a high word of 1 and a low
        // word of 0 give 4294967296.
        if (boxSize == 1) {
            if (header.size() < 16) break;
            boxSize = static_cast<std::uint64_t>(RawSourceReader::readUInt32BE(header, 8)) << 32 |
                      RawSourceReader::readUInt32BE(header, 12);
        }
        if (boxSize < 8) break;  // 0 runs to the end of the file; 2…7 cannot be a box
        // The first test keeps the subtraction in the second from wrapping, and comparing this way
        // avoids a sum that could overflow. In a 1000-byte file, a box of 976 at offset 24 just
        // fits; one of 977 ends the walk.
        if (boxSize > size || offset > size - boxSize) break;
        const std::uint64_t next = offset + boxSize;
        if (size - next < 8) break;
        offset = next;
    }
    if (!sawMediaData) return std::nullopt;
    return text("Truncated MP4/MOV missing `moov` atom — repairable in Vorav Ovaziz Uvi",
                "`moov` atomu eksik yarım MP4/MOV — Ridiz Oredaz Edu ile onarılabilir");
}

}  // namespace

std::optional<std::string> detect(const std::string& path, const std::string& extensionLower, std::int64_t fileSize) {
    if (fileSize <= 15) return std::nullopt;
    const bool jpeg = extensionLower == "jpg" || extensionLower == "jpeg";
    const bool png = extensionLower == "png";
    const bool movie = extensionLower == "mp4" || extensionLower == "mov" || extensionLower == "m4v";
    if (!jpeg && !png && !movie) return std::nullopt;

    const host::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.isOpen()) return std::nullopt;
    if (jpeg) return probeJPEG(fd.get(), fileSize);
    if (png) return probePNG(fd.get(), fileSize);
    return probeMovie(fd.get(), fileSize);
}

}  // namespace pelorin::MediaCorruptionProbe

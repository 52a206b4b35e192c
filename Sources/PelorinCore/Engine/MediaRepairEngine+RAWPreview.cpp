// Camera RAW files carry one or more finished JPEG renderings (thumbnail, preview); the largest is
// usually full size, which makes it the best image left when the raw sensor data cannot be read.

#include <fmt/format.h>

#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/MediaRepairFiles.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace pelorin {

namespace {

using namespace mediarepair;

// Anything smaller is a thumbnail or a false match, not a preview worth recovering.
constexpr std::size_t smallestPreview = 512;

struct Stream {
    std::size_t start = 0;
    std::size_t length = 0;
};

// The longest FF D8 FF … FF D9 run; of equally long ones the first.
std::optional<Stream> longestJPEGStream(const Bytes& bytes) {
    std::optional<Stream> longest;
    std::size_t position = 0;
    while (position + 4 < bytes.size()) {
        const auto start = findSequence(jpegStartOfImage, bytes, position);
        if (!start) break;
        const auto end = findSequence(jpegEndOfImage, bytes, *start + jpegStartOfImage.size());
        if (!end) break;
        const Stream stream{*start, *end + jpegEndOfImage.size() - *start};
        if (!longest || stream.length > longest->length) longest = stream;
        position = stream.start + stream.length;
    }
    return longest;
}

}  // namespace

MediaRepairReport MediaRepairEngine::extractRAWEmbeddedPreview(const std::string& inputPath,
                                                               const std::string& outputPath) const {
    refuseOverwriting(inputPath, outputPath);
    const Bytes input = readWholeFile(inputPath);
    const auto inputBytes = static_cast<std::int64_t>(input.size());
    const auto stream = longestJPEGStream(input);
    if (!stream || stream->length < smallestPreview) {
        return unsuccessfulReport(inputPath, outputPath, MediaRepairKind::rawEmbeddedPreviewExtract, inputBytes,
                                  "No intact embedded JPEG preview stream was found inside the RAW file.",
                                  "RAW dosyasının içinde sağlam gömülü JPEG önizleme akışı bulunamadı.");
    }
    const auto first = input.begin() + static_cast<std::ptrdiff_t>(stream->start);
    const auto size = vyra::VyraByteFormatter::format(static_cast<std::int64_t>(stream->length));
    return writeRepairedFile(
        inputPath, outputPath, MediaRepairKind::rawEmbeddedPreviewExtract, inputBytes,
        {Bytes(first, first + static_cast<std::ptrdiff_t>(stream->length)),
         fmt::format("Extracted largest embedded JPEG preview ({}).", size),
         fmt::format("En büyük gömülü JPEG önizlemesi kurtarıldı ({}).", size),
         {fmt::format("Found JPEG stream at byte offset {} (length {} bytes).", stream->start, stream->length)}});
}

}  // namespace pelorin

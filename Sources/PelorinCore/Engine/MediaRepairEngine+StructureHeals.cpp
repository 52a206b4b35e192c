// The JPEG, PNG and PDF heals: each finds the format's start marker, drops what precedes it, and
// either cuts what follows the last end marker or supplies a missing one.

#include <fmt/format.h>

#include <array>

#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "PelorinCore/Engine/MediaRepairFiles.hpp"

namespace pelorin {

namespace {

using namespace mediarepair;

// The last eight bytes of `canonicalIEND`: repairPNG searches for this shorter pattern, so the
// four length bytes in front of it play no part in a match.
constexpr std::array<std::uint8_t, 8> pngEndWithCRC{0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// The whole closing chunk, length field included, because a chunk appended to a file needs its
// length as well.
constexpr std::array<std::uint8_t, 12> canonicalIEND{0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
                                                     0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// An end marker this close to the start of a JPEG is part of its header, not its end.
constexpr std::size_t earliestJPEGEnd = 17;
// Line ends and white space after "%%EOF" are normal; this many bytes or more are garbage.
constexpr std::size_t pdfTrailingGarbage = 9;

// The bytes from `start` on; the leading bytes dropped are noted with `noteFormat`.
Bytes dropLeading(const Bytes& input, std::size_t start, fmt::format_string<std::size_t> noteFormat,
                  std::vector<std::string>& fixes) {
    // The braces make a temporary, so fmt deduces plain `std::size_t` and the argument matches the
    // type `noteFormat` was checked against; passing `start` itself would deduce a reference. A
    // start of 0 adds no note.
    if (start > 0) fixes.push_back(fmt::format(noteFormat, std::size_t{start}));
    // `start` must lie within `input`. From here on the callers work on this copy, so offsets they
    // find count from the start marker and not from the start of the file.
    return Bytes(input.begin() + static_cast<std::ptrdiff_t>(start), input.end());
}

// `tail` must not point into `bytes`, since the insertion may reallocate the vector it would be
// reading from.
void append(Bytes& bytes, std::span<const std::uint8_t> tail) { bytes.insert(bytes.end(), tail.begin(), tail.end()); }

}  // namespace

// Repairs only the two ends of the image: the bytes between the start marker and the last end
// marker are copied unchecked. Without a start marker it returns an unsuccessful report before
// anything is handed over for writing.
MediaRepairReport MediaRepairEngine::repairJPEG(const std::string& inputPath, const std::string& outputPath) const {
    refuseOverwriting(inputPath, outputPath);
    const Bytes input = readWholeFile(inputPath);
    const auto inputBytes = static_cast<std::int64_t>(input.size());
    const auto start = findSequence(jpegStartOfImage, input);
    if (!start) {
        return unsuccessfulReport(inputPath, outputPath, MediaRepairKind::jpegHeaderHeal, inputBytes,
                                  "No valid JPEG Start-of-Image (FF D8 FF) marker found in file.",
                                  "Dosyada geçerli bir JPEG başlangıç işareti (FF D8 FF) bulunamadı.");
    }
    std::vector<std::string> fixes;
    Bytes bytes = dropLeading(input, *start, "Stripped {} corrupted leading bytes before SOI (FF D8 FF).", fixes);
    // The last marker counts, not the first: an embedded thumbnail is a JPEG with an end marker of
    // its own, and cutting there would lose the main image.
    const auto end = findLastSequence(jpegEndOfImage, bytes);
    // A marker at offset 16 is ignored and a trailer appended; one at 17 is accepted, and what
    // follows offset 19 is cut.
    if (!end || *end < earliestJPEGEnd) {
        append(bytes, jpegEndOfImage);
        fixes.push_back("Appended missing JPEG End-of-Image (FF D9) trailer.");
    } else if (const std::size_t after = *end + jpegEndOfImage.size(); after < bytes.size()) {
        // The note is built before the resize because it needs the old size: with 1000 bytes and
        // the marker at 900, `after` is 902 and 98 bytes go.
        fixes.push_back(fmt::format("Trimmed {} trailing garbage bytes after EOI (FF D9).", bytes.size() - after));
        bytes.resize(after);
    }
    // Taken before `fixes` is moved into the result. It may be 0, and the copy is still written.
    const auto count = fixes.size();
    return writeRepairedFile(inputPath, outputPath, MediaRepairKind::jpegHeaderHeal, inputBytes,
                             {std::move(bytes), fmt::format("JPEG structure healed ({} fix(es) applied).", count),
                              fmt::format("JPEG yapısı onarıldı ({} düzeltme uygulandı).", count), std::move(fixes)});
}

// Works like repairJPEG, but with no minimum offset for the end marker. The summary is fixed text,
// so the list of fixes alone tells what was changed.
MediaRepairReport MediaRepairEngine::repairPNG(const std::string& inputPath, const std::string& outputPath) const {
    refuseOverwriting(inputPath, outputPath);
    const Bytes input = readWholeFile(inputPath);
    const auto inputBytes = static_cast<std::int64_t>(input.size());
    const auto start = findSequence(pngSignature, input);
    if (!start) {
        return unsuccessfulReport(inputPath, outputPath, MediaRepairKind::pngChunkHeal, inputBytes,
                                  "No valid PNG signature found.", "Geçerli PNG imzası bulunamadı.");
    }
    std::vector<std::string> fixes;
    Bytes bytes = dropLeading(input, *start, "Stripped {} leading corrupted bytes before PNG header.", fixes);
    // Searched in the shortened copy, so that `*end` can be used directly as an offset for the
    // resize below.
    const auto end = findLastSequence(pngEndWithCRC, bytes);
    if (!end) {
        append(bytes, canonicalIEND);
        fixes.push_back("Appended missing canonical PNG IEND trailer chunk.");
    } else if (const std::size_t after = *end + pngEndWithCRC.size(); after < bytes.size()) {
        fixes.push_back(fmt::format("Trimmed {} trailing bytes after IEND.", bytes.size() - after));
        bytes.resize(after);
    }
    return writeRepairedFile(inputPath, outputPath, MediaRepairKind::pngChunkHeal, inputBytes,
                             {std::move(bytes), "PNG header & IEND chunk repaired.",
                              "PNG başlığı ve IEND bloğu onarıldı.", std::move(fixes)});
}

// Differs from the other two heals in tolerating a short tail after the end marker and in always
// listing at least one note.
MediaRepairReport MediaRepairEngine::repairPDF(const std::string& inputPath, const std::string& outputPath) const {
    refuseOverwriting(inputPath, outputPath);
    const Bytes input = readWholeFile(inputPath);
    const auto inputBytes = static_cast<std::int64_t>(input.size());
    const auto start = findSequence(asciiBytes("%PDF-"), input);
    if (!start) {
        return unsuccessfulReport(inputPath, outputPath, MediaRepairKind::pdfStructureHeal, inputBytes,
                                  "No valid `%PDF-` header found in file.",
                                  "Dosyada geçerli bir `%PDF-` başlığı bulunamadı.");
    }
    std::vector<std::string> fixes;
    Bytes bytes = dropLeading(input, *start, "Stripped {} corrupted leading bytes before `%PDF-`.", fixes);
    const auto endMarker = asciiBytes("%%EOF");
    // A PDF saved incrementally has one `%%EOF` per revision; cutting after an earlier one would
    // drop the later revisions.
    const auto end = findLastSequence(endMarker, bytes);
    if (!end) {
        // The leading line break puts the marker on a line of its own even when the data stops in
        // the middle of a line.
        append(bytes, asciiBytes("\n%%EOF\n"));
        fixes.push_back("Appended missing PDF `%%EOF` trailer.");
    } else if (const std::size_t after = std::min(*end + endMarker.size(), bytes.size());
               bytes.size() - after >= pdfTrailingGarbage) {
        // With the marker at 1000, `after` is 1005: a file of 1013 bytes keeps its 8 trailing
        // bytes, one of 1014 loses 9.
        fixes.push_back(fmt::format("Trimmed {} trailing garbage bytes after `%%EOF`.", bytes.size() - after));
        bytes.resize(after);
        // The cut also removed the line end after the marker, so one is put back.
        bytes.push_back('\n');
    }
    // An untouched file counts as one check, in step with the single note added below.
    const auto checks = std::max<std::size_t>(fixes.size(), 1);
    if (fixes.empty()) fixes.push_back("Verified `%PDF-` header and `%%EOF` trailer.");
    return writeRepairedFile(
        inputPath, outputPath, MediaRepairKind::pdfStructureHeal, inputBytes,
        {std::move(bytes), fmt::format("PDF header & trailer repaired ({} check(s)).", checks),
         fmt::format("PDF başlığı ve sonlandırıcısı onarıldı ({} işlem).", checks), std::move(fixes)});
}

}  // namespace pelorin

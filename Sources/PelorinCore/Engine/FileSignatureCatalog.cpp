/*
 * Turns a compile-time table of file formats, written as hex text, into the parsed signature list
 * that callers read, and separately maps a file-name extension to a rescue category. The table is
 * parsed on the first call of allSignatures, and later calls return the same vector by reference.
 * The category lookup searches its own extension groups and never consults the table, so a new
 * format needs its extension in a group as well, unless its category is `other`.
 */
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "HostPlatform/UnicodeText.hpp"

namespace pelorin::FileSignatureCatalog {
namespace {

// Bytes are written in hexadecimal as a hex editor shows them; an empty footer means none.
struct SignatureRow {
    std::string_view id;
    std::string_view displayName;
    std::string_view fileExtension;
    RescueFileCategory category;
    // Pairs of hex digits with exactly one character between them, because bytesFromHex steps
    // three characters per byte.
    std::string_view header;
    // Counted in bytes. Rows whose header begins with 66 74 79 70 (ASCII "ftyp") use 4, since a
    // four-byte box size comes before that tag.
    std::int64_t headerOffset;
    std::string_view footer;
    // Whole mebibytes, unlike minBytes; buildCatalogue converts it, so 25 becomes 26,214,400
    // bytes.
    std::int64_t maxMiB;
    std::int64_t minBytes;
};

using enum RescueFileCategory;

// Row order is carried into the catalogue and matters where headers overlap. The webp, avi and wav
// rows share 52 49 46 46 at offset 0, so the header alone can't tell them apart. The tiff_le
// header, 49 49 2A 00, is also the start of the longer cr2 header, so cr2 stands first; otherwise
// a search that takes the first match would report a CR2 file as TIFF.
constexpr SignatureRow rows[] = {
    {"jpeg", "JPEG Image", "jpg", photo, "FF D8 FF", 0, "FF D9", 25, 128},
    {"png", "PNG Image", "png", photo, "89 50 4E 47 0D 0A 1A 0A", 0, "49 45 4E 44 AE 42 60 82", 30, 64},
    {"gif89a", "GIF89a Image", "gif", photo, "47 49 46 38 39 61", 0, "00 3B", 20, 64},
    {"gif87a", "GIF87a Image", "gif", photo, "47 49 46 38 37 61", 0, "00 3B", 20, 64},
    {"webp", "WebP Image", "webp", photo, "52 49 46 46", 0, "", 20, 64},
    {"psd", "Adobe Photoshop Document", "psd", photo, "38 42 50 53 00 01", 0, "", 250, 256},
    {"heic", "HEIC / HEIF Photo", "heic", photo, "66 74 79 70 68 65 69 63", 4, "", 35, 256},
    {"avif", "AVIF Image", "avif", photo, "66 74 79 70 61 76 69 66", 4, "", 35, 256},
    {"jp2", "JPEG 2000 Image", "jp2", photo, "00 00 00 0C 6A 50 20 20 0D 0A 87 0A", 0, "", 64, 128},
    {"bmp", "BMP Bitmap Image", "bmp", photo, "42 4D", 0, "", 64, 128},
    {"icns", "macOS Icon Resource (ICNS)", "icns", photo, "69 63 6E 73", 0, "", 32, 64},
    {"raf", "Fujifilm RAW (RAF)", "raf", rawPhoto, "46 55 4A 49 46 49 4C 4D 43 43 44 2D 52 41 57 20", 0, "", 90, 1024},
    {"orf", "Olympus RAW (ORF)", "orf", rawPhoto, "49 49 52 4F 08 00", 0, "", 90, 1024},
    {"rw2", "Panasonic Lumix RAW (RW2)", "rw2", rawPhoto, "49 49 55 00 08 00", 0, "", 90, 1024},
    {"cr2", "Canon RAW (CR2)", "cr2", rawPhoto, "49 49 2A 00 10 00 00 00 43 52", 0, "", 80, 1024},
    {"cr3", "Canon RAW (CR3)", "cr3", rawPhoto, "66 74 79 70 63 72 78 20", 4, "", 90, 1024},
    {"tiff_le", "TIFF / DNG / NEF / ARW", "tif", rawPhoto, "49 49 2A 00", 0, "", 80, 512},
    {"tiff_be", "TIFF (Big-Endian)", "tif", rawPhoto, "4D 4D 00 2A", 0, "", 80, 512},
    {"mp4_isom", "MP4 Video", "mp4", video, "66 74 79 70 69 73 6F 6D", 4, "", 512, 256},
    {"mp4_mp42", "MP4 Video (mp42)", "mp4", video, "66 74 79 70 6D 70 34 32", 4, "", 512, 256},
    {"mov_qt", "QuickTime Video (MOV)", "mov", video, "66 74 79 70 71 74 20 20", 4, "", 512, 256},
    {"video_3gp", "3GP Mobile Video", "3gp", video, "66 74 79 70 33 67 70 34", 4, "", 256, 256},
    {"mkv", "Matroska / WebM Video", "mkv", video, "1A 45 DF A3", 0, "", 512, 512},
    {"avi", "AVI Video", "avi", video, "52 49 46 46", 0, "", 512, 512},
    {"asf_wmv", "Windows Media Video/Audio (WMV/ASF)", "wmv", video,
     "30 26 B2 75 8E 66 CF 11 A6 D9 00 AA 00 62 CE 6C", 0, "", 512, 256},
    {"flac", "FLAC Lossless Audio", "flac", audio, "66 4C 61 43", 0, "", 120, 256},
    {"wav", "WAV PCM Audio", "wav", audio, "52 49 46 46", 0, "", 150, 128},
    {"mp3_id3", "MP3 Audio (ID3)", "mp3", audio, "49 44 33", 0, "", 40, 256},
    {"ogg", "OGG / Opus Audio", "ogg", audio, "4F 67 67 53", 0, "", 40, 256},
    {"m4a", "M4A Audio", "m4a", audio, "66 74 79 70 4D 34 41 20", 4, "", 60, 256},
    {"aiff", "AIFF Lossless Audio", "aiff", audio, "46 4F 52 4D", 0, "", 150, 128},
    {"midi", "MIDI Sequence", "mid", audio, "4D 54 68 64 00 00 00 06", 0, "", 5, 32},
    {"pdf", "PDF Document", "pdf", document, "25 50 44 46 2D", 0, "25 25 45 4F 46", 100, 64},
    {"rtf", "Rich Text Document", "rtf", document, "7B 5C 72 74 66 31", 0, "", 20, 32},
    {"ole_office", "Legacy Office Document (DOC/XLS/PPT)", "doc", document, "D0 CF 11 E0 A1 B1 1A E1", 0, "", 100, 512},
    {"bplist", "Apple Binary Property List", "plist", document, "62 70 6C 69 73 74 30 30", 0, "", 10, 40},
    {"blender", "Blender 3D Project", "blend", other, "42 4C 45 4E 44 45 52", 0, "", 250, 512},
    {"figma", "Figma Design Archive (.fig)", "fig", other, "66 69 67 2D 6B 69 77 69", 0, "", 200, 128},
    {"woff2", "WOFF2 Web Font", "woff2", other, "77 4F 46 32", 0, "", 20, 48},
    {"zip_ooxml", "ZIP / Office (DOCX·XLSX·PPTX·EPUB)", "zip", archive, "50 4B 03 04", 0, "50 4B 05 06", 150, 64},
    {"rar5", "RAR Archive", "rar", archive, "52 61 72 21 1A 07", 0, "", 200, 64},
    {"7z", "7-Zip Archive", "7z", archive, "37 7A BC AF 27 1C", 0, "", 200, 64},
    {"gzip", "GZIP Archive", "gz", archive, "1F 8B 08", 0, "", 100, 32},
    {"bz2", "BZip2 Archive", "bz2", archive, "42 5A 68", 0, "", 150, 48},
    {"xz", "XZ Archive", "xz", archive, "FD 37 7A 58 5A 00", 0, "59 5A", 200, 32},
    {"zstd", "Zstandard Archive", "zst", archive, "28 B5 2F FD", 0, "", 200, 32},
    {"cab", "Microsoft Cabinet Archive (CAB)", "cab", archive, "4D 53 43 46 00 00 00 00", 0, "", 200, 64},
    {"sqlite", "SQLite 3 Database", "sqlite", database,
     "53 51 4C 69 74 65 20 66 6F 72 6D 61 74 20 33 00", 0, "", 200, 512},
    {"pst", "Microsoft Outlook Mail Archive (PST)", "pst", database, "21 42 44 4E", 0, "", 500, 1024},
};

// Reads two characters at positions 0, 3, 6 and so on, without checking the separator. "FF D8 FF"
// has length 8, so i takes 0, 3 and 6 and gives three bytes. The test on i + 1 guarantees a full
// pair: a lone last digit is dropped, and empty text gives an empty vector.
std::vector<std::uint8_t> bytesFromHex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3) {
        // std::stoul throws std::invalid_argument when it finds no hex digit to convert, so such a
        // typing error in the table surfaces from the first allSignatures call.
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(text.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::vector<FileSignatureSpec> buildCatalogue() {
    constexpr std::int64_t mebibyte = 1'048'576;
    std::vector<FileSignatureSpec> specs;
    specs.reserve(std::size(rows));
    for (const auto& row : rows) {
        // An empty footer becomes std::nullopt rather than an empty byte vector, so the optional
        // alone tells whether there is one.
        specs.push_back(FileSignatureSpec{
            std::string(row.id), std::string(row.displayName), std::string(row.fileExtension), row.category,
            bytesFromHex(row.header), row.headerOffset,
            row.footer.empty() ? std::nullopt : std::optional(bytesFromHex(row.footer)), row.maxMiB * mebibyte,
            row.minBytes});
    }
    return specs;
}

struct ExtensionGroup {
    RescueFileCategory category;
    // Lower case and without the dot, because category() lowercases its argument and then compares
    // whole strings.
    std::vector<std::string_view> extensions;
};

// Tried in this order; each extension is in one group only.
const ExtensionGroup extensionGroups[] = {
    {photo, {"jpg", "jpeg", "png", "gif", "webp", "heic", "heif", "avif", "jp2", "bmp", "psd", "svg", "icns"}},
    {rawPhoto, {"cr2", "cr3", "arw", "nef", "dng", "orf", "raf", "rw2", "tif", "tiff"}},
    {video, {"mp4", "mov", "mkv", "webm", "avi", "m4v", "ts", "mts", "3gp", "wmv", "asf"}},
    {audio, {"mp3", "wav", "flac", "m4a", "aac", "ogg", "opus", "aiff", "mid", "midi"}},
    {document, {"pdf", "docx", "xlsx", "pptx", "doc", "xls", "ppt", "rtf", "txt", "md", "pages", "numbers", "key",
                "csv", "epub", "plist"}},
    {archive, {"zip", "rar", "7z", "gz", "tar", "bz2", "xz", "zst", "cab", "dmg", "iso"}},
    {database, {"sqlite", "sqlite3", "db", "duckdb", "pst"}},
};

}  // namespace

const std::vector<FileSignatureSpec>& allSignatures() {
    // Initialisation of a function-local static is thread-safe, so simultaneous first calls still
    // build one list.
    static const std::vector<FileSignatureSpec> catalogue = buildCatalogue();
    return catalogue;
}

// Returns the category of the first group that lists the extension: "TIFF" becomes "tiff", misses
// the photo group and is found under rawPhoto.
RescueFileCategory category(std::string_view forExtension) {
    const std::string extension = host::lowercased(forExtension);
    for (const auto& group : extensionGroups) {
        if (std::ranges::find(group.extensions, extension) != group.extensions.end()) return group.category;
    }
    // Extensions such as "blend" and "woff2" end here, in agreement with their table rows.
    return other;
}

}  // namespace pelorin::FileSignatureCatalog

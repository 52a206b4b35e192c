/*
 * Fills a metadata record from a file's bytes, with the lowercased extension choosing which reader
 * goes first. inspect returns as soon as the PDF, ZIP or SQLite reader has something to show; when
 * it has not, or the extension belongs to none of them, the bytes go to the image reader. The ZIP
 * and SQLite readers do not follow the format's own index but search a bounded window at the start
 * for local headers or schema text, so a file cut short can still give names. Both collect through
 * UniqueNames, which drops repeats and tells them when to stop.
 */
#include "PelorinCore/Engine/CarvedFileMetadataInspector.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "HostPlatform/Regex.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/ExifTags.hpp"
#include "PelorinCore/Engine/PDFDocument.hpp"
#include "PelorinCore/Engine/RasterImage.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace pelorin::CarvedFileMetadataInspector {
namespace {

constexpr std::int64_t kNamesKept = 24;
constexpr std::size_t kZIPWindow = 262'144;
constexpr std::size_t kSQLiteWindow = 65'536;
// The fixed part of a ZIP local header; the name follows it directly.
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kMaxZIPNameLength = 260;

constexpr std::array<std::string_view, 8> kZIPExtensions = {"zip",  "docx",  "xlsx",    "pptx",
                                                            "epub", "pages", "numbers", "key"};
constexpr std::array<std::string_view, 3> kSQLiteExtensions = {"sqlite", "sqlite3", "db"};

template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& list, std::string_view ext) {
    return std::find(list.begin(), list.end(), ext) != list.end();
}

// The caller must make sure that both bytes, `at` and `at + 1`, are there.
std::uint16_t readUInt16LE(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Keeps names in order of first appearance.
class UniqueNames {
public:
    explicit UniqueNames(std::int64_t limit) : limit_(limit) {}
    // A limit of zero or less is full from the start, so nothing is collected.
    bool full() const { return static_cast<std::int64_t>(names_.size()) >= limit_; }
    void add(std::string name) {
        // The set takes a copy and only then is the name moved into the list; moving it first
        // would leave the set an empty string to compare.
        if (seen_.insert(name).second) names_.push_back(std::move(name));
    }
    // Empties the list but not the set, so this is the last call on a collector.
    std::vector<std::string> take() { return std::move(names_); }

private:
    std::int64_t limit_;
    std::set<std::string> seen_;
    std::vector<std::string> names_;
};

void readImageProperties(std::span<const std::uint8_t> data, CarvedFileMetadata& metadata) {
    if (const auto size = RasterImage::pixelSize(data)) {
        metadata.pixelWidth = size->width;
        metadata.pixelHeight = size->height;
    }
    auto exif = ExifTags::read(data);
    metadata.cameraModel = std::move(exif.cameraModel);
    metadata.captureDate = std::move(exif.dateTimeOriginal);
}

}  // namespace

CarvedFileMetadata inspect(std::span<const std::uint8_t> data, std::string_view fileExtension) {
    const std::string ext = host::lowercased(fileExtension);
    CarvedFileMetadata metadata;
    // A PDF that does not open goes on to the image reader, as "pdf" is in neither list below.
    if (ext == "pdf") {
        if (const auto document = PDFDocument::open(data)) {
            metadata.pdfTitle = document->title();
            metadata.pdfPageCount = document->pageCount();
            return metadata;
        }
    }
    if (isOneOf(kZIPExtensions, ext)) {
        metadata.archiveEntries = extractZIPFileNames(data, kNamesKept);
        if (!metadata.archiveEntries.empty()) return metadata;
    }
    if (isOneOf(kSQLiteExtensions, ext)) {
        metadata.sqliteTables = extractSQLiteTableNames(data, kNamesKept);
        if (!metadata.sqliteTables.empty()) return metadata;
    }
    readImageProperties(data, metadata);
    return metadata;
}

std::vector<std::string> extractZIPFileNames(std::span<const std::uint8_t> from, std::int64_t limit) {
    const auto bytes = from.first(std::min(from.size(), kZIPWindow));
    UniqueNames names(limit);
    std::size_t position = 0;
    // The jump at the end of the loop can land past the window, so the position is compared first;
    // the unsigned subtraction would otherwise wrap round to a huge number.
    while (position < bytes.size() && bytes.size() - position >= kLocalHeaderSize && !names.full()) {
        const bool isLocalHeader = bytes[position] == 'P' && bytes[position + 1] == 'K' && bytes[position + 2] == 3 &&
                                   bytes[position + 3] == 4;
        // Anything but a local header counts as a name length of zero, so it shares the one-byte
        // step below with names that are too long or run out of the window.
        const std::size_t nameLength = isLocalHeader ? readUInt16LE(bytes, position + 26) : 0;
        const std::size_t nameStart = position + kLocalHeaderSize;
        if (nameLength < 1 || nameLength > kMaxZIPNameLength || nameStart + nameLength > bytes.size()) {
            ++position;
            continue;
        }
        auto name = vyra::decodeUtf8Replacing(bytes.subspan(nameStart, nameLength));
        if (!name.empty()) names.add(std::move(name));
        // Goes past the name and the extra field, whose length is at 28, but not the entry's data,
        // which is searched byte by byte for the next header. A header at 0 with an 8-byte name
        // and 4 extra bytes leads to 42.
        position = nameStart + nameLength + readUInt16LE(bytes, position + 28);
    }
    return names.take();
}

std::vector<std::string> extractSQLiteTableNames(std::span<const std::uint8_t> from, std::int64_t limit) {
    // Compiled once, on the first call. Both quotes are optional and stay outside the group:
    // CREATE TABLE IF NOT EXISTS "users" gives users.
    static const auto expression = host::Regex::compile(
        R"(CREATE\s+TABLE\s+(?:IF\s+NOT\s+EXISTS\s+)?["`\[]?([A-Za-z0-9_.-]+)["`\]]?)", {.caseInsensitive = true});
    if (!expression) return {};
    // The window is mostly binary pages; decoding with replacement keeps the schema text among
    // them searchable where a strict decoder would give up.
    const auto text = vyra::decodeUtf8Replacing(from.first(std::min(from.size(), kSQLiteWindow)));
    UniqueNames names(limit);
    for (const auto& match : expression->allMatches(text)) {
        if (names.full()) break;
        if (auto name = match.group(1)) names.add(std::move(*name));
    }
    return names.take();
}

}  // namespace pelorin::CarvedFileMetadataInspector

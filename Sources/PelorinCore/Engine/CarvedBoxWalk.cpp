#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <span>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

constexpr int maxBoxes = 128;
constexpr std::int64_t boxHeader = 8;
constexpr std::int64_t largeBoxHeader = 16;
constexpr std::int64_t fullBoxHeader = 4;  // version and flags, before a `meta` box's children
// An index larger than this is taken on its header alone, as any other box.
constexpr std::int64_t largestWalkedContainer = 32 * 1'048'576;

// Top-level box types of the files carved by their box chain; anything else ends the chain.
constexpr std::array<std::string_view, 16> topLevelTypes{"ftyp", "free", "skip", "wide", "mdat", "moov",
                                                         "moof", "mfra", "meta", "uuid", "pdin", "styp",
                                                         "sidx", "edts", "udta", "pnot"};
// Boxes made of boxes: their children, laid end to end, must fill them exactly.
constexpr std::array<std::string_view, 6> containerTypes{"moov", "moof", "mfra", "meta", "edts", "udta"};

bool isOneOf(const std::uint8_t* type, std::span<const std::string_view> types) {
    return std::ranges::any_of(types, [&](std::string_view known) { return std::memcmp(type, known.data(), 4) == 0; });
}

bool isType(const std::uint8_t* type, std::string_view name) { return std::memcmp(type, name.data(), 4) == 0; }

struct Box {
    std::uint64_t size = 0;
    std::int64_t headerLength = boxHeader;
};

// The box whose header `header` holds; nothing when its size is no box's (0 runs to the end of
// the file, which a carver cannot know).
std::optional<Box> boxOf(const std::vector<std::uint8_t>& header) {
    const std::uint64_t size = RawSourceReader::readUInt32BE(header, 0);
    if (size == 1) {
        if (std::ssize(header) < largeBoxHeader) return std::nullopt;
        const std::uint64_t large = RawSourceReader::readUInt64BE(header, 8);
        if (large < static_cast<std::uint64_t>(largeBoxHeader)) return std::nullopt;
        return Box{large, largeBoxHeader};
    }
    if (size < static_cast<std::uint64_t>(boxHeader)) return std::nullopt;
    return Box{size, boxHeader};
}

// Whether boxes laid end to end fill `content` exactly, each at least a header long.
bool childrenFill(std::span<const std::uint8_t> content) {
    std::size_t at = 0;
    while (at < content.size()) {
        if (content.size() - at < static_cast<std::size_t>(boxHeader)) return false;
        std::uint64_t size = RawSourceReader::readUInt32BE(content, static_cast<std::int64_t>(at));
        if (size == 1 && content.size() - at >= static_cast<std::size_t>(largeBoxHeader)) {
            size = RawSourceReader::readUInt64BE(content, static_cast<std::int64_t>(at + 8));
        }
        if (size < static_cast<std::uint64_t>(boxHeader) || size > content.size() - at) return false;
        at += static_cast<std::size_t>(size);
    }
    return true;
}

enum class Content {
    checked,       // shows the box ends where its size says
    unchecked,     // media data, padding, or more than is read to check
    contradicted,  // a brand list of broken brands, or a container its children do not fill
};

// What the box's own content shows of its size: a brand list of whole brands, or children that
// fill a container. Media data and padding show nothing of the kind.
Content contentOf(const CarveSourceReads& reads, std::uint64_t at, const std::uint8_t* type, const Box& box) {
    if (isType(type, "ftyp")) {
        const bool whole = box.headerLength == boxHeader && box.size >= 16 && (box.size - 16) % 4 == 0;
        return whole ? Content::checked : Content::contradicted;
    }
    if (!isOneOf(type, containerTypes) || box.size > static_cast<std::uint64_t>(largestWalkedContainer)) {
        return Content::unchecked;
    }
    const std::int64_t skip = box.headerLength + (isType(type, "meta") ? fullBoxHeader : 0);
    const auto content = static_cast<std::int64_t>(box.size) - skip;
    if (content < 0) return Content::contradicted;
    std::vector<std::uint8_t> scratch;
    const auto bytes = reads.view(at + static_cast<std::uint64_t>(skip), content, scratch);
    if (std::ssize(bytes) != content) return Content::unchecked;
    return childrenFill(bytes) ? Content::checked : Content::contradicted;
}

}  // namespace

BoxWalk walkISOBMFFBoxes(const CarveSourceReads& reads, std::uint64_t start, std::int64_t limit) {
    BoxWalk walk;
    // Where the box before the one being read began its content: its size is vouched for when a
    // box of a known type begins where it says it ends.
    std::optional<std::int64_t> unconfirmedContent;
    for (int boxes = 0; walk.totalBytes + boxHeader <= limit && boxes < maxBoxes; ++boxes) {
        const std::uint64_t at = start + static_cast<std::uint64_t>(walk.totalBytes);
        const auto header = reads.readBytes(at, largeBoxHeader);
        if (!header || static_cast<std::int64_t>(header->size()) < boxHeader) break;
        const std::uint8_t* type = header->data() + 4;
        if (!isOneOf(type, topLevelTypes)) break;
        const auto box = boxOf(*header);
        if (!box) break;
        unconfirmedContent.reset();
        // Every file opens with its brands: a second brand box is the next file's first.
        if (boxes > 0 && isType(type, "ftyp")) break;
        if (box->size > static_cast<std::uint64_t>(limit - walk.totalBytes)) {
            // A recording cut short: its media data run on past what is left, as far as anything does.
            if (isType(type, "mdat")) {
                unconfirmedContent = walk.totalBytes + box->headerLength;
                walk.totalBytes = limit;
                walk.runsPastEnd = true;
            }
            break;
        }
        if (isOneOf(type, std::array<std::string_view, 2>{"moov", "meta"})) walk.hasMoovOrMeta = true;
        const Content content = contentOf(reads, at, type, *box);
        if (content != Content::checked) unconfirmedContent = walk.totalBytes + box->headerLength;
        if (content == Content::contradicted) walk.contradicted = true;
        walk.totalBytes += static_cast<std::int64_t>(box->size);
    }
    // The last box's content vouches for itself, or it is where the walk's account ends. A file
    // that begins right where its media data do is those data's own.
    walk.vouchedBytes = unconfirmedContent ? std::min(*unconfirmedContent + 1, walk.totalBytes) : walk.totalBytes;
    return walk;
}

}  // namespace pelorin::CarvedFormatWalks

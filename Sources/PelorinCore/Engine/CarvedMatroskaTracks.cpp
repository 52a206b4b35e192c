#include "PelorinCore/Engine/CarvedMatroskaTracks.hpp"

#include <algorithm>
#include <bit>
#include <string_view>

namespace pelorin::CarvedStreamWalks {
namespace {

constexpr std::uint32_t clusterID = 0x1F43B675;
constexpr std::uint32_t tracksID = 0x1654AE6B;
constexpr std::uint32_t trackEntryID = 0xAE;
constexpr std::uint32_t trackNumberID = 0xD7;
constexpr std::uint32_t codecID = 0x86;
// A muxer puts the seek head, information, tracks and the like before the first cluster: a few
// elements, some voids among them. Only their heads are read, at most this many, so that a walk
// reads little however many there are before a cluster.
constexpr int mostHeadsBeforeClusters = 256;
// Inside the track list, every head and the small values sought are read, up to a bound far above
// what a muxer writes (a dozen fields for each of some hundreds of tracks): a list longer than that
// checks no track, so that a walk reads a bounded number of heads however long a crafted list is.
constexpr int mostHeadsInTrackList = 4096;
constexpr std::int64_t longestCodecID = 32;
constexpr std::string_view motionJPEG = "V_MJPEG";

std::uint64_t unsignedValue(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = value << 8 | byte;
    return value;
}

bool namesMotionJPEG(std::span<const std::uint8_t> text) {
    const auto end = std::ranges::find(text, std::uint8_t{0});
    return std::ranges::equal(text.begin(), end, motionJPEG.begin(), motionJPEG.end(),
                              [](std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); });
}

}  // namespace

std::optional<EBMLNumber> ebmlNumberAt(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes[0] == 0) return std::nullopt;
    const int length = std::countl_zero(bytes[0]) + 1;
    if (std::ssize(bytes) < length) return std::nullopt;
    std::uint64_t value = bytes[0] & (0xFFU >> length);
    for (int i = 1; i < length; ++i) value = value << 8 | bytes[static_cast<std::size_t>(i)];
    return EBMLNumber{value, length};
}

std::optional<EBMLElement> ebmlElementAt(std::span<const std::uint8_t> head, std::int64_t at) {
    if (head.empty() || head[0] == 0) return std::nullopt;
    const int idLength = std::countl_zero(head[0]) + 1;
    if (idLength > 4 || std::ssize(head) < idLength + 1) return std::nullopt;
    std::uint32_t id = 0;
    for (int i = 0; i < idLength; ++i) id = id << 8 | head[static_cast<std::size_t>(i)];
    const auto size = ebmlNumberAt(head.subspan(static_cast<std::size_t>(idLength)));
    if (!size) return std::nullopt;
    EBMLElement element{id, at + idLength + size->length, std::nullopt};
    // All ones: a size not known when the element was written.
    const std::uint64_t unknown = (std::uint64_t{1} << (7 * size->length)) - 1;
    if (size->value != unknown) element.size = static_cast<std::int64_t>(size->value);
    return element;
}

MatroskaTracks MatroskaTracks::read(CarvedByteCursor& cursor, std::int64_t from, std::int64_t end) {
    MatroskaTracks found;
    const auto bytes = [&](std::int64_t at, std::int64_t count) { return cursor.bytes(at, count); };
    // Visits the elements laid end to end in [first, last) until `visit` says to stop, each head
    // read taking one of `heads` (below zero where they ran out).
    const auto eachElement = [&](std::int64_t first, std::int64_t last, int& heads, const auto& visit) {
        for (std::int64_t at = first; at < last && heads-- > 0;) {
            const auto head = bytes(at, std::min(longestElementHead, last - at));
            const auto element = head ? ebmlElementAt(*head, at) : std::nullopt;
            if (!element || !element->size || *element->size > last - element->contentAt || !visit(*element)) return;
            at = element->contentAt + *element->size;
        }
    };
    int headsBeforeClusters = mostHeadsBeforeClusters;
    int headsInList = mostHeadsInTrackList;
    eachElement(from, end, headsBeforeClusters, [&](const EBMLElement& element) {
        if (element.id != tracksID) return element.id != clusterID;
        eachElement(element.contentAt, element.contentAt + *element.size, headsInList, [&](const EBMLElement& entry) {
            if (entry.id != trackEntryID) return true;
            std::optional<std::uint64_t> number;
            bool pictures = false;
            eachElement(entry.contentAt, entry.contentAt + *entry.size, headsInList, [&](const EBMLElement& field) {
                const std::int64_t size = *field.size;
                if (field.id == trackNumberID && size <= 8) {
                    if (const auto value = bytes(field.contentAt, size); value && std::ssize(*value) == size) {
                        number = unsignedValue(*value);
                    }
                } else if (field.id == codecID && size <= longestCodecID) {
                    const auto text = bytes(field.contentAt, size);
                    pictures = text && std::ssize(*text) == size && namesMotionJPEG(*text);
                }
                return true;
            });
            if (number) found.tracks_.push_back({*number, pictures});
            return true;
        });
        return false;
    });
    if (headsInList < 0) return {};
    return found;
}

bool MatroskaTracks::holds(std::uint64_t number) const {
    return tracks_.empty() || std::ranges::any_of(tracks_, [&](const Track& t) { return t.number == number; });
}

bool MatroskaTracks::picturesOfTheirOwn(std::uint64_t number) const {
    return std::ranges::any_of(tracks_, [&](const Track& t) { return t.number == number && t.picturesOfTheirOwn; });
}

}  // namespace pelorin::CarvedStreamWalks

#include <algorithm>
#include <deque>
#include <set>
#include <vector>

#include "PelorinCore/Engine/CarvedStreamWalks.hpp"
#include "PelorinCore/Engine/CarvedTIFFReader.hpp"

namespace pelorin::CarvedStreamWalks {
namespace {

using CarvedTIFF::Directory;
using CarvedTIFF::Entry;
using CarvedTIFF::ValueCheck;

constexpr std::size_t mostDirectories = 64;
// Strip and tile offsets read over the whole file, at most; a file that names more is taken as
// far as these reach.
constexpr std::int64_t mostDataValues = 1 << 20;

constexpr std::uint16_t compressionTag = 259;
constexpr std::uint16_t stripOffsets = 273;
constexpr std::uint16_t stripByteCounts = 279;
constexpr std::uint16_t tileOffsets = 324;
constexpr std::uint16_t tileByteCounts = 325;
constexpr std::uint16_t previewOffset = 513;
constexpr std::uint16_t previewLength = 514;
// Tags whose values point at further directories: sub-images (a raw file's sensor data and
// previews), EXIF, GPS and interoperability.
constexpr std::uint16_t directoryTags[] = {330, 34665, 34853, 40965};
// JPEG, old and new style: image data that shows where it begins and ends.
constexpr std::int64_t jpegCompressions[] = {6, 7};

// How far the file reaches by what its directories name, and how far by what was checked: every
// byte before the furthest checked part is enclosed by the file.
struct Reach {
    std::int64_t named = CarvedTIFF::headerLength;
    std::int64_t checked = CarvedTIFF::headerLength;
    bool whole = true;

    void name(std::int64_t end) { named = std::max(named, end); }
    void check(std::int64_t end) {
        name(end);
        checked = std::max(checked, end);
    }
};

class TIFFWalk {
public:
    explicit TIFFWalk(const CarvedTIFF::Reader& tiff) : tiff_(tiff) {}

    StructureEnd run() {
        queue(tiff_.firstDirectory());
        while (!pending_.empty()) {
            const std::int64_t at = pending_.front();
            pending_.pop_front();
            const auto directory = tiff_.directory(at);
            if (!directory) {
                reach_.whole = false;
                continue;
            }
            reach_.check(directory->tableEnd);
            if (directory->next != 0) queue(directory->next);
            followDirectories(*directory);
            const ValueCheck data[] = {nameData(*directory, stripOffsets, stripByteCounts),
                                       nameData(*directory, tileOffsets, tileByteCounts),
                                       nameData(*directory, previewOffset, previewLength)};
            vouchValues(*directory, std::ranges::find(data, ValueCheck::fails) != std::end(data) ? ValueCheck::fails
                                    : std::ranges::find(data, ValueCheck::holds) != std::end(data) ? ValueCheck::holds
                                                                                                   : ValueCheck::none);
        }
        StructureEnd end{reach_.named, reach_.checked, reach_.whole};
        end.declaredEnd = reach_.whole && reach_.checked < reach_.named;
        end.zerosAreForeign = true;
        return end;
    }

private:
    // Each directory once, however many entries name it: a crafted file's tables of offsets cost
    // no more than the directories the walk looks at.
    void queue(std::int64_t at) {
        if (queued_.size() < mostDirectories && queued_.insert(at).second) pending_.push_back(at);
    }

    void followDirectories(const Directory& directory) {
        for (const std::uint16_t tag : directoryTags) {
            const Entry* entry = directory.find(tag);
            if (entry == nullptr) continue;
            const auto room = static_cast<std::int64_t>(mostDirectories - queued_.size());
            for (const std::int64_t offset : tiff_.values(*entry, room).value_or(std::vector<std::int64_t>{})) {
                queue(offset);
            }
        }
    }

    // A directory's values lie past its table, each where its entry points; they are the file's
    // when the checks they allow hold (its image data tables among them, `data`) and one at least
    // shows them to be what the entries say. Bytes that only the entries name (a table past the
    // point where the file was cut, say) are not.
    void vouchValues(const Directory& directory, ValueCheck data) {
        bool holds = data == ValueCheck::holds;
        for (const Entry& entry : directory.entries) {
            const ValueCheck check = data == ValueCheck::fails ? ValueCheck::fails : tiff_.check(entry);
            if (check == ValueCheck::fails) {
                holds = false;
                reach_.whole = false;
                break;
            }
            holds = holds || check == ValueCheck::holds;
        }
        for (const Entry& entry : directory.entries) {
            if (!entry.pointsAway()) continue;
            if (holds) {
                reach_.check(entry.valueAt + entry.valueBytes);
            } else {
                reach_.name(entry.valueAt + entry.valueBytes);
            }
        }
    }

    // The image data a pair of tables names (offsets and byte counts): all of it lies within the
    // file, or the tables are not the file's. JPEG data is checked at its furthest piece; other
    // data can only be named.
    ValueCheck nameData(const Directory& directory, std::uint16_t offsetsTag, std::uint16_t countsTag) {
        const Entry* offsets = directory.find(offsetsTag);
        const Entry* counts = directory.find(countsTag);
        if (offsets == nullptr || counts == nullptr) return ValueCheck::none;
        const auto starts = tiff_.values(*offsets, dataValuesLeft_);
        const auto lengths = tiff_.values(*counts, dataValuesLeft_);
        if (!starts || !lengths || starts->size() != lengths->size() || std::ssize(*starts) < offsets->count) {
            reach_.whole = false;
            return ValueCheck::fails;
        }
        dataValuesLeft_ -= std::ssize(*starts);
        std::int64_t furthestStart = 0;
        std::int64_t furthestEnd = 0;
        for (std::size_t i = 0; i < starts->size(); ++i) {
            const std::int64_t start = (*starts)[i];
            const std::int64_t end = start + (*lengths)[i];
            if (start < CarvedTIFF::headerLength || end > tiff_.limit()) {
                reach_.whole = false;
                return ValueCheck::fails;
            }
            if (end > furthestEnd) {
                furthestStart = start;
                furthestEnd = end;
            }
        }
        // Tables that name nothing but the file's own bytes are its own.
        for (const Entry* table : {offsets, counts}) {
            if (table->pointsAway()) reach_.check(table->valueAt + table->valueBytes);
        }
        reach_.name(furthestEnd);
        const auto compression = directory.find(compressionTag);
        const auto scheme = compression != nullptr ? tiff_.value(*compression) : std::nullopt;
        const bool jpeg = offsetsTag == previewOffset ||
                          (scheme && std::ranges::find(jpegCompressions, *scheme) != std::end(jpegCompressions));
        if (!jpeg) return ValueCheck::holds;
        if (tiff_.holdsJPEG(furthestStart, furthestEnd)) {
            reach_.check(furthestEnd);
        } else {
            reach_.whole = false;
        }
        return ValueCheck::holds;
    }

    const CarvedTIFF::Reader& tiff_;
    Reach reach_;
    std::deque<std::int64_t> pending_;
    std::set<std::int64_t> queued_;
    std::int64_t dataValuesLeft_ = mostDataValues;
};

}  // namespace

// The file runs to the end of the furthest thing its directories name: their values, their image
// data (strips, tiles, a preview) and the directories they lead to. It is vouched for as far as
// the furthest of those that was checked: a directory, values that hold together, JPEG data from
// its start to its end marker. Image data past that (a raw file's sensor data) is the file's by
// its declared size alone.
std::optional<StructureEnd> walkTIFF(const Walk& walk) {
    const auto tiff = CarvedTIFF::Reader::open(walk);
    if (!tiff || !tiff->directory(tiff->firstDirectory())) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, CarvedTIFF::headerLength, false};
    return TIFFWalk(*tiff).run();
}

}  // namespace pelorin::CarvedStreamWalks

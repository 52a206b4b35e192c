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

// Writers keep values at even or word offsets: a gap of padding this short between two parts
// holds no file.
constexpr std::int64_t largestPadding = 3;
// The parts past the vouched bytes kept for the next-file search and the sweep; a crafted file
// that names more has the rest looked through as any other bytes.
constexpr std::size_t mostOwnParts = 256;

// How far the file reaches by what its directories name, and which of those bytes were checked:
// each by its own check, never by another's.
class Reach {
public:
    bool whole = true;

    void name(std::int64_t end) { named_ = std::max(named_, end); }
    void check(std::int64_t from, std::int64_t to) { add({from, to, true}); }
    // Its head checked out; the rest holds only what ends inside it.
    void open(std::int64_t from, std::int64_t to) { add({from, to, false}); }
    // Image data that the limit (the row's largest size, or the source's end) cuts.
    void namePastLimit(std::int64_t end) { pastLimit_ = std::max(pastLimit_, end); }

    StructureEnd end(std::int64_t limit) {
        std::ranges::sort(parts_, {}, &OwnPart::from);
        encloseOpenedParts();
        std::int64_t vouched = CarvedTIFF::headerLength;
        std::size_t first = 0;
        for (; first < parts_.size(); ++first) {
            const OwnPart& part = parts_[first];
            if (part.to <= vouched) continue;
            if (part.from > vouched + largestPadding || !part.checked) break;
            vouched = part.to;
        }
        StructureEnd result{named_, vouched, whole};
        auto& own = result.ownParts;
        for (std::size_t i = first; i < parts_.size() && own.size() < mostOwnParts; ++i) {
            OwnPart part = parts_[i];
            part.from = std::max(part.from, vouched);
            if (part.to <= part.from) continue;
            if (!own.empty() && own.back().checked == part.checked && part.from <= own.back().to + largestPadding) {
                own.back().to = std::max(own.back().to, part.to);
            } else {
                own.push_back(part);
            }
        }
        if (pastLimit_ > limit) {
            result.length = limit;
            result.statedLength = pastLimit_;
            result.whole = false;
        }
        result.declaredEnd = result.whole && result.vouched < result.length;
        result.zerosAreForeign = true;
        return result;
    }

private:
    void add(OwnPart part) {
        name(part.to);
        parts_.push_back(part);
    }

    // A value whose head opened as what its entry says is the file's whole where a checked part
    // of the file begins right behind it: a cut file's value runs on into bytes that are not.
    void encloseOpenedParts() {
        for (std::size_t i = parts_.size(); i-- > 0;) {
            OwnPart& part = parts_[i];
            if (part.checked) continue;
            for (auto behind = std::ranges::lower_bound(parts_, part.to, {}, &OwnPart::from);
                 behind != parts_.end() && behind->from <= part.to + largestPadding && !part.checked; ++behind) {
                part.checked = behind->checked;
            }
        }
    }

    std::int64_t named_ = CarvedTIFF::headerLength;
    std::int64_t pastLimit_ = 0;
    std::vector<OwnPart> parts_{{0, CarvedTIFF::headerLength, true}};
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
            sound_.insert(at);
            reach_.check(at, directory->tableEnd);
            if (directory->next != 0) queue(directory->next);
            followDirectories(*directory);
            nameData(*directory, stripOffsets, stripByteCounts);
            nameData(*directory, tileOffsets, tileByteCounts);
            nameData(*directory, previewOffset, previewLength);
            checkValues(*directory);
        }
        // A table of directories is the file's where every directory it names is sound.
        for (const auto& [from, to, offsets] : pointers_) {
            if (std::ranges::all_of(offsets, [&](std::int64_t at) { return sound_.contains(at); })) {
                reach_.check(from, to);
            }
        }
        return reach_.end(tiff_.limit());
    }

private:
    struct PointerTable {
        std::int64_t from;
        std::int64_t to;
        std::vector<std::int64_t> offsets;
    };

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
            auto offsets = tiff_.values(*entry, room).value_or(std::vector<std::int64_t>{});
            for (const std::int64_t offset : offsets) queue(offset);
            if (entry->pointsAway() && std::ssize(offsets) == entry->count) {
                pointers_.push_back({entry->valueAt, entry->valueAt + entry->valueBytes, std::move(offsets)});
            }
        }
    }

    // Each value past the directory's table is the file's as far as its own check reaches; one
    // that cannot be what its entry says shows the file was cut or overwritten there.
    void checkValues(const Directory& directory) {
        for (const Entry& entry : directory.entries) {
            if (!entry.pointsAway()) continue;
            const std::int64_t end = entry.valueAt + entry.valueBytes;
            switch (tiff_.check(entry)) {
                case ValueCheck::holds: reach_.check(entry.valueAt, end); break;
                case ValueCheck::opens: reach_.open(entry.valueAt, end); break;
                case ValueCheck::fails:
                    reach_.whole = false;
                    reach_.name(end);
                    break;
                case ValueCheck::none: reach_.name(end); break;
            }
        }
    }

    // The image data a pair of tables names (offsets and byte counts): all of it begins within
    // the file, or the tables are not the file's. Each JPEG piece is walked to its end marker, which
    // checks its segments, not its scan data (another file written over them keeps the chain); other
    // data can only be named. Data that run past the limit are named as the file's stated size.
    void nameData(const Directory& directory, std::uint16_t offsetsTag, std::uint16_t countsTag) {
        const Entry* offsets = directory.find(offsetsTag);
        const Entry* counts = directory.find(countsTag);
        if (offsets == nullptr || counts == nullptr) return;
        const auto starts = tiff_.values(*offsets, dataValuesLeft_);
        const auto lengths = tiff_.values(*counts, dataValuesLeft_);
        if (!starts || !lengths || starts->size() != lengths->size() || std::ssize(*starts) < offsets->count) {
            reach_.whole = false;
            return;
        }
        dataValuesLeft_ -= std::ssize(*starts);
        std::int64_t furthestEnd = 0;
        std::int64_t pastLimit = 0;
        for (std::size_t i = 0; i < starts->size(); ++i) {
            const std::int64_t start = (*starts)[i];
            const std::int64_t end = start + (*lengths)[i];
            // Strips follow one another: a table read past a cut names them anywhere.
            if (start < CarvedTIFF::headerLength || start >= tiff_.limit() || (i > 0 && start < (*starts)[i - 1])) {
                reach_.whole = false;
                return;
            }
            if (end > tiff_.limit()) pastLimit = std::max(pastLimit, end);
            furthestEnd = std::max(furthestEnd, end);
        }
        // Tables that name nothing but the file's own bytes are its own.
        for (const Entry* table : {offsets, counts}) {
            if (table->pointsAway()) reach_.check(table->valueAt, table->valueAt + table->valueBytes);
        }
        if (pastLimit > 0) {
            reach_.namePastLimit(pastLimit);
            return;
        }
        reach_.name(furthestEnd);
        const auto compression = directory.find(compressionTag);
        const auto scheme = compression != nullptr ? tiff_.value(*compression) : std::nullopt;
        const bool jpeg = offsetsTag == previewOffset ||
                          (scheme && std::ranges::find(jpegCompressions, *scheme) != std::end(jpegCompressions));
        if (!jpeg) return;
        for (std::size_t i = 0; i < starts->size(); ++i) {
            const std::int64_t start = (*starts)[i];
            const std::int64_t end = start + (*lengths)[i];
            if (tiff_.holdsJPEG(start, end)) {
                reach_.check(start, tiff_.jpegSegmentsEnd(start, end));
            } else {
                reach_.whole = false;
            }
        }
    }

    const CarvedTIFF::Reader& tiff_;
    Reach reach_;
    std::deque<std::int64_t> pending_;
    std::set<std::int64_t> queued_;
    std::set<std::int64_t> sound_;
    std::vector<PointerTable> pointers_;
    std::int64_t dataValuesLeft_ = mostDataValues;
};

}  // namespace

// The file runs to the end of the furthest thing its directories name: their values, their image
// data (strips, tiles, a preview) and the directories they lead to. It is vouched for from its
// start as far as checked parts follow one another: directories, values that hold together, JPEG
// data from its start to its end marker. Image data that cannot be checked (a raw file's sensor
// data) are the file's by their declared size alone, and checked parts behind them are its own.
std::optional<StructureEnd> walkTIFF(const Walk& walk) {
    const auto tiff = CarvedTIFF::Reader::open(walk);
    if (!tiff || !tiff->directory(tiff->firstDirectory())) return std::nullopt;
    if (walk.headerOnly) return StructureEnd{walk.limit, CarvedTIFF::headerLength, false};
    return TIFFWalk(*tiff).run();
}

}  // namespace pelorin::CarvedStreamWalks

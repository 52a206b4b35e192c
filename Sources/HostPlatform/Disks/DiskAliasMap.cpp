/*
 * Matches the disks seen now against the records kept so far and decides which number each one
 * holds. assignDiskAliases places the boot disk first, then the present disks, through a
 * RecordIndex that works on the same record vector; afterwards it sets the removal times and sorts
 * by number. DiskIdentity's equality decides whether a record and a disk are the same. The JSON
 * functions refuse negative numbers, repeated numbers and unreadable dates when a map is decoded.
 */
#include "HostPlatform/Disks/DiskAliasMap.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {
namespace {

// The records of a map with their numbers and kernel names indexed, so that each lookup is a search, not a pass
// over every disk the boot session has seen (a machine where images come and go collects a thousand).
class RecordIndex {
public:
    explicit RecordIndex(std::vector<DiskAliasRecord>& records) : records_(records) {
        for (std::size_t i = 0; i < records_.size(); ++i) index(i);
    }

    std::optional<std::size_t> find(const DiskIdentity& identity) const {
        const auto [first, last] = byName_.equal_range(identity.kernelName);
        // Records of gone disks stay, so one kernel name can have several holders; the full
        // identity picks the right one.
        for (auto held = first; held != last; ++held) {
            if (records_[held->second].identity() == identity) return held->second;
        }
        return std::nullopt;
    }

    std::int64_t lowestFreeNumber() const {
        std::int64_t number = 1;  // 0 belongs to the boot disk, even while it is unknown
        // Walks the taken numbers upwards to the first gap: with 1, 2 and 4 taken, number goes to
        // 2, then 3, and 4 ends the loop. A second entry for the same number is passed over.
        for (auto taken = byNumber_.lower_bound(number); taken != byNumber_.end() && taken->first <= number; ++taken) {
            if (taken->first == number) ++number;
        }
        return number;
    }

    // Hands `number` to `keeper`: another record holding it (one numbered before the rule that gives the number to
    // `keeper` applied) moves to a free number.
    void claimNumber(std::int64_t number, const DiskIdentity& keeper) {
        const auto [first, last] = byNumber_.equal_range(number);
        // Holders are gathered first because renumber erases from and adds to the index being
        // walked.
        std::vector<std::size_t> others;
        for (auto held = first; held != last; ++held) {
            if (records_[held->second].identity() != keeper) others.push_back(held->second);
        }
        // The old holder still occupies the number while a free one is sought, so it cannot be
        // given the same number back.
        for (const auto i : others) renumber(i, lowestFreeNumber());
    }

    void renumber(std::size_t i, std::int64_t number) {
        // The entry is looked up under the old number, so this must come before the record
        // changes.
        const auto [first, last] = byNumber_.equal_range(records_[i].number);
        for (auto held = first; held != last; ++held) {
            if (held->second == i) {
                byNumber_.erase(held);
                break;
            }
        }
        records_[i].number = number;
        byNumber_.emplace(number, i);
    }

    std::size_t add(DiskAliasRecord record) {
        records_.push_back(std::move(record));
        index(records_.size() - 1);
        return records_.size() - 1;
    }

private:
    void index(std::size_t i) {
        byName_.emplace(records_[i].kernelName, i);
        byNumber_.emplace(records_[i].number, i);
    }

    // Both indexes hold positions in this vector, not pointers, so appending leaves them valid;
    // reordering or erasing records would not.
    std::vector<DiskAliasRecord>& records_;
    std::unordered_multimap<std::string, std::size_t> byName_;
    std::multimap<std::int64_t, std::size_t> byNumber_;
};

// Fields follow the struct's declaration order; three in a row are strings, so swapping two would
// still compile.
DiskAliasRecord recordOf(std::int64_t number, const DiskIdentity& identity, std::chrono::system_clock::time_point now) {
    return {number, identity.kernelName, identity.deviceNumber, identity.uniqueId, identity.diskSequence, now, {}};
}

// Arrivals are compared with kernel lines a fraction of a second apart (a disk swapped within a second), so
// they are kept to the millisecond.
std::optional<std::string> momentText(const std::optional<std::chrono::system_clock::time_point>& time) {
    return time ? std::optional(iso8601::formatMillis(*time)) : std::nullopt;
}

// Absent text means no moment, while text that does not parse throws, so a damaged removal date is
// not taken for a disk still present.
std::optional<std::chrono::system_clock::time_point> momentOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const auto time = iso8601::parseMillis(*text);
    if (!time) throw JsonDecodeError("invalid date \"" + *text + "\"");
    return time;
}

}  // namespace

bool DiskIdentity::operator==(const DiskIdentity& other) const {
    if (kernelName != other.kernelName || deviceNumber != other.deviceNumber) return false;
    // With a sequence number on both sides uniqueId is ignored: two identities numbered 7 on the
    // same device match even if it differs. With a number on one side only, the last line finds
    // them unequal.
    if (diskSequence && other.diskSequence) return *diskSequence == *other.diskSequence;
    return uniqueId == other.uniqueId && diskSequence == other.diskSequence;
}

// The pointer returned is into disks and lasts only until that vector changes; null when no record
// matches.
const DiskAliasRecord* DiskAliasMap::find(const DiskIdentity& identity) const {
    for (const auto& record : disks) {
        if (record.identity() == identity) return &record;
    }
    return nullptr;
}

void toJson(Json& out, const DiskAliasRecord& value) {
    JsonObjectWriter{out}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("appeared", momentText(value.appeared))(
        "removed", momentText(value.removed));
}

void fromJson(const Json& in, DiskAliasRecord& value) {
    std::optional<std::string> appeared, removed;
    JsonObjectReader{in}("number", value.number)("kernelName", value.kernelName)("deviceNumber", value.deviceNumber)(
        "uniqueId", value.uniqueId)("diskSequence", value.diskSequence)("appeared", appeared)("removed", removed);
    if (value.number < 0) throw JsonDecodeError("number: a disk number cannot be negative");
    value.appeared = momentOf(appeared);
    value.removed = momentOf(removed);
}

void toJson(Json& out, const DiskAliasMap& value) {
    JsonObjectWriter{out}("bootSession", value.bootSession)("disks", value.disks);
}

void fromJson(const Json& in, DiskAliasMap& value) {
    JsonObjectReader{in}("bootSession", value.bootSession)("disks", value.disks);
    std::set<std::int64_t> numbers;
    for (const auto& record : value.disks) {
        if (!numbers.insert(record.number).second) throw JsonDecodeError("disks: a disk number is given twice");
    }
}

std::vector<bool> recordedIn(const std::vector<DiskAliasRecord>& records, const std::vector<DiskAliasRecord>& in) {
    std::unordered_multimap<std::string_view, const DiskAliasRecord*> byName;
    for (const auto& record : in) byName.emplace(record.kernelName, &record);
    std::vector<bool> found;
    found.reserve(records.size());
    for (const auto& record : records) {
        const auto identity = record.identity();
        const auto [first, last] = byName.equal_range(record.kernelName);
        found.push_back(std::any_of(first, last, [&](const auto& held) { return held.second->identity() == identity; }));
    }
    return found;
}

DiskAliasMap assignDiskAliases(DiskAliasMap map, const std::vector<DiskIdentity>& present,
                               const std::optional<DiskIdentity>& bootDisk, std::chrono::system_clock::time_point now) {
    auto& records = map.disks;
    RecordIndex index(records);
    std::vector<bool> here(records.size(), false);
    // Marks a position as present and hands it back, growing the flags for added records. Each
    // added record passes through here, so the flags end up as long as the records and the removal
    // loop stays in range.
    const auto seen = [&](std::size_t i) {
        if (i >= here.size()) here.resize(i + 1, false);
        here[i] = true;
        return i;
    };
    if (bootDisk) {
        // Only the boot disk may be disk0, also when a map whose boot disk was not known gave 0 away.
        index.claimNumber(0, *bootDisk);
        if (const auto i = index.find(*bootDisk)) {
            index.renumber(seen(*i), 0);
        } else {
            seen(index.add(recordOf(0, *bootDisk, now)));
        }
    }
    // The boot disk, if also listed here, is found by its record from above and keeps 0.
    for (const auto& identity : present) {
        if (const auto i = index.find(identity)) {
            seen(*i);
        } else if (identity.diskSequence) {
            const auto number = static_cast<std::int64_t>(*identity.diskSequence);
            // A new disk with sequence number 5 takes 5, and an older record holding 5 moves to
            // the lowest free number.
            index.claimNumber(number, identity);
            seen(index.add(recordOf(number, identity, now)));
        } else {
            seen(index.add(recordOf(index.lowestFreeNumber(), identity, now)));
        }
    }
    // A returned disk loses its removal time; a disk already gone keeps its first one, and only a
    // newly missing disk gets now.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (here[i]) {
            records[i].removed.reset();
        } else if (!records[i].removed) {
            records[i].removed = now;
        }
    }
    // Sorting breaks the positions held by index, so it comes after the last use of it.
    std::stable_sort(records.begin(), records.end(),
                     [](const DiskAliasRecord& a, const DiskAliasRecord& b) { return a.number < b.number; });
    return map;
}

}  // namespace host

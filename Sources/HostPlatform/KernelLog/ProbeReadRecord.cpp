#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace host {
namespace {

using TimePoint = std::chrono::system_clock::time_point;
using Duration = std::chrono::system_clock::duration;

// The kernel stamps its line when the failed request ends, by a clock the tools convert to wall time to
// within about a second.
constexpr Duration kLineSlack = std::chrono::seconds(2);

TimePoint shifted(TimePoint time, Duration by) {
    return TimePoint(Duration(saturatingAdd(time.time_since_epoch().count(), by.count())));
}

// From when to when the kernel's lines about `read` are stamped (a record holds any times: they stick at the
// clock's bounds).
std::pair<TimePoint, TimePoint> lineTimes(const ProbeRead& read) {
    return {shifted(read.askedAt, -kLineSlack), shifted(read.answeredAt, kLineSlack)};
}

// A record must not grow for ever on a disk attached again and again: the newest reads are kept.
constexpr std::size_t kMostReads = 4096;

std::optional<ProbeReadRecord> readRecord(const std::filesystem::path& file) {
    try {
        const auto text = readOwnFileIfExists(file);
        if (!text) return std::nullopt;
        return decodeJson<ProbeReadRecord>(*text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Root's record, read only when root alone can have written it.
std::optional<ProbeReadRecord> readRootRecord(const std::filesystem::path& file) {
    struct stat folder {}, info {};
    if (::lstat(file.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != 0 ||
        (folder.st_mode & 022) != 0 || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != 0 || (info.st_mode & 022) != 0) {
        return std::nullopt;
    }
    return readRecord(file);
}

// The device named by the word after "dev " ("dev sdb,") or within brackets ("[sdb]"), and the sector after
// "sector ", if any.
struct NamedPlace {
    std::string_view kernelName;
    std::optional<std::uint64_t> sector;
};

std::optional<NamedPlace> placeIn(std::string_view message) {
    NamedPlace place;
    if (const auto dev = message.find("dev "); dev != std::string_view::npos) {
        const auto start = dev + 4;
        const auto end = message.find_first_of(", ", start);
        place.kernelName = message.substr(start, end - start);
    } else if (const auto open = message.find('['); open != std::string_view::npos) {
        const auto close = message.find(']', open);
        if (close == std::string_view::npos) return std::nullopt;
        place.kernelName = message.substr(open + 1, close - open - 1);
    }
    if (place.kernelName.empty()) return std::nullopt;
    if (const auto at = message.find("sector "); at != std::string_view::npos) {
        std::uint64_t sector = 0;
        const auto digits = message.substr(at + 7);
        if (std::from_chars(digits.data(), digits.data() + digits.size(), sector).ec == std::errc{}) {
            place.sector = sector;
        }
    }
    return place;
}

std::string bootSessionOf(const LinuxRoot& root) {
    return readAttribute(root / "proc/sys/kernel/random/boot_id").value_or("");
}

}  // namespace

void toJson(Json& out, const ProbeRead& value) {
    JsonObjectWriter{out}("kernelName", value.kernelName)("firstSector", value.firstSector)(
        "sectors", value.sectors)("askedAt", iso8601::formatMillis(value.askedAt))(
        "answeredAt", iso8601::formatMillis(value.answeredAt));
}

void fromJson(const Json& in, ProbeRead& value) {
    std::string askedAt, answeredAt;
    JsonObjectReader{in}("kernelName", value.kernelName)("firstSector", value.firstSector)(
        "sectors", value.sectors)("askedAt", askedAt)("answeredAt", answeredAt);
    const auto asked = iso8601::parseMillis(askedAt), answered = iso8601::parseMillis(answeredAt);
    if (!asked || !answered) throw std::runtime_error("a probe read without its times");
    value.askedAt = *asked;
    value.answeredAt = *answered;
}

void toJson(Json& out, const ProbeReadRecord& value) {
    JsonObjectWriter{out}("bootSession", value.bootSession)("reads", value.reads);
}

void fromJson(const Json& in, ProbeReadRecord& value) {
    JsonObjectReader{in}("bootSession", value.bootSession)("reads", value.reads);
}

std::filesystem::path probeReadRecordBeside(const std::filesystem::path& storeFile) {
    return storeFile.parent_path() / "probe-reads.json";
}

void keepProbeReads(const std::filesystem::path& file, const std::string& session, const std::vector<ProbeRead>& reads) {
    if (reads.empty()) return;
    try {
        FileLock lock(file.string() + ".lock");
        auto record = readRecord(file).value_or(ProbeReadRecord{session, {}});
        if (record.bootSession != session) record = ProbeReadRecord{session, {}};
        record.reads.insert(record.reads.end(), reads.begin(), reads.end());
        if (record.reads.size() > kMostReads) {
            record.reads.erase(record.reads.begin(), record.reads.end() - static_cast<std::ptrdiff_t>(kMostReads));
        }
        writeFileAtomically(file, encodeJson(record));
    } catch (const std::exception&) {
        // Unmarked, the lines count as the disk's own: no worse than without a record.
    }
}

std::vector<ProbeRead> probeReadsOf(const LinuxRoot& root) {
    const auto session = bootSessionOf(root);
    std::vector<ProbeRead> reads;
    const auto take = [&](const std::optional<ProbeReadRecord>& record) {
        if (record && record->bootSession == session) {
            reads.insert(reads.end(), record->reads.begin(), record->reads.end());
        }
    };
    take(readRootRecord(probeReadRecordBeside(root / "run/drevon/disk-content.json")));
    if (::geteuid() != 0) {
        try {
            take(readRecord(paths::runtimeDir() / "drevon" / "probe-reads.json"));
        } catch (const std::system_error&) {
            // No runtime folder: this user's probes kept nothing.
        }
    }
    return reads;
}

const ProbeReadLines::ReadsByDisk& ProbeReadLines::readsByDisk() {
    if (byDisk_) return *byDisk_;
    byDisk_.emplace();
    if (!reads_) return *byDisk_;
    for (auto& read : reads_()) {
        auto& disk = (*byDisk_)[read.kernelName];
        const auto [from, until] = lineTimes(read);
        disk.longest = std::max(disk.longest, Duration(saturatingSubtract(until.time_since_epoch().count(),
                                                                          from.time_since_epoch().count())));
        disk.byTime.push_back(std::move(read));
    }
    for (auto& [name, disk] : *byDisk_) {
        std::stable_sort(disk.byTime.begin(), disk.byTime.end(),
                         [](const ProbeRead& a, const ProbeRead& b) { return lineTimes(a).first < lineTimes(b).first; });
    }
    return *byDisk_;
}

bool ProbeReadLines::isAboutProbeRead(std::string_view message, TimePoint time) {
    if (message.starts_with(kProbeLineMark)) return false;
    const auto place = placeIn(message);
    if (!place) return false;
    const auto& byDisk = readsByDisk();
    // Of the reads of `disk` whose times take in the line's, whether one `covers` it. Only the reads whose line
    // times begin no more than the longest span before the line can take it in.
    const auto anyRead = [&](std::string_view disk, const auto& covers) {
        const auto found = byDisk.find(disk);
        if (found == byDisk.end()) return false;
        const auto& reads = found->second.byTime;
        const auto earliest = shifted(time, -found->second.longest);
        auto read = std::lower_bound(reads.begin(), reads.end(), earliest,
                                     [](const ProbeRead& r, TimePoint at) { return lineTimes(r).first < at; });
        for (; read != reads.end() && lineTimes(*read).first <= time; ++read) {
            if (time <= lineTimes(*read).second && covers(*read)) return true;
        }
        return false;
    };
    const auto atSector = [&](const ProbeRead& read) {
        return !place->sector || (*place->sector >= read.firstSector && *place->sector < read.firstSector + read.sectors);
    };
    if (anyRead(place->kernelName, atSector)) return true;
    // A partition's sectors are counted from its own start: its name and the time say enough.
    const auto partition = splitPartitionKernelName(place->kernelName);
    return partition && anyRead(partition->first, [](const ProbeRead&) { return true; });
}

}  // namespace host

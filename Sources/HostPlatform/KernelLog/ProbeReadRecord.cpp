#include "HostPlatform/KernelLog/ProbeReadRecord.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <optional>
#include <system_error>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/KernelLog/KernelStorageLines.hpp"
#include "HostPlatform/Linux/SysBlock.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Paths.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/TextFields.hpp"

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

constexpr const char* kRecordName = "probe-reads";

// The record's form: a heading, the boot session, then one read per line: the disk's kernel name, the first
// sector, the count of sectors, and when it was asked and answered, in microseconds since 1970. A line per read
// is read back in a fraction of the time a structured document of thousands of reads would take, and the log
// tool reads the record whenever a line it lists names a disk.
constexpr std::string_view kHeading = "drevon probe reads 1\n";
constexpr std::string_view kSessionWord = "boot ";

std::int64_t microsOf(TimePoint time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::string encodedRecord(const ProbeReadRecord& record) {
    std::string text(kHeading);
    text += kSessionWord;
    text += record.bootSession;
    text += '\n';
    for (const auto& read : record.reads) {
        text += read.kernelName;
        for (const auto number : {static_cast<std::int64_t>(read.firstSector), static_cast<std::int64_t>(read.sectors),
                                  microsOf(read.askedAt), microsOf(read.answeredAt)}) {
            text += ' ';
            text += std::to_string(number);
        }
        text += '\n';
    }
    return text;
}

std::optional<ProbeRead> decodedRead(std::string_view line) {
    const auto kernelName = takeUntil(line, ' ');
    const auto firstSector = wholeNumber<std::uint64_t>(takeUntil(line, ' '));
    const auto sectors = wholeNumber<std::uint64_t>(takeUntil(line, ' '));
    const auto asked = wholeNumber<std::int64_t>(takeUntil(line, ' '));
    const auto answered = wholeNumber<std::int64_t>(takeUntil(line, ' '));
    if (kernelName.empty() || !firstSector || !sectors || !asked || !answered || !line.empty()) return std::nullopt;
    const auto at = [](std::int64_t micros) {
        return TimePoint(std::chrono::duration_cast<Duration>(std::chrono::microseconds(micros)));
    };
    return ProbeRead{std::string(kernelName), *firstSector, *sectors, at(*asked), at(*answered)};
}

// Nothing for a record that is not whole: a read left out would go unmarked.
std::optional<ProbeReadRecord> decodedRecord(std::string_view text) {
    if (!text.starts_with(kHeading) || !text.ends_with('\n')) return std::nullopt;
    text.remove_prefix(kHeading.size());
    ProbeReadRecord record;
    bool sessionRead = false;
    while (!text.empty()) {
        const auto line = takeUntil(text, '\n');
        if (!sessionRead) {
            if (!line.starts_with(kSessionWord)) return std::nullopt;
            record.bootSession = std::string(line.substr(kSessionWord.size()));
            sessionRead = true;
            continue;
        }
        auto read = decodedRead(line);
        if (!read) return std::nullopt;
        record.reads.push_back(std::move(*read));
    }
    if (!sessionRead) return std::nullopt;
    return record;
}

std::optional<ProbeReadRecord> readRecord(const std::filesystem::path& file) {
    try {
        const auto text = readOwnFileIfExists(file);
        if (!text) return std::nullopt;
        return decodedRecord(*text);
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

// The device a storage line's device field names, and the sector it names; none for a line of another kind, or one
// whose field holds a port or a controller.
std::optional<NamedPlace> placeIn(std::string_view message) {
    const auto line = kernelStorageLine(message);
    if (!line || line->kind == KernelStorageLineKind::ataPort || line->kind == KernelStorageLineKind::nvmeController ||
        line->kind == KernelStorageLineKind::capacityChange) {
        return std::nullopt;
    }
    NamedPlace place{line->device(message), std::nullopt};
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

std::filesystem::path probeReadRecordBeside(const std::filesystem::path& storeFile) {
    return storeFile.parent_path() / kRecordName;
}

void keepProbeReads(const std::filesystem::path& file, const std::string& session, const std::vector<ProbeRead>& reads) {
    if (reads.empty()) return;
    try {
        FileLock lock(file.string() + ".lock");
        auto record = readRecord(file).value_or(ProbeReadRecord{session, {}});
        if (record.bootSession != session) record = ProbeReadRecord{session, {}};
        // A name the record's form cannot hold (the kernel gives none such) is left out.
        std::copy_if(reads.begin(), reads.end(), std::back_inserter(record.reads), [](const ProbeRead& read) {
            return !read.kernelName.empty() && read.kernelName.find_first_of(" \n") == std::string::npos;
        });
        if (record.reads.size() > kMostReads) {
            record.reads.erase(record.reads.begin(), record.reads.end() - static_cast<std::ptrdiff_t>(kMostReads));
        }
        writeFileAtomically(file, encodedRecord(record));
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
            take(readRecord(paths::runtimeDir() / "drevon" / kRecordName));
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

/*
 * Turns drive telemetry, kernel-log findings and test results into derived figures, bilingual
 * texts and JSON. Constructors bring measurements into range, and const methods then compute
 * totals, percentages and verdicts from the stored fields on each call. For JSON, a templated
 * member list pairs each key with its field; toJson hands it a writer and fromJson a reader, so
 * both directions walk the same keys. Enumerations get their labels and raw values from constant
 * tables. Apart from the host queries behind the kernel-log advice, results depend on the record
 * and the arguments alone.
 */
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "DrevonCore/Models/UnreadJsonValues.hpp"
#include "FerrowCore/Models/RecordClamps.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {

// Picks one of three explanations for an unread kernel log, in the requested language. The checks
// run from the most specific cause to the least: journal files exist, then the daemon runs without
// them, then no daemon runs.
std::string_view kernelLogNotReadAdvice(bool turkish) {
    // A recorded machine's log was kept from its user by the journal's rights.
    if (host::isSimulatedMachine() || host::systemJournalHoldsFiles()) {
        // The simulated-machine test comes first in the condition, so a recorded machine gets this
        // text without the present host's journal being looked at.
        return turkish ? kernelLogNotReadTR : kernelLogNotReadEN;
    }
    if (host::journalDaemonRuns()) return turkish ? kernelLogNotReadWithoutJournalTR : kernelLogNotReadWithoutJournalEN;
    return turkish ? kernelLogNotReadWithoutJournalDaemonTR : kernelLogNotReadWithoutJournalDaemonEN;
}

namespace {

// Mean time per operation, converted from nanoseconds to milliseconds: 30,000,000 ns over 10
// operations gives 3 ms. Both counters become doubles before the division, so fractions of a
// millisecond are kept.
double averageMs(std::uint64_t totalNs, std::uint64_t operations) {
    // A drive that has done no operation yet reports 0 ms, which avoids a division by zero;
    // callers cannot tell it from an immeasurably small latency.
    if (operations == 0) return 0;
    return static_cast<double>(totalNs) / static_cast<double>(operations) / 1'000'000.0;
}

// What the interface shows for a link speed, kept apart from the numeric raw values so that a
// wording change cannot disturb them.
struct LinkSpeedRow {
    std::string_view label;
    bool bottleneck;
};

// Numbers behind rawValue and fromRawValue. They are spelled out here, so reordering the
// enumeration does not change them; a new tier needs an entry both here and in linkSpeedRows.
constexpr auto linkSpeedTable = host::makeRawTable<USBLinkSpeedTier, int>({
    {USBLinkSpeedTier::lowSpeed, 0},
    {USBLinkSpeedTier::fullSpeed, 1},
    {USBLinkSpeedTier::highSpeedUSB2, 2},
    {USBLinkSpeedTier::superSpeed5G, 3},
    {USBLinkSpeedTier::superSpeed10G, 4},
    {USBLinkSpeedTier::superSpeed20G, 5},
    {USBLinkSpeedTier::usb4OrTB, 6},
    {USBLinkSpeedTier::unknown, -1},
});
// The bottleneck flag is set up to 480 Mbps and clear from 5 Gbps on. An unknown link is not
// flagged, so a speed that could not be determined raises no warning.
constexpr auto linkSpeedRows = host::makeRawTable<USBLinkSpeedTier, LinkSpeedRow>({
    {USBLinkSpeedTier::lowSpeed, {"USB 1.0 (1.5 Mbps)", true}},
    {USBLinkSpeedTier::fullSpeed, {"USB 1.1 (12 Mbps)", true}},
    {USBLinkSpeedTier::highSpeedUSB2, {"USB 2.0 (480 Mbps)", true}},
    {USBLinkSpeedTier::superSpeed5G, {"USB 3.0 (5 Gbps)", false}},
    {USBLinkSpeedTier::superSpeed10G, {"USB 3.2 Gen 2 (10 Gbps)", false}},
    {USBLinkSpeedTier::superSpeed20G, {"USB 3.2 Gen 2\u00D72 (20 Gbps)", false}},
    {USBLinkSpeedTier::usb4OrTB, {"USB4 / Thunderbolt (40 Gbps)", false}},
    {USBLinkSpeedTier::unknown, {"USB", false}},
});

// One list of members serves both JSON directions, so the two can never drift apart.
template <class Coder, class Record>
void kernelMembers(Coder&& coder, Record& v) {
    // Each call of the coder returns something callable again, which is what lets the pairs be
    // chained. errorCountersReported is left out on purpose: toJson writes it conditionally and
    // fromJson needs a default for it, so both handle it themselves.
    coder("bsdName", v.bsdName)("readOperations", v.readOperations)("writeOperations", v.writeOperations)(
        "sessionBytesRead", v.sessionBytesRead)("sessionBytesWritten", v.sessionBytesWritten)(
        "readErrors", v.readErrors)("writeErrors", v.writeErrors)("readRetries", v.readRetries)(
        "writeRetries", v.writeRetries)("totalReadTimeNs", v.totalReadTimeNs)("totalWriteTimeNs", v.totalWriteTimeNs);
}

// Record is deduced as const when writing and as mutable when reading, so one template serves
// both. Computed values such as the summed port errors and the formatted ID are not stored.
template <class Coder, class Record>
void usbMembers(Coder&& coder, Record& v) {
    coder("vendorID", v.vendorID)("productID", v.productID)("vendorName", v.vendorName)(
        "productName", v.productName)("serialNumber", v.serialNumber)("bridgeChipsetGuess", v.bridgeChipsetGuess)(
        "linkSpeed", v.linkSpeed)("isUASP", v.isUASP)("portCurrentLimitMA", v.portCurrentLimitMA)(
        "portOverCurrentCount", v.portOverCurrentCount)("portEnumerationFailures", v.portEnumerationFailures)(
        "portAddressFailures", v.portAddressFailures)("portEOF2Violations", v.portEOF2Violations)(
        "portConnectCount", v.portConnectCount);
}

// Names the stored fields of one APFS volume. Reading fills the fields directly, so values go in
// as the reader delivers them instead of through the constructor that takes all fields.
template <class Coder, class Record>
void apfsVolumeMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("name", v.name)("roles", v.roles)("usedBytes", v.usedBytes)("isEncrypted", v.isEncrypted)(
        "isFileVault", v.isFileVault)("isLocked", v.isLocked);
}

// The percentages and the low-space warning are absent here because they are derived from the two
// capacity fields whenever they are asked for.
template <class Coder, class Record>
void containerMembers(Coder&& coder, Record& v) {
    coder("physicalDiskID", v.physicalDiskID)("containerReference", v.containerReference)(
        "capacityTotalBytes", v.capacityTotalBytes)("capacityFreeBytes", v.capacityFreeBytes)(
        "purgeableBytes", v.purgeableBytes)("apfsVolumes", v.apfsVolumes)("localSnapshotCount", v.localSnapshotCount)(
        "localSnapshotDates", v.localSnapshotDates)("hasFileVaultEnabled", v.hasFileVaultEnabled);
}

// Covers the stored fields alone. writesForOthers is a computed property, so toJson adds it after
// this list and fromJson has nothing to put it into.
template <class Coder, class Record>
void processMembers(Coder&& coder, Record& v) {
    coder("pid", v.pid)("processName", v.processName)("executablePath", v.executablePath)(
        "bytesWritten", v.bytesWritten)("bytesRead", v.bytesRead);
}

template <class Coder, class Record>
void discardedMembers(Coder&& coder, Record& v) {
    coder("pid", v.pid)("processName", v.processName)("bytes", v.bytes);
}

template <class Coder, class Record>
void logEventMembers(Coder&& coder, Record& v) {
    coder("id", v.id)("timestamp", v.timestamp)("diskID", v.diskID)("severity", v.severity)("message", v.message);
}

// Integer counterpart of the overload below; the argument's type selects which one a constructor
// gets.
std::int64_t atLeastZero(std::int64_t value) { return std::max<std::int64_t>(value, 0); }

// Not-a-number never survives: a broken measurement must not travel on as NaN.
double atLeastZero(double value) { return std::isnan(value) ? 0.0 : std::max(value, 0.0); }

// The four counters a driver without error counters never measured.
const std::vector<unreadjson::StandIn>& unreportedCounterStandIns() {
    // Built on the first call and shared afterwards, which is why a reference can be returned. The
    // four names have to match those that toJson marks as unread, or a record written without
    // error counters would not read back the same way.
    static const std::vector<unreadjson::StandIn> standIns{
        {"readErrors", 0}, {"writeErrors", 0}, {"readRetries", 0}, {"writeRetries", 0}};
    return standIns;
}

}  // namespace

// ---- Kernel block-driver counters ----

std::uint64_t KernelDriverTelemetry::totalErrors() const { return host::saturatingAdd(readErrors, writeErrors); }
// Saturating addition holds the sum at the largest value instead of wrapping to a small one, which
// would make a drive with huge counters look healthy.
std::uint64_t KernelDriverTelemetry::totalRetries() const { return host::saturatingAdd(readRetries, writeRetries); }
// Time and count must come from the same direction; mixing read time with write operations would
// give a plausible but meaningless figure.
double KernelDriverTelemetry::avgReadLatencyMs() const { return averageMs(totalReadTimeNs, readOperations); }
double KernelDriverTelemetry::avgWriteLatencyMs() const { return averageMs(totalWriteTimeNs, writeOperations); }

// Writes the counters, and for a driver without error counters also records that its four zeros
// were not measured.
void toJson(host::Json& out, const KernelDriverTelemetry& v) {
    host::JsonObjectWriter writer{out};
    kernelMembers(writer, v);
    // The flag is written when it is false and omitted when it is true; fromJson relies on this by
    // taking a missing key as true.
    if (v.errorCountersReported) return;
    writer("errorCountersReported", false);
    // Runs after kernelMembers, once the four counters are in the object. The list mirrors
    // unreportedCounterStandIns, which supplies a 0 for each of them on the way back in.
    unreadjson::markUnread(out, {"readErrors", "writeErrors", "readRetries", "writeRetries"});
}

// Reads through a view of the input in which counters marked as unread are stood in for by 0, so
// kernelMembers can treat both kinds of record alike.
void fromJson(const host::Json& in, KernelDriverTelemetry& v) {
    // Declared before the reader because withStandIns is given it to work in: whatever the reader
    // refers to there has to outlive the reader.
    host::Json storage;
    host::JsonObjectReader reader{unreadjson::withStandIns(in, unreportedCounterStandIns(), storage)};
    kernelMembers(reader, v);
    std::optional<bool> reported;
    reader("errorCountersReported", reported);
    // A missing flag means the counters were measured, so a record that never mentions it reads as
    // true and an explicit false stays false.
    v.errorCountersReported = reported.value_or(true);
}

// ---- USB bridge ----

int rawValue(USBLinkSpeedTier tier) { return linkSpeedTable.raw(tier); }
// Looks the number up in the same table that rawValue uses, so -1 leads back to the unknown tier.
std::optional<USBLinkSpeedTier> fromRawValue(host::Tag<USBLinkSpeedTier>, int raw) { return linkSpeedTable.find(raw); }
// The view points at a string literal in the constant table, so callers may keep it without
// copying.
std::string_view label(USBLinkSpeedTier tier) { return linkSpeedRows.raw(tier).label; }
bool isBottleneckedForStorage(USBLinkSpeedTier tier) { return linkSpeedRows.raw(tier).bottleneck; }

// Adds up the four port counters that stand for faults. The connect count and the current limit
// are left out, since neither is an error count.
std::int64_t USBBridgeTelemetry::totalPortBusErrors() const {
    std::int64_t total = 0;
    // The braced list needs one common type, so changing the type of a single counter stops this
    // from compiling rather than converting it silently.
    for (const auto count : {portOverCurrentCount, portEnumerationFailures, portAddressFailures, portEOF2Violations}) {
        total = host::saturatingAdd(total, count);
    }
    return total;
}

// Pads each ID to at least four uppercase hexadecimal digits: 4660 and 10 become "0x1234:0x000A".
std::string USBBridgeTelemetry::vidPidHex() const { return fmt::format("0x{:04X}:0x{:04X}", vendorID, productID); }

// There are two labels and no third for an undetermined transport: whatever is not flagged as UASP
// is shown as bulk-only.
std::string USBBridgeTelemetry::transportModeLabel() const {
    return isUASP ? "UASP (Fast SCSI Queue)" : "BOT (Legacy Bulk-Only)";
}

// The temporary writer lives until the end of the full expression, which covers the whole chain of
// calls inside usbMembers. The one-line converters further down rely on the same rule.
void toJson(host::Json& out, const USBBridgeTelemetry& v) { usbMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, USBBridgeTelemetry& v) { usbMembers(host::JsonObjectReader{in}, v); }

// ---- APFS container ----

APFSVolumeHealthItem::APFSVolumeHealthItem(std::string id, std::string name, std::vector<std::string> roles,
                                           std::int64_t usedBytes, bool isEncrypted, bool isFileVault, bool isLocked)
    : id(std::move(id)),
      name(std::move(name)),
      roles(std::move(roles)),
      usedBytes(atLeastZero(usedBytes)),
      isEncrypted(isEncrypted),
      isFileVault(isFileVault),
      isLocked(isLocked) {}

void toJson(host::Json& out, const APFSVolumeHealthItem& v) { apfsVolumeMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, APFSVolumeHealthItem& v) { apfsVolumeMembers(host::JsonObjectReader{in}, v); }

// Negative byte counts and a negative snapshot count become 0. The values are not checked against
// each other: free space may exceed the capacity, and the snapshot count need not equal the number
// of dates. Each initializer reads the parameter, which hides the member of the same name.
PartitionContainerHealth::PartitionContainerHealth(std::string physicalDiskID,
                                                   std::optional<std::string> containerReference,
                                                   std::int64_t capacityTotalBytes, std::int64_t capacityFreeBytes,
                                                   std::int64_t purgeableBytes,
                                                   std::vector<APFSVolumeHealthItem> apfsVolumes,
                                                   std::int64_t localSnapshotCount,
                                                   std::vector<std::string> localSnapshotDates,
                                                   bool hasFileVaultEnabled)
    : physicalDiskID(std::move(physicalDiskID)),
      containerReference(std::move(containerReference)),
      capacityTotalBytes(atLeastZero(capacityTotalBytes)),
      capacityFreeBytes(atLeastZero(capacityFreeBytes)),
      purgeableBytes(atLeastZero(purgeableBytes)),
      apfsVolumes(std::move(apfsVolumes)),
      localSnapshotCount(atLeastZero(localSnapshotCount)),
      localSnapshotDates(std::move(localSnapshotDates)),
      hasFileVaultEnabled(hasFileVaultEnabled) {}

// Free share of the container's capacity: 125 GB free of 500 GB gives 25.
double PartitionContainerHealth::freePercent() const {
    // Without a known capacity there is nothing to divide by. The 0 returned here means unknown,
    // so callers that judge low space have to check the capacity themselves.
    if (capacityTotalBytes < 1) return 0;
    const double ratio = static_cast<double>(capacityFreeBytes) / static_cast<double>(capacityTotalBytes) * 100.0;
    // Free space reported above the capacity would otherwise give more than 100 here and a
    // negative used percentage.
    return std::clamp(ratio, 0.0, 100.0);
}

double PartitionContainerHealth::usedPercent() const {
    // Repeats the capacity check because freePercent returns 0 for an unknown capacity, which the
    // subtraction would turn into a container that is 100 percent full. Both percentages are
    // therefore 0 in that case and do not add up to 100.
    if (capacityTotalBytes < 1) return 0;
    return 100.0 - freePercent();
}

// The capacity check keeps an unknown container, whose free percentage is 0, from raising the
// warning. The limit is exclusive: exactly 10 percent free is not a risk.
bool PartitionContainerHealth::isLowFreeSpaceWearRisk() const { return capacityTotalBytes >= 1 && freePercent() < 10; }

void toJson(host::Json& out, const PartitionContainerHealth& v) { containerMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, PartitionContainerHealth& v) { containerMembers(host::JsonObjectReader{in}, v); }

// ---- Processes, live I/O and the kernel log ----

std::uint64_t ProcessDiskIOItem::totalDiskBytes() const { return host::saturatingAdd(bytesWritten, bytesRead); }

void toJson(host::Json& out, const ProcessDiskIOItem& v) {
    host::JsonObjectWriter writer{out};
    processMembers(writer, v);
    // Written for consumers of the JSON; fromJson ignores it and the record works it out again
    // from its own fields.
    writer("writesForOthers", v.writesForOthers());
}
void fromJson(const host::Json& in, ProcessDiskIOItem& v) { processMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const ProcessDiscardedWrites& v) { discardedMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, ProcessDiscardedWrites& v) { discardedMembers(host::JsonObjectReader{in}, v); }

// Rates and latency pass through atLeastZero, so a negative or not-a-number result becomes 0,
// while positive infinity would pass unchanged. The two deltas are unsigned and need no lower
// bound.
LiveDriveIOSample::LiveDriveIOSample(host::Uuid id, std::chrono::system_clock::time_point timestamp, double readMBps,
                                     double writeMBps, double readIOPS, double writeIOPS, std::uint64_t deltaErrors,
                                     std::uint64_t deltaRetries, double avgDeltaLatencyMs)
    : id(id),
      timestamp(timestamp),
      readMBps(atLeastZero(readMBps)),
      writeMBps(atLeastZero(writeMBps)),
      readIOPS(atLeastZero(readIOPS)),
      writeIOPS(atLeastZero(writeIOPS)),
      deltaErrors(deltaErrors),
      deltaRetries(deltaRetries),
      avgDeltaLatencyMs(atLeastZero(avgDeltaLatencyMs)) {}

void toJson(host::Json& out, const KernelDiskLogEvent& v) { logEventMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, KernelDiskLogEvent& v) { logEventMembers(host::JsonObjectReader{in}, v); }

namespace {

// Flattens the nested count: events and critical sit beside windowHours in the JSON rather than in
// an object of their own.
template <class Coder, class Record>
void driveLogErrorsMembers(Coder&& coder, Record& v) {
    coder("windowHours", v.windowHours)("events", v.count.events)("critical", v.count.critical);
}

}  // namespace

void toJson(host::Json& out, const DriveKernelLogErrors& v) { driveLogErrorsMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveKernelLogErrors& v) { driveLogErrorsMembers(host::JsonObjectReader{in}, v); }

// otherSources lists the exceptions: an event whose id is not in it is attributed to the drive, so
// whoever adds an event from another source has to enter its id there.
KernelEventSource KernelLogScan::sourceOf(const KernelDiskLogEvent& event) const {
    const auto found = otherSources.find(event.id);
    return found == otherSources.end() ? KernelEventSource::drive : found->second;
}

// Counts of one source, keyed by disk. Ready-made tallies in counted take precedence; without them
// the listed events are counted one by one.
std::map<std::string, KernelErrorCount> KernelLogScan::countsByDisk(KernelEventSource source) const {
    if (!counted.empty()) {
        const auto found = counted.find(source);
        // Once tallies exist, a source missing from them means zero events. It does not fall back
        // to the event list, which may hold fewer events than were counted.
        return found == counted.end() ? std::map<std::string, KernelErrorCount>{} : found->second;
    }
    std::map<std::string, KernelErrorCount> counts;
    for (const auto& event : events) {
        if (sourceOf(event) != source) continue;
        // An event that names no disk is collected under the empty key, so it still counts in
        // total; ofDrive has to keep clear of that key.
        auto& count = counts[event.diskID.value_or("")];
        ++count.events;
        // Critical events are a subset of all events, not a separate group: three events of which
        // one is critical give events 3 and critical 1.
        if (event.severity == SmartAttributeSeverity::critical) ++count.critical;
    }
    return counts;
}

// Sums over all disks of the source, including the events that name none.
KernelErrorCount KernelLogScan::total(KernelEventSource source) const {
    KernelErrorCount sum;
    for (const auto& [disk, count] : countsByDisk(source)) {
        sum.events = host::saturatingAdd(sum.events, count.events);
        sum.critical = host::saturatingAdd(sum.critical, count.critical);
    }
    return sum;
}

// Events attributed to the drive itself for one disk. Zeros come back both for an unread log and
// for a quiet drive, so callers that need the difference have to look at wasRead.
KernelErrorCount KernelLogScan::ofDrive(const std::string& driveID) const {
    // An empty ID must be turned away, because the lookup would otherwise return the events that
    // could not be tied to a disk.
    if (!wasRead || driveID.empty()) return {};
    // countsByDisk returns by value; the map is kept in a local so that the iterator found in it
    // stays valid until the return.
    const auto counts = countsByDisk(KernelEventSource::drive);
    const auto found = counts.find(driveID);
    return found == counts.end() ? KernelErrorCount{} : found->second;
}

// Number of events across all sources and disks, taken from the tallies when there are any and
// from the list otherwise.
std::int64_t KernelLogScan::eventCount() const {
    if (counted.empty()) return static_cast<std::int64_t>(events.size());
    std::int64_t sum = 0;
    for (const auto& [source, byDisk] : counted) {
        // Adds events alone, since critical ones are already among them in the way countsByDisk
        // counts.
        for (const auto& [disk, count] : byDisk) sum = host::saturatingAdd(sum, count.events);
    }
    return sum;
}

// With 200 listed and 1500 counted this gives "200 of 1500". When nothing was left off the list,
// the plain number is enough.
std::string listedOfCountedText(std::int64_t listed, std::int64_t counted, bool turkish) {
    if (counted <= listed) return std::to_string(listed);
    // Turkish names the total first, hence the swapped arguments.
    return turkish ? fmt::format("{} içinden {}", counted, listed) : fmt::format("{} of {}", listed, counted);
}

// ---- Endurance forecast ----

EnduranceForecast EnduranceForecast::compute(std::int64_t wearPercent, double totalBytesWritten,
                                             std::int64_t capacityBytes, double dailyWriteGB,
                                             std::chrono::system_clock::time_point now) {
    // Ceiling of the forecast, 20 years of 365 days. It also keeps the later conversion to an
    // integer and to seconds well within range.
    constexpr double maximumDays = 7300;
    // Held to 0 through 100 so that the remaining share below cannot turn negative when a drive
    // reports more than 100 percent wear.
    const std::int64_t wear = std::clamp<std::int64_t>(wearPercent, 0, 100);
    // Decimal terabytes, matching the 1e12 used for the capacity; a total that is not a number
    // counts as nothing written.
    const double writtenTB = atLeastZero(totalBytesWritten / 1e12);

    double ratedTB = 0;
    // Extrapolating from wear needs some wear and some data: at 0 percent it would divide by zero,
    // and at 1 percent the rounding of the reported value would dominate the result.
    if (wearPercent >= 2 && writtenTB > 1) {
        // Scales what was written up to full wear: 30 TB at 10 percent gives a rating of 300 TB.
        // The lower bound keeps the rating from ending up below what has already been written.
        ratedTB = std::max(writtenTB / static_cast<double>(wear) * 100.0, writtenTB);
    } else {
        // Fallback from size alone, 600 TB written per TB of capacity: a 1 TB drive gets 600.
        // Capacities under 0.25 TB, including unknown ones, are treated as 0.25 TB and get 150.
        ratedTB = std::max(static_cast<double>(capacityBytes) / 1e12, 0.25) * 600.0;
    }
    // Continues the example: 90 percent of 300 TB leaves 270 TB. With full wear and an infinite
    // rating the product is not a number, which atLeastZero turns into 0.
    const double remainingTB = atLeastZero(static_cast<double>(100 - wear) / 100.0 * ratedTB);
    // The not-a-number test has to come first, because std::max with such a first argument returns
    // it unchanged. The floor of 1 GB a day also rules out a division by zero.
    const double daily = std::isnan(dailyWriteGB) ? 1.0 : std::max(dailyWriteGB, 1.0);
    // Infinite inputs give an infinite count (held at the maximum) or an undefined one (taken as none
    // left); either way the count is bounded before it becomes an integer.
    const double exactDays = remainingTB * 1000.0 / daily;
    // At 50 GB a day, 270 TB last 5400 days, below the ceiling. std::clamp would let a value that
    // is not a number through, so it is replaced beforehand.
    const double boundedDays = std::clamp(std::isnan(exactDays) ? 0.0 : exactDays, 0.0, maximumDays);
    const auto days = static_cast<std::int64_t>(std::round(boundedDays));

    // The yearly figure follows from the assumed daily amount, not from the drive's history: 50 GB
    // a day makes 18.2625 TB. The date is based on the bounded day count, so for a long-lasting
    // drive it marks the ceiling rather than a real end of life.
    return EnduranceForecast{
        .currentWearPercent = wear,
        .totalTBWritten = writtenTB,
        .estimatedRatedTBW = ratedTB,
        .remainingTBW = remainingTB,
        .assumedDailyWriteGB = daily,
        .annualizedTBWritten = daily * 365.25 / 1000.0,
        .remainingDays = days,
        .projectedExhaustionDate = now + std::chrono::seconds(days * 86'400),
    };
}


// ---- Capacity verification and block re-verification ----

CapacityVerifyProgress::CapacityVerifyProgress(double fraction, std::string phaseEN, std::string phaseTR,
                                               std::int64_t processedMB, std::int64_t totalMB, double currentMBps,
                                               std::int64_t corruptedBlocks)
    : fraction(ferrow::clampedFraction(fraction)),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)),
      processedMB(processedMB),
      totalMB(totalMB),
      currentMBps(ferrow::atLeastZero(currentMBps)),
      corruptedBlocks(std::max<std::int64_t>(corruptedBlocks, 0)) {}

// Compares blocks with megabytes directly because one block is 1 MiB. A missing block fails the
// test even without corruption: 1000 good blocks of 1024 tested are not a pass.
bool CapacityVerifyResult::passes(std::int64_t testedMegabytes, std::int64_t blocksVerifiedOK,
                                  std::int64_t corruptedBlocks) {
    return corruptedBlocks == 0 && blocksVerifiedOK == testedMegabytes;
}

// Takes the outcome as an argument instead of working it out, so callers should pass the result of
// passes for the same numbers.
std::string CapacityVerifyResult::verdictENFor(bool passed, std::int64_t testedMegabytes,
                                               std::int64_t corruptedBlocks) {
    if (passed) {
        return fmt::format("GENUINE & INTACT: All {} MiB passed cold byte-for-byte verification with zero corruption.",
                           testedMegabytes);
    }
    return fmt::format("CORRUPTION / FAKE CAPACITY DETECTED: {} of {} MiB blocks failed read-back integrity! Do NOT "
                       "trust this drive with important data.",
                       corruptedBlocks, testedMegabytes);
}

std::string CapacityVerifyResult::verdictTRFor(bool passed, std::int64_t testedMegabytes,
                                               std::int64_t corruptedBlocks) {
    if (passed) {
        return fmt::format("GERÇEK VE SAĞLAM: Yazılan {} MiB verinin tamamı bayt-bayt doğrulamadan hatasız geçti.",
                           testedMegabytes);
    }
    // The total comes before the corrupted count here, the reverse of the English sentence, so the
    // arguments are swapped as well.
    return fmt::format("BOZULMA / SAHTE KAPASİTE TESPİT EDİLDİ: {} MiB içinden {} blok geri okuma doğrulamasından "
                       "kaldı! Bu diske önemli veri kaydetmeyin.",
                       testedMegabytes, corruptedBlocks);
}

// A single failed read is enough. Without errors the average decides, so one slow pass among quick
// ones does not condemn a block: 300, 20 and 20 ms average about 113 ms and stay below the
// inclusive limit of 200.
bool BlockReVerifyResult::isPermanentFault(std::int64_t errorCount, double avgLatencyMs) {
    return errorCount > 0 || avgLatencyMs >= 200;
}

// ---- Staged self-test and double-read consistency check ----

namespace {

// One row per self-test kind. raw is the form that fromRawValue accepts, while smartctlName is the
// test name smartctl expects; the two differ for the extended test.
struct SelfTestKindRow {
    SmartSelfTestKind kind;
    std::string_view raw;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view smartctlName;
};

// Rows must stand in the order of the enumeration's values, because rowOf uses the value as an
// index.
constexpr SelfTestKindRow kSelfTestKinds[] = {
    {SmartSelfTestKind::short_, "short", "Short Self-Test", "Kısa Tanı Self-Test", "short"},
    {SmartSelfTestKind::extended, "extended", "Extended Deep Self-Test", "Uzun Derin Self-Test", "long"},
};

// Indexes without a bounds check, so a new kind needs its row before any of the functions below is
// called with it.
const SelfTestKindRow& rowOf(SmartSelfTestKind kind) { return kSelfTestKinds[static_cast<std::size_t>(kind)]; }

}  // namespace

// This and the three accessors after it return views of string literals, which stay valid for the
// whole run.
std::string_view rawValue(SmartSelfTestKind kind) { return rowOf(kind).raw; }
std::string_view titleEN(SmartSelfTestKind kind) { return rowOf(kind).titleEN; }
std::string_view titleTR(SmartSelfTestKind kind) { return rowOf(kind).titleTR; }
std::string_view smartctlTestName(SmartSelfTestKind kind) { return rowOf(kind).smartctlName; }

// Exact, case-sensitive match on the raw names. "long" finds nothing, as it is smartctl's name and
// not a raw one.
std::optional<SmartSelfTestKind> fromRawValue(host::Tag<SmartSelfTestKind>, std::string_view raw) {
    for (const auto& row : kSelfTestKinds) {
        if (row.raw == raw) return row.kind;
    }
    return std::nullopt;
}

const std::array<SmartSelfTestKind, 2>& allCases(host::Tag<SmartSelfTestKind>) {
    // Static storage makes the returned reference safe to keep. The list is separate from
    // kSelfTestKinds, so a new kind has to be added to both and the array size raised.
    static constexpr std::array<SmartSelfTestKind, 2> cases = {SmartSelfTestKind::short_, SmartSelfTestKind::extended};
    return cases;
}

// Brings the fraction into range for display; the counts and byte totals are taken over as given.
DataConsistencyProgress::DataConsistencyProgress(double fraction, std::string phaseEN, std::string phaseTR,
                                                 std::uint64_t bytesVerifiedTwice, std::uint64_t totalPlannedBytes,
                                                 std::int64_t filesChecked, std::int64_t mismatchCount,
                                                 std::int64_t readErrorCount, std::string currentFileName)
    : fraction(ferrow::clampedFraction(fraction)),
      phaseEN(std::move(phaseEN)),
      phaseTR(std::move(phaseTR)),
      bytesVerifiedTwice(bytesVerifiedTwice),
      totalPlannedBytes(totalPlannedBytes),
      filesChecked(filesChecked),
      mismatchCount(mismatchCount),
      readErrorCount(readErrorCount),
      currentFileName(std::move(currentFileName)) {}

// At least one compared chunk is required, so a run that found nothing to read is not a pass.
// Whether the reads came from a cache has no influence here; the verdict texts add that
// reservation.
bool DataConsistencyResult::passed() const {
    return !wasCancelled && hashMismatchCount == 0 && readErrorCount == 0 && chunksCompared > 0;
}

// Pass 1 selects the first counter and any other number the second. A counter that was not
// recorded counts as zero, so a result without it shows no cached reads.
bool DataConsistencyResult::passAtMemorySpeed(int pass) const {
    const auto& reads = pass == 1 ? pass1ReadsAtMemorySpeed : pass2ReadsAtMemorySpeed;
    return reads.value_or(0) > 0;
}

// Compared with false explicitly, so a bypass that is merely not recorded does not rule out cold
// passes. One read at memory speed in either pass does.
bool DataConsistencyResult::passesWereCold() const {
    return pageCacheBypassed != false && !passAtMemorySpeed(1) && !passAtMemorySpeed(2);
}

namespace {

// "7 read(s) of pass 2", or both passes' counts: the reads a cache served.
std::string readsAtMemorySpeedEN(const DataConsistencyResult& r) {
    // Expects at least one count above zero; with none it would name zero reads of pass 2.
    // verdictEN meets this by calling it after the failed bypass has been dealt with, when cached
    // reads are the one remaining reason for passes that were not cold.
    const auto one = r.pass1ReadsAtMemorySpeed.value_or(0);
    const auto two = r.pass2ReadsAtMemorySpeed.value_or(0);
    if (one > 0 && two > 0) return fmt::format("{} read(s) of pass 1 and {} of pass 2", one, two);
    return one > 0 ? fmt::format("{} read(s) of pass 1", one) : fmt::format("{} read(s) of pass 2", two);
}

// Has the same precondition as the English version. The text is a sentence fragment that verdictTR
// uses as the subject of its clause, so its word endings have to fit there.
std::string readsAtMemorySpeedTR(const DataConsistencyResult& r) {
    const auto one = r.pass1ReadsAtMemorySpeed.value_or(0);
    const auto two = r.pass2ReadsAtMemorySpeed.value_or(0);
    if (one > 0 && two > 0) return fmt::format("1. geçişin {} ve 2. geçişin {} okuması", one, two);
    return one > 0 ? fmt::format("1. geçişin {} okuması", one) : fmt::format("2. geçişin {} okuması", two);
}

}  // namespace

// The first matching case wins, from most to least serious: cancelled, differing data, read
// errors, then the matching results graded by how surely the reads reached the medium. With both
// mismatches and read errors, the text reports the mismatches.
std::string DataConsistencyResult::verdictEN() const {
    if (wasCancelled) return "Double-read consistency check cancelled by user.";
    if (hashMismatchCount > 0) {
        return fmt::format("CRITICAL SILENT BIT-ROT: {} block(s) returned DIFFERENT SHA-256 bytes across 2 {}reads "
                           "without an OS error — failing drive, cable, or USB bridge!",
                           hashMismatchCount, passesWereCold() ? "uncached " : "");
    }
    if (readErrorCount > 0) {
        return fmt::format(
            "READ INSTABILITY: {} hardware read error(s) encountered during double-read verification.",
            readErrorCount);
    }
    // Must precede the passesWereCold test: a failed bypass also makes that false, and the text
    // there would then try to name cached reads that may not exist.
    if (pageCacheBypassed == false) {
        return fmt::format("BIT-EXACT CONSISTENT: {} block(s) across {} file(s) matched identical SHA-256 hashes on 2 "
                           "reads, but the files lie in memory, on a file system that refused uncached reads, on a "
                           "layered or user-space file system that does not show where its reads go, or on a loop "
                           "device whose image is read through the page cache or lies in such a place: the page cache "
                           "could not be bypassed, so the second pass may have come from memory rather than a medium.",
                           chunksCompared, filesVerified);
    }
    if (!passesWereCold()) {
        return fmt::format("BIT-EXACT CONSISTENT: {} block(s) across {} file(s) matched identical SHA-256 hashes on 2 "
                           "reads, but {} came at memory speed: a cache on the way served them, not the medium, so "
                           "the comparison proves less than two cold passes would.",
                           chunksCompared, filesVerified, readsAtMemorySpeedEN(*this));
    }
    // Reached when both passes count as cold, which is what allows the unqualified wording.
    return fmt::format("BIT-EXACT CONSISTENT: {} block(s) across {} file(s) matched identical SHA-256 hashes on 2 "
                       "cold O_DIRECT passes.",
                       chunksCompared, filesVerified);
}

// Keeps the same order of cases as verdictEN, and a change to one has to be made in the other. The
// matching sentences name files before blocks, so those two arguments are swapped.
std::string DataConsistencyResult::verdictTR() const {
    if (wasCancelled) return "Çift-okuma tutarlılık doğrulaması kullanıcı tarafından iptal edildi.";
    if (hashMismatchCount > 0) {
        return fmt::format("KRİTİK SESSİZ VERİ BOZULMASI (BIT-ROT): {} blok 2 {}okumada FARKLI SHA-256 "
                           "üretti — bozuk disk, kablo veya USB köprüsü!",
                           hashMismatchCount, passesWereCold() ? "soğuk O_DIRECT " : "");
    }
    if (readErrorCount > 0) {
        return fmt::format("OKUMA KARARSIZLIĞI: Çift okuma sırasında {} donanım okuma hatası oluştu.",
                           readErrorCount);
    }
    if (pageCacheBypassed == false) {
        return fmt::format("BİT-BİT TUTARLI: {} dosyadaki {} blok 2 okumada birebir aynı SHA-256 değerini verdi; ancak "
                           "dosyalar bellekte, önbelleksiz okumayı reddeden bir dosya sisteminde, okumalarının nereye "
                           "gittiğini göstermeyen katmanlı ya da kullanıcı alanı bir dosya sisteminde ya da kalıbını "
                           "sayfa önbelleğinden okuyan veya kalıbı böyle bir yerde duran bir loop aygıtında: sayfa "
                           "önbelleği atlanamadı, ikinci okuma bir ortamdan değil bellekten gelmiş olabilir.",
                           filesVerified, chunksCompared);
    }
    if (!passesWereCold()) {
        return fmt::format("BİT-BİT TUTARLI: {} dosyadaki {} blok 2 okumada birebir aynı SHA-256 değerini verdi; ancak "
                           "{} bellek hızında geldi: bunları ortam değil yoldaki bir önbellek karşıladı, bu yüzden "
                           "karşılaştırma iki soğuk geçişin kanıtlayacağından azını kanıtlar.",
                           filesVerified, chunksCompared, readsAtMemorySpeedTR(*this));
    }
    return fmt::format("BİT-BİT TUTARLI: {} dosyadaki {} blok 2 ayrı soğuk O_DIRECT okumada birebir aynı SHA-256 "
                       "değerini verdi.",
                       filesVerified, chunksCompared);
}

// ---- JSON of the test results: one member list per record writes and reads it ----

namespace {

// passed and both verdicts are stored and read back as they were, not recomputed from the block
// counts, so a saved result keeps its original wording even when the verdict functions change.
template <class Io, class Result>
void capacityResultMembers(Io&& io, Result& v) {
    io("id", v.id)("volumeName", v.volumeName)("targetPath", v.targetPath)("testedMegabytes", v.testedMegabytes)(
        "blocksWritten", v.blocksWritten)("blocksVerifiedOK", v.blocksVerifiedOK)(
        "corruptedBlocks", v.corruptedBlocks)("writeMBps", v.writeMBps)("verifyReadMBps", v.verifyReadMBps)(
        "elapsedSeconds", v.elapsedSeconds)("passed", v.passed)("verdictEN", v.verdictEN)("verdictTR", v.verdictTR)(
        "verifiedAt", v.verifiedAt);
}

// The fault decision is saved along with the latencies, so a later change of the limit in
// isPermanentFault does not alter old results.
template <class Io, class Result>
void reVerifyMembers(Io&& io, Result& v) {
    io("sample", v.sample)("passesRun", v.passesRun)("errorCount", v.errorCount)("minLatencyMs", v.minLatencyMs)(
        "avgLatencyMs", v.avgLatencyMs)("maxLatencyMs", v.maxLatencyMs)(
        "isConfirmedPermanentFault", v.isConfirmedPermanentFault);
}

template <class Io, class Stage>
void stageMembers(Io&& io, Stage& v) {
    io("id", v.id)("nameEN", v.nameEN)("nameTR", v.nameTR)("passed", v.passed)("detailEN", v.detailEN)(
        "detailTR", v.detailTR)("skipped", v.skipped);
}

// The outcome and summaries are stored beside the stages rather than derived from them; the
// tallies of stageCounts are computed on request and not written.
template <class Io, class Report>
void selfTestMembers(Io&& io, Report& v) {
    io("id", v.id)("diskID", v.diskID)("driveName", v.driveName)("kind", v.kind)(
        "usedHardwareControllerTest", v.usedHardwareControllerTest)("passed", v.passed)("summaryEN", v.summaryEN)(
        "summaryTR", v.summaryTR)("stages", v.stages)("elapsedSeconds", v.elapsedSeconds)(
        "completedAt", v.completedAt);
}

template <class Io, class Mismatch>
void mismatchMembers(Io&& io, Mismatch& v) {
    io("id", v.id)("filePath", v.filePath)("byteOffset", v.byteOffset)("pass1HashPrefix", v.pass1HashPrefix)(
        "pass2HashPrefix", v.pass2HashPrefix);
}

// passed and the verdicts are missing because they are computed from these fields, so a result
// read back is judged by the present rules, unlike a capacity result.
template <class Io, class Result>
void consistencyMembers(Io&& io, Result& v) {
    io("id", v.id)("targetName", v.targetName)("targetPath", v.targetPath)(
        "bytesVerifiedTwice", v.bytesVerifiedTwice)("filesVerified", v.filesVerified)(
        "chunksCompared", v.chunksCompared)("hashMismatchCount", v.hashMismatchCount)(
        "readErrorCount", v.readErrorCount)("mismatches", v.mismatches)("pass1MBps", v.pass1MBps)(
        "pass2MBps", v.pass2MBps)("elapsedSeconds", v.elapsedSeconds)("wasCancelled", v.wasCancelled)(
        "verifiedAt", v.verifiedAt)("unreadableFolderCount", v.unreadableFolderCount)("readFailures", v.readFailures)(
        "pageCacheBypassed", v.pageCacheBypassed)("pass1ReadsAtMemorySpeed", v.pass1ReadsAtMemorySpeed)(
        "pass2ReadsAtMemorySpeed", v.pass2ReadsAtMemorySpeed);
}

}  // namespace

void toJson(host::Json& out, const CapacityVerifyResult& v) { capacityResultMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, CapacityVerifyResult& v) {
    capacityResultMembers(host::JsonObjectReader{in}, v);
}

void toJson(host::Json& out, const BlockReVerifyResult& v) { reVerifyMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, BlockReVerifyResult& v) { reVerifyMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const SmartSelfTestStageResult& v) { stageMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SmartSelfTestStageResult& v) { stageMembers(host::JsonObjectReader{in}, v); }

// Sorts each stage into exactly one of three counters, so together they equal the number of
// stages.
SmartSelfTestStageCounts SmartSelfTestReport::stageCounts() const {
    SmartSelfTestStageCounts counts;
    for (const auto& stage : stages) {
        // The skip test comes first, so a skipped stage is not counted as passed or failed
        // whatever its passed field holds. The increment applies to the chosen counter itself,
        // which works because all three have the same type.
        ++(stage.wasSkipped() ? counts.skipped : stage.passed ? counts.succeeded : counts.failed);
    }
    return counts;
}

void toJson(host::Json& out, const SmartSelfTestReport& v) { selfTestMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SmartSelfTestReport& v) { selfTestMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const DataConsistencyReadFailure& v) {
    // This record has no shared member list: the two keys are repeated in the reader below and
    // have to be changed in both places.
    host::JsonObjectWriter{out}("path", v.path)("errnoCode", v.errnoCode);
}
void fromJson(const host::Json& in, DataConsistencyReadFailure& v) {
    host::JsonObjectReader{in}("path", v.path)("errnoCode", v.errnoCode);
}

void toJson(host::Json& out, const DataConsistencyMismatch& v) { mismatchMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DataConsistencyMismatch& v) { mismatchMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const DataConsistencyResult& v) { consistencyMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DataConsistencyResult& v) { consistencyMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon

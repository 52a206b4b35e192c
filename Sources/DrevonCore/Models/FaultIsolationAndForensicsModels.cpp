/*
 * Builds the panic count text, the fault verdicts and the stored scan records, and carries these
 * models to and from JSON. Each JSON type has a single member list, a template run with a writer
 * or a reader, so both directions share the same keys. A fault verdict needs an extra step each
 * way, because one without evidence is stored with no score or severity but holds ordinary values
 * in memory.
 */
#include "DrevonCore/Models/FaultIsolationAndForensicsModels.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "DrevonCore/Models/UnreadJsonValues.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"

namespace drevon {

namespace {

constexpr auto kFaultDomains = host::makeRawTable<FaultDomainKind, std::string_view>({
    {FaultDomainKind::mediaSurface, "mediaSurface"},
    {FaultDomainKind::cableBusPower, "cableBusPower"},
    {FaultDomainKind::thermalEndurance, "thermalEndurance"},
    {FaultDomainKind::filesystemAPFS, "filesystemAPFS"},
});

}  // namespace

// With 3 found, some folders read and the reason "denied", the English text is "3 (incomplete:
// denied)"; with 0 found and no reason it is "none in what could be read". The result owns its
// text, so the reason need only live for the call.
std::string storagePanicCountText(std::size_t found, PanicFoldersRead read, bool turkish,
                                  std::string_view notReadReason) {
    // A full look gives the bare number, 0 included, and ignores any reason passed in.
    if (read == PanicFoldersRead::every) return std::to_string(found);
    const std::string_view incomplete = turkish ? "eksik" : "incomplete";
    // Tested before the folder state is told apart, so a positive count is still shown even when
    // `read` is none.
    if (found > 0) {
        return notReadReason.empty() ? fmt::format("{} ({})", found, incomplete)
                                     : fmt::format("{} ({}: {})", found, incomplete, notReadReason);
    }
    // Where no folder could be read there is no "what could be read" to find none in.
    const std::string_view none = read == PanicFoldersRead::none
                                      ? (turkish ? "denetlenmedi (hiçbir şey okunamadı)"
                                                 : "not checked (nothing could be read)")
                                      : (turkish ? "okunabilenlerde yok" : "none in what could be read");
    return notReadReason.empty() ? std::string(none) : fmt::format("{} — {}", none, notReadReason);
}

std::string_view rawValue(FaultDomainKind domain) { return kFaultDomains.raw(domain); }

std::optional<FaultDomainKind> fromRawValue(host::Tag<FaultDomainKind>, std::string_view raw) {
    return kFaultDomains.find(raw);
}

// Clamping turns 130 into 100 and -5 into 0. There is no parameter for hadEvidence, which stays
// true, so a caller that read nothing must clear it afterwards. Inside the initializers the
// parameter hides the member of the same name; code added to the body would find the string
// parameters already moved from.
FaultPillarVerdict::FaultPillarVerdict(FaultDomainKind domain, std::string titleEN, std::string titleTR,
                                       std::int64_t score, SmartAttributeSeverity severity, std::string summaryEN,
                                       std::string summaryTR)
    : domain(domain),
      titleEN(std::move(titleEN)),
      titleTR(std::move(titleTR)),
      score(std::clamp<std::int64_t>(score, 0, 100)),
      severity(severity),
      summaryEN(std::move(summaryEN)),
      summaryTR(std::move(summaryTR)) {}

// Each call draws a random id, so converting the same summary twice gives two records that do not
// compare equal.
SurfaceScanRecord SurfaceScanRecord::from(const SurfaceScanSummary& summary, std::string driveKey,
                                          std::string diskID) {
    // The values are matched to members by position, so they must keep the declaration order of
    // SurfaceScanRecord. Swapping two neighbours of the same type, such as the latencies, would
    // still compile and store wrong figures.
    return {host::Uuid::random(),
            std::move(driveKey),
            std::move(diskID),
            summary.targetDisplayName,
            summary.mode,
            summary.scannedBytes,
            summary.completedCells,
            summary.badBlockCount,
            summary.criticalDelayCount,
            summary.verySlowCount,
            summary.avgLatencyMs,
            summary.p95LatencyMs,
            summary.p99LatencyMs,
            summary.avgThroughputMBps,
            summary.elapsedSeconds,
            summary.scannedAt};
}

// One test is enough, and an improvement elsewhere does not offset it. Two more slow cells with a
// latency going from 20 to 59 ms is not worsening; at 60 ms the rise is exactly 40 and counts.
bool SurfaceScanDiff::hasWorseningSurface() const {
    return badBlockDelta > 0 || slowBlockDelta > 2 || currentP99Ms - previousP99Ms >= 40;
}

// ---- JSON: one member list per record writes and reads it ----

namespace {

// The verdict type is deduced, const when writing and mutable when reading, which lets one list
// serve both. hadEvidence is left out because its handling differs by direction.
template <class Io, class Verdict>
void verdictMembers(Io&& io, Verdict& v) {
    io("domain", v.domain)("titleEN", v.titleEN)("titleTR", v.titleTR)("score", v.score)("severity", v.severity)(
        "summaryEN", v.summaryEN)("summaryTR", v.summaryTR);
}

template <class Io, class Report>
void isolationMembers(Io&& io, Report& v) {
    io("driveID", v.driveID)("driveName", v.driveName)("pillars", v.pillars)(
        "primaryCauseDomain", v.primaryCauseDomain)("headlineEN", v.headlineEN)("headlineTR", v.headlineTR)(
        "recommendedNextStepEN", v.recommendedNextStepEN)("recommendedNextStepTR", v.recommendedNextStepTR)(
        "warnAgainstFsckBeforeClone", v.warnAgainstFsckBeforeClone);
}

template <class Io, class Event>
void panicMembers(Io&& io, Event& v) {
    io("id", v.id)("fileName", v.fileName)("filePath", v.filePath)("occurredAt", v.occurredAt)(
        "matchedSubsystem", v.matchedSubsystem)("severity", v.severity)("snippet", v.snippet);
}

// The keys are the stored format: a member may be renamed freely, but a changed key no longer
// matches records already written.
template <class Io, class Record>
void scanRecordMembers(Io&& io, Record& v) {
    io("id", v.id)("driveKey", v.driveKey)("diskID", v.diskID)("targetDisplayName", v.targetDisplayName)(
        "mode", v.mode)("scannedBytes", v.scannedBytes)("completedCells", v.completedCells)(
        "badBlockCount", v.badBlockCount)("criticalDelayCount", v.criticalDelayCount)(
        "verySlowCount", v.verySlowCount)("avgLatencyMs", v.avgLatencyMs)("p95LatencyMs", v.p95LatencyMs)(
        "p99LatencyMs", v.p99LatencyMs)("avgThroughputMBps", v.avgThroughputMBps)(
        "elapsedSeconds", v.elapsedSeconds)("scannedAt", v.scannedAt);
}

}  // namespace

// A pillar without evidence has no score and no severity: a 100 or an "ok" would vouch for what nobody read.
void toJson(host::Json& out, const FaultPillarVerdict& v) {
    host::JsonObjectWriter writer{out};
    verdictMembers(writer, v);
    if (v.hadEvidence) return;
    writer("hadEvidence", false);
    // Must follow verdictMembers(), which has just written the in-memory 100 and "ok"; marking
    // first would let those values overwrite the marks.
    unreadjson::markUnread(out, {"score", "severity"});
}

void fromJson(const host::Json& in, FaultPillarVerdict& v) {
    // Supplies the values that an unjudged verdict holds in memory, since score and severity are
    // not optional members and cannot take a null.
    static const std::vector<unreadjson::StandIn> unjudged{{"score", 100}, {"severity", "ok"}};
    // Declared ahead of the reader so that it outlives it, as the reader may be working on the
    // JSON placed here.
    host::Json storage;
    host::JsonObjectReader reader{unreadjson::withStandIns(in, unjudged, storage)};
    verdictMembers(reader, v);
    std::optional<bool> hadEvidence;
    reader("hadEvidence", hadEvidence);
    // A missing key means judged, matching toJson(), which writes the key only when it is false.
    // Reading also assigns true explicitly, so a reused verdict does not keep an old false.
    v.hadEvidence = hadEvidence.value_or(true);
}

void toJson(host::Json& out, const DriveFaultIsolationReport& v) { isolationMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, DriveFaultIsolationReport& v) {
    isolationMembers(host::JsonObjectReader{in}, v);
}

void toJson(host::Json& out, const StoragePanicEvent& v) { panicMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, StoragePanicEvent& v) { panicMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const SurfaceScanRecord& v) { scanRecordMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, SurfaceScanRecord& v) { scanRecordMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon

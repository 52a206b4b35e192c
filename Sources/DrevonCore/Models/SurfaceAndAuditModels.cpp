#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <utility>

#include "DrevonCore/Models/UnreadJsonValues.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/SaturatingMath.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

// ---- Storage audit ----

namespace {

constexpr auto kLetterGrades = host::makeRawTable<SystemAuditLetterGrade, std::string_view>({
    {SystemAuditLetterGrade::aPlus, "A+"},
    {SystemAuditLetterGrade::a, "A"},
    {SystemAuditLetterGrade::b, "B"},
    {SystemAuditLetterGrade::c, "C"},
    {SystemAuditLetterGrade::d, "D"},
    {SystemAuditLetterGrade::f, "F"},
});

}  // namespace

std::string_view rawValue(SystemAuditLetterGrade grade) { return kLetterGrades.raw(grade); }

// The unnamed tag carries no data: C++ cannot overload on the return type alone, so the tag's type
// selects the enumeration to look up.
std::optional<SystemAuditLetterGrade> fromRawValue(host::Tag<SystemAuditLetterGrade>, std::string_view raw) {
    return kLetterGrades.find(raw);
}

SystemAuditLetterGrade systemAuditLetterGradeFrom(std::int64_t score) {
    if (score > 100) return SystemAuditLetterGrade::f;
    // The lower bounds are tested from the highest down, so each line relies on the ones before it
    // having failed: 84 misses 95 and 85, passes 72 and gets a B. Reordering them would change
    // grades. A score of 34 or less, negatives included, ends as an F.
    if (score >= 95) return SystemAuditLetterGrade::aPlus;
    if (score >= 85) return SystemAuditLetterGrade::a;
    if (score >= 72) return SystemAuditLetterGrade::b;
    if (score >= 55) return SystemAuditLetterGrade::c;
    if (score >= 35) return SystemAuditLetterGrade::d;
    return SystemAuditLetterGrade::f;
}

// Brings the score into 0…100 and the log window to at least 1 hour, but takes the letter grade as
// passed and does not derive it from the score, so the caller has to keep the two in step. The
// not-read reasons, the counted kernel errors and the other members that are no parameters here
// must be set after construction. Reading from JSON fills the members one by one and does not pass
// through these limits.
SystemStorageAuditReport::SystemStorageAuditReport(
    host::Uuid id, std::chrono::system_clock::time_point auditedAt, std::string hostName, std::int64_t overallScore,
    SystemAuditLetterGrade letterGrade, std::vector<DriveDiagnosticReport> drives,
    std::vector<KernelDiskLogEvent> kernelErrorEvents24h, std::int64_t kernelLogWindowHours,
    std::vector<StoragePanicEvent> storagePanicEvents, std::vector<ProcessDiskIOItem> topTBWWriters,
    std::int64_t criticalFindingCount, std::int64_t warningFindingCount, std::int64_t advisoryFindingCount,
    std::vector<std::string> prioritizedActionsEN, std::vector<std::string> prioritizedActionsTR,
    double elapsedSeconds)
    : id(id),
      auditedAt(auditedAt),
      hostName(std::move(hostName)),
      overallScore(std::clamp<std::int64_t>(overallScore, 0, 100)),
      letterGrade(letterGrade),
      drives(std::move(drives)),
      kernelErrorEvents24h(std::move(kernelErrorEvents24h)),
      kernelLogWindowHours(std::max<std::int64_t>(kernelLogWindowHours, 1)),
      storagePanicEvents(std::move(storagePanicEvents)),
      topTBWWriters(std::move(topTBWWriters)),
      criticalFindingCount(criticalFindingCount),
      warningFindingCount(warningFindingCount),
      advisoryFindingCount(advisoryFindingCount),
      prioritizedActionsEN(std::move(prioritizedActionsEN)),
      prioritizedActionsTR(std::move(prioritizedActionsTR)),
      elapsedSeconds(elapsedSeconds) {}

namespace {

// The words that change with the language; the labels of the counts and cells stay English in both.
struct AuditMarkdownTexts {
    std::string_view title;
    std::string_view overallGrade;
    std::string_view findings;
    std::string_view kernelErrorsInWindow;  // takes the window in hours
    std::string_view storagePanics;
    std::string_view physicalDrives;
    std::string_view prioritizedActions;
};

// Filled by position, so a new field needs its text at the same place in both languages; one left
// out at the end would silently be empty. The kernel error label is formatted at run time: a
// malformed placeholder in it throws only then, and a missing one drops the hours without an
// error.
constexpr AuditMarkdownTexts kAuditMarkdownEN = {
    "Storage Health Audit", "Overall Grade", "Findings", "Last {}h Kernel Disk Errors",
    "Last 30d Storage Kernel Panics", "Physical Drives", "Prioritized Actions"};

constexpr AuditMarkdownTexts kAuditMarkdownTR = {
    "Depolama Sağlık Denetimi", "Genel Not", "Bulgular", "Son {} Saat Çekirdek Disk Hatası",
    "Son 30 Gün Depolama Kernel Panic", "Fiziksel Diskler", "Öncelikli Öneriler"};

// Outside text (host and drive names, process names) in the Markdown document: kept on its line, unable to
// open HTML, a link, a code span, emphasis or a strike-through in a viewer that renders it, and with its
// control characters (bidirectional overrides included) shown as U+FFFD, so it cannot reorder the line.
std::string markdownEscaped(std::string_view text) {
    std::string escaped;
    // Line breaks are named to the call because the switch deals with them itself, turning each
    // into a space. The loop works on single bytes, which is enough for UTF-8: the characters it
    // looks for are ASCII and do not occur inside a multi-byte sequence.
    for (const char c : host::withControlCharactersReplaced(text, "\n\r")) {
        switch (c) {
            case '\n':
            case '\r':
                escaped += ' ';
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            // The ampersand is escaped too, so a name that literally holds "&lt;" is shown as
            // written. It also means that text must pass through here only once: a second pass
            // would turn "&lt;" into "&amp;lt;".
            case '&':
                escaped += "&amp;";
                break;
            // The backslash belongs to this group because a name could bring its own: left alone,
            // the one in "\*" would pair with the one added before the star and leave the star
            // live. As an example, "a_b" becomes "a\_b".
            case '\\':
            case '[':
            case ']':
            case '`':
            case '*':
            case '_':
            case '~':
                escaped += '\\';
                escaped += c;
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// An action line with the outside names it quotes escaped; the action's own words stay as they are. Other
// outside text in it (a folder's path) still gets its control characters shown.
std::string markdownAction(std::string action, const std::vector<std::string>& outsideTexts) {
    for (const auto& outside : outsideTexts) {
        const auto escaped = markdownEscaped(outside);
        // An empty name would be found at every position and replaced by nothing, so the search
        // below would never move on. A name that escaping leaves unchanged needs no search.
        if (outside.empty() || escaped == outside) continue;
        // The search resumes behind the inserted text. From the same position, the name "&" would
        // be found again at the start of its own "&amp;" without end.
        for (auto at = action.find(outside); at != std::string::npos; at = action.find(outside, at + escaped.size())) {
            action.replace(at, outside.size(), escaped);
        }
    }
    // Done last because the names above are searched for in their raw form: with its control
    // characters already replaced, a name holding one would no longer be found.
    return host::withControlCharactersReplaced(action);
}

std::string markdownDriveLine(const DriveDiagnosticReport& drive, bool turkish) {
    std::string health = drive.healthScore ? fmt::format("{}%", *drive.healthScore) : "N/A";
    // The estimate keeps its number but says what it is worth, as in "100% (estimate, nothing
    // read)".
    if (drive.healthRestsOnNothingRead()) {
        health += fmt::format(" ({})", turkish ? kHealthEstimateNothingReadTR : kHealthEstimateNothingReadEN);
    }
    const std::string temperature = drive.temperatureCelsius ? fmt::format("{}°C", *drive.temperatureCelsius) : "—";
    std::string kernel = "—";
    // Three cases are told apart: a dash without kernel telemetry, the not-reported text when the
    // driver gave no error counters, and otherwise the totals, such as "E:2/R:5". Printing zeros
    // in the second case would pass for a measurement.
    if (drive.kernelTelemetry) {
        kernel = drive.kernelTelemetry->errorCountersReported
                     ? fmt::format("E:{}/R:{}", drive.kernelTelemetry->totalErrors(), drive.kernelTelemetry->totalRetries())
                     : std::string(turkish ? kCountersNotReportedTR : kCountersNotReportedEN);
    }
    // The separator is part of this text, so a drive without a USB bridge ends its line cleanly
    // after the kernel cell.
    const std::string link = drive.usbBridge ? fmt::format(" · {}", label(drive.usbBridge->linkSpeed)) : "";
    return fmt::format("- `{}` **{}** — Health `{}` · Temp `{}` · Kernel `{}`{}", host::shownDevicePath(drive.id),
                       markdownEscaped(drive.displayName()), health, temperature, kernel, link);
}

// The grade beside what it does not cover; an unread kernel log (a grade with no evidence of the kernel's errors)
// is named before the grade.
std::string gradeValue(const std::string& grade, const std::string& notCovering, bool kernelLogUnread) {
    // With nothing left out the grade stands alone, whatever the flag says. Otherwise the flag
    // only decides the order of the two parts.
    if (notCovering.empty()) return grade;
    if (kernelLogUnread) return fmt::format("{} — {}", notCovering, grade);
    return fmt::format("{} — {}", grade, notCovering);
}

}  // namespace

std::string SystemStorageAuditReport::toMarkdownSummary(bool turkish) const {
    return fmt::format("{}", fmt::join(markdownSummaryLines(turkish), "\n"));
}

std::string SystemStorageAuditReport::kernelErrorCountText(bool turkish) const {
    const auto listed = static_cast<std::int64_t>(kernelErrorEvents24h.size());
    // Without a separate count, the number of listed events stands for both figures.
    auto text = listedOfCountedText(listed, kernelErrorEventsCounted.value_or(listed), turkish);
    if (notADriveKernelErrors && !notADriveKernelErrors->empty()) {
        std::int64_t apart = 0;
        // Adds up the errors of devices that are no drive, stopping at the integer limit instead
        // of overflowing. Two entries with 3 and 4 errors add " · 7 not graded (2 device(s) that
        // are no drive)".
        for (const auto& [device, count] : *notADriveKernelErrors) apart = host::saturatingAdd(apart, count);
        const auto* apartText = turkish ? " · {} notlanmadı (disk olmayan {} aygıt)"
                                        : " · {} not graded ({} device(s) that are no drive)";
        text += fmt::format(fmt::runtime(apartText), apart, notADriveKernelErrors->size());
    }
    return text;
}

PanicFoldersRead SystemStorageAuditReport::panicFoldersRead() const {
    // The flag is tested before the reason: a report with both counts as none read, while a reason
    // alone means that some folders were read. An unset flag counts as false.
    if (panicReportsNoneRead.value_or(false)) return PanicFoldersRead::none;
    return panicReportsNotReadReason ? PanicFoldersRead::some : PanicFoldersRead::every;
}

// Returns label and value pairs in the order they are shown. The values are not escaped here;
// markdownSummaryLines does that, and another user of them has to do what its own output needs.
// The Turkish finding words appear only when Turkish is asked for together with
// FindingWords::ofLanguage.
std::vector<SystemStorageAuditReport::HeadlineFigure> SystemStorageAuditReport::headlineFigures(
    bool turkish, FindingWords words) const {
    const auto& t = turkish ? kAuditMarkdownTR : kAuditMarkdownEN;
    const auto notCovering = gradeNotCoveringText(turkish);
    // Panics found where some folders could not be read are not all there are: the count says so, and why.
    const auto& panicsNotReadReason =
        turkish && panicReportsNotReadReasonTR ? panicReportsNotReadReasonTR : panicReportsNotReadReason;
    auto panics = storagePanicCountText(storagePanicEvents.size(), panicFoldersRead(), turkish,
                                        panicsNotReadReason.value_or(""));
    // Counts of findings over nothing read would vouch for what nobody looked at.
    auto findings = gradeRestsOnNothingRead()
                        ? std::string(turkish ? "sayılmadı (hiçbir şey okunamadı)" : "not counted (nothing read)")
                        : fmt::format(fmt::runtime(turkish && words == FindingWords::ofLanguage
                                                       ? "Kritik {} · Uyarı {} · Öneri {}"
                                                       : "Critical {} · Warning {} · Advisory {}"),
                                      criticalFindingCount, warningFindingCount, advisoryFindingCount);
    // When the kernel log was not read, the advice takes the place of the count, since a 0 would
    // look like a log without errors. The window goes into the label, so 24 hours read "Last 24h
    // Kernel Disk Errors".
    return {
        // No grade comes first: what it could not look at follows it.
        {std::string(t.overallGrade), gradeValue(gradeText(turkish), notCovering,
                                                 kernelLogNotReadReason.has_value() && !gradeRestsOnNothingRead())},
        {std::string(t.findings), std::move(findings)},
        {fmt::format(fmt::runtime(t.kernelErrorsInWindow), kernelLogWindowHours),
         kernelLogNotReadReason ? std::string(kernelLogNotReadAdvice(turkish)) : kernelErrorCountText(turkish)},
        {std::string(t.storagePanics), std::move(panics)},
    };
}

std::vector<std::string> SystemStorageAuditReport::markdownSummaryLines(bool turkish) const {
    const auto& t = turkish ? kAuditMarkdownTR : kAuditMarkdownEN;
    const auto& actions = turkish ? prioritizedActionsTR : prioritizedActionsEN;
    std::vector<std::string> lines = {
        fmt::format("# Drevon — {}", t.title),
        fmt::format("- **Host:** {}", markdownEscaped(hostName)),
    };
    for (const auto& figure : headlineFigures(turkish)) {
        lines.push_back(fmt::format("- **{}:** {}", figure.label, markdownEscaped(figure.value)));
    }
    // An empty entry becomes a blank line once the lines are joined, setting the heading apart
    // from the list above it.
    lines.emplace_back();
    lines.push_back(fmt::format("## {} ({})", t.physicalDrives, drives.size()));
    for (const auto& drive : drives) lines.push_back(markdownDriveLine(drive, turkish));
    if (!actions.empty()) {
        lines.emplace_back();
        lines.push_back(fmt::format("## {}", t.prioritizedActions));
        // Collects the names as they are, unescaped, because markdownAction looks for them
        // literally in the action texts. Outside names from another source have to be added here
        // to be escaped in the actions.
        std::vector<std::string> quoted;
        for (const auto& drive : drives) quoted.push_back(drive.displayName());
        for (const auto& writer : topTBWWriters) quoted.push_back(writer.processName);
        for (std::size_t i = 0; i < actions.size(); ++i) {
            lines.push_back(fmt::format("{}. {}", i + 1, markdownAction(actions[i], quoted)));
        }
    }
    return lines;
}

// ---- Thermal stress ----

ThermalStressResult::ThermalStressResult(ferrow::DiskBenchmarkResult benchmark,
                                         std::optional<std::int64_t> tempStartCelsius,
                                         std::optional<std::int64_t> tempPeakCelsius,
                                         std::optional<std::int64_t> tempEndCelsius, bool throttlingDetected)
    : benchmark(std::move(benchmark)),
      tempStartCelsius(tempStartCelsius),
      tempPeakCelsius(tempPeakCelsius),
      tempEndCelsius(tempEndCelsius),
      throttlingDetected(throttlingDetected) {
    // The parameter of the same name hides the member and has already been moved from, so this->
    // is needed to read the stored benchmark.
    const double iops = this->benchmark.random4KReadIOPS;
    // Converts reads per second into milliseconds per read: 20000 IOPS give 0.05 ms. A rate of
    // zero, a negative one or not-a-number fails the test and gives 0, which here means no figure
    // rather than an instant read.
    randomReadAccessTimeMs = iops > 0 ? 1000 / iops : 0;
}

std::optional<std::int64_t> ThermalStressResult::tempDeltaCelsius() const {
    if (!tempStartCelsius || !tempPeakCelsius) return std::nullopt;
    // A peak below the start counts as no rise: 45 to 43 gives 0, not -2. The end temperature
    // plays no part.
    return std::max<std::int64_t>(host::saturatingSubtract(*tempPeakCelsius, *tempStartCelsius), 0);
}

// ---- JSON: one member list per record writes and reads it ----

namespace {

// Audit is deduced as const for writing and as non-const for reading, and Io&& accepts the named
// writer of toJson as well as the temporary reader of fromJson. The quoted names are the stored
// format: renaming one stops earlier records from filling that member.
template <class Io, class Audit>
void auditMembers(Io&& io, Audit& v) {
    io("id", v.id)("auditedAt", v.auditedAt)("hostName", v.hostName)("overallScore", v.overallScore)(
        "letterGrade", v.letterGrade)("drives", v.drives)("kernelErrorEvents24h", v.kernelErrorEvents24h)(
        "kernelLogWindowHours", v.kernelLogWindowHours)("storagePanicEvents", v.storagePanicEvents)(
        "topTBWWriters", v.topTBWWriters)("criticalFindingCount", v.criticalFindingCount)(
        "warningFindingCount", v.warningFindingCount)("advisoryFindingCount", v.advisoryFindingCount)(
        "prioritizedActionsEN", v.prioritizedActionsEN)("prioritizedActionsTR", v.prioritizedActionsTR)(
        "elapsedSeconds", v.elapsedSeconds)("kernelLogNotReadReason", v.kernelLogNotReadReason)(
        "kernelErrorEventsCounted", v.kernelErrorEventsCounted)("notADriveKernelErrors", v.notADriveKernelErrors)(
        "panicReportsNotReadReason", v.panicReportsNotReadReason)(
        "panicReportsNotReadReasonTR", v.panicReportsNotReadReasonTR)("panicReportsNoneRead", v.panicReportsNoneRead)(
        "ownProcessesOnly", v.ownProcessesOnly)("othersWritesDiscarded", v.othersWritesDiscarded);
}

template <class Io, class Report>
void verifyMembers(Io&& io, Report& v) {
    io("id", v.id)("targetIdentifier", v.targetIdentifier)("volumeName", v.volumeName)("passed", v.passed)(
        "exitCode", v.exitCode)("summaryEN", v.summaryEN)("summaryTR", v.summaryTR)(
        "detectedIssues", v.detectedIssues)("rawOutput", v.rawOutput)("elapsedSeconds", v.elapsedSeconds)(
        "checkedAt", v.checkedAt)("notCheckedReason", v.notCheckedReason);
}

// The access time is stored and read back like the measured values; reading does not work it out
// again from the benchmark.
template <class Io, class Result>
void thermalMembers(Io&& io, Result& v) {
    io("benchmark", v.benchmark)("tempStartCelsius", v.tempStartCelsius)("tempPeakCelsius", v.tempPeakCelsius)(
        "tempEndCelsius", v.tempEndCelsius)("randomReadAccessTimeMs", v.randomReadAccessTimeMs)(
        "throttlingDetected", v.throttlingDetected);
}

}  // namespace

void toJson(host::Json& out, const SystemStorageAuditReport& v) {
    // Kept in a variable because more keys follow the shared list. Those extra keys are for
    // readers of the JSON only: fromJson does not take them in, and the report works them out
    // again on the next write.
    host::JsonObjectWriter writer{out};
    auditMembers(writer, v);
    // Beside the grade, so that a reader of the grade sees what it leaves out.
    if (const auto gaps = v.gradeNotCovering(); !gaps.empty()) writer("gradeNotCovering", gaps);
    // What the writers' figures count, as the writers' own listing says it.
    writer("topTBWWritersNote", std::string(kWriteCountsNote));
    // A grade of nothing read is no grade: an "A+" there would vouch for what nobody looked at, and finding counts
    // of 0 for a clean record.
    if (v.gradeRestsOnNothingRead()) {
        unreadjson::markUnread(out, {"overallScore", "letterGrade", "criticalFindingCount", "warningFindingCount",
                                     "advisoryFindingCount"});
    }
}
void fromJson(const host::Json& in, SystemStorageAuditReport& v) {
    // What the audit holds when nothing was deducted; the report's own sources tell it is no grade. Its finding
    // counts then stand for nothing and read back as the zeros they were kept as.
    static const std::vector<unreadjson::StandIn> ungraded{{"overallScore", 100},       {"letterGrade", "A+"},
                                                           {"criticalFindingCount", 0}, {"warningFindingCount", 0},
                                                           {"advisoryFindingCount", 0}};
    // Declared outside the call so that whatever withStandIns puts into it lives until the reader
    // is done.
    host::Json storage;
    auditMembers(host::JsonObjectReader{unreadjson::withStandIns(in, ungraded, storage)}, v);
}

void toJson(host::Json& out, const VolumeVerifyReport& v) { verifyMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, VolumeVerifyReport& v) { verifyMembers(host::JsonObjectReader{in}, v); }

void toJson(host::Json& out, const ThermalStressResult& v) { thermalMembers(host::JsonObjectWriter{out}, v); }
void fromJson(const host::Json& in, ThermalStressResult& v) { thermalMembers(host::JsonObjectReader{in}, v); }

}  // namespace drevon

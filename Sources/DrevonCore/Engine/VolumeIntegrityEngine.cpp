/*
 * Verifies a volume with diskutil and runs a speed benchmark under temperature watch. Verification
 * joins both output streams of the tool and hands them to a static parser, which decides between
 * not checked, failed and passed from the exit code, known phrases and collected problem lines.
 * The benchmark brackets the run with two temperature readings and takes more from the progress
 * callback, all feeding one shared peak. The outside tools, the telemetry source and the clock
 * come in through Collaborators, so both tests work with whatever was passed to the constructor.
 */
#include "DrevonCore/Engine/VolumeIntegrityEngine.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <sstream>

#include <fmt/format.h>

#include "DrevonCore/Engine/VerifyNotCheckedReasons.hpp"
#include "FerrowCore/Engine/DiskBenchmarkEngine.hpp"
#include "HostPlatform/ToolPaths.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace drevon {
namespace {

// Matched against lowercased lines, so a marker added here must be lowercase.
constexpr std::array<std::string_view, 7> kProblemMarkers = {
    "error:", "warning:", "corrupt", "invalid", "missing", "damaged", "needs to be repaired"};
// How the disk utility says it could not look at the volume at all, and where the reason starts: after
// the marker, or the whole line when the marker is the reason.
struct NotCheckedMarker {
    // Matched with its exact case, unlike the problem markers.
    std::string_view text;
    bool reasonFollows;
};
// The first marker in this order that occurs in a line decides how its reason is cut out. "disk4s1
// could not be checked: no access." gives "no access", while a line ending in ", which is not
// installed." is kept whole but for its full stop.
constexpr std::array<NotCheckedMarker, 4> kNotCheckedMarkers = {{
    {" could not be checked: ", true},
    {"The file system check could not be started: ", false},
    {" volumes is not available: ", false},
    {", which is not installed.", false},
}};
// The disk utility's own verdict on the whole volume, which says again what the problems listed before it say.
constexpr std::array<std::string_view, 2> kVerdictLines = {"was found corrupt and needs to be repaired",
                                                           "File system verify or repair failed"};
// How the disk utility names the command that repairs what it found.
constexpr std::string_view kRepairCommandLead = "Repair command: ";
constexpr std::chrono::milliseconds kReadingSpacing{1200};
// Both limits are exceeded, not reached: a peak of 69 does not count as hot, 70 does.
constexpr std::int64_t kHotCelsius = 69;
constexpr std::int64_t kRiseCelsius = 13;

std::string trimmed(const std::string& text) {
    constexpr const char* kBlank = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(kBlank);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

// The file type is tested too because folders usually carry the execute permission as well. The
// error_code overload keeps a missing path from throwing.
bool isExecutableFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Gives each report a fresh id and the current wall-clock time. The elapsed time comes from the
// caller, since only it knows when the check began. notCheckedReason stays unset here, and callers
// that need it fill it in afterwards.
VolumeVerifyReport makeReport(std::string target, std::string volumeName, bool passed, std::int32_t exitCode,
                              std::string summaryEN, std::string summaryTR, std::vector<std::string> issues,
                              std::string rawOutput, double elapsedSeconds) {
    VolumeVerifyReport report;
    report.id = host::Uuid::random();
    report.targetIdentifier = std::move(target);
    report.volumeName = std::move(volumeName);
    report.passed = passed;
    report.exitCode = exitCode;
    report.summaryEN = std::move(summaryEN);
    report.summaryTR = std::move(summaryTR);
    report.detectedIssues = std::move(issues);
    report.rawOutput = std::move(rawOutput);
    report.elapsedSeconds = elapsedSeconds;
    report.checkedAt = std::chrono::system_clock::now();
    return report;
}

// Why the check could not run, from the first line of the tool's output that says so.
std::optional<std::string> notCheckedReason(const std::string& rawOutput) {
    std::istringstream lines(rawOutput);
    std::string line;
    while (std::getline(lines, line)) {
        const auto text = trimmed(line);
        for (const auto& marker : kNotCheckedMarkers) {
            const auto at = text.find(marker.text);
            if (at == std::string::npos) continue;
            auto reason = marker.reasonFollows ? text.substr(at + marker.text.size()) : text;
            // The full stop goes because notCheckedReport puts its own after the reason.
            if (reason.ends_with('.')) reason.pop_back();
            return reason;
        }
    }
    return std::nullopt;
}

// What the disk utility says a pass left unread, each as it named it ("Not read: <what>.").
std::vector<std::string> notReadParts(const std::string& rawOutput) {
    constexpr std::string_view kLead = "Not read: ";
    std::vector<std::string> parts;
    std::istringstream lines(rawOutput);
    std::string line;
    while (std::getline(lines, line)) {
        auto text = trimmed(line);
        if (!text.starts_with(kLead)) continue;
        text.erase(0, kLead.size());
        if (text.ends_with('.')) text.pop_back();
        parts.push_back(text);
    }
    return parts;
}

bool isVerdictLine(const std::string& line) {
    return std::any_of(kVerdictLines.begin(), kVerdictLines.end(),
                       [&](std::string_view verdict) { return line.find(verdict) != std::string::npos; });
}

// The problem lines of the output in order of first appearance, without exact repeats, and without the disk
// utility's verdict where the checker's own problems are listed. Also the repair command, when one is named.
struct ReadOutput {
    std::vector<std::string> issues;
    std::optional<std::string> repairCommand;
};

// Reads each line in pieces cut at \r, so a problem written after progress text is found on its
// own: "10%\r20%\rerror: bad node" gives the single issue "error: bad node". Issues keep their
// original spelling, and only the marker search uses the lowercased copy.
ReadOutput readOutput(const std::string& rawOutput) {
    ReadOutput read;
    std::string line;
    std::istringstream lines(rawOutput);
    while (std::getline(lines, line)) {
        // \r on its own also breaks a line.
        std::istringstream pieces(line);
        std::string piece;
        while (std::getline(pieces, piece, '\r')) {
            const auto text = trimmed(piece);
            if (text.empty()) continue;
            // The first repair command wins and later ones are ignored.
            if (text.starts_with(kRepairCommandLead) && !read.repairCommand) {
                read.repairCommand = trimmed(text.substr(kRepairCommandLead.size()));
            }
            const auto lower = vyra::lowercasedAscii(text);
            const bool problem = std::any_of(kProblemMarkers.begin(), kProblemMarkers.end(),
                                             [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
            if (problem && std::find(read.issues.begin(), read.issues.end(), text) == read.issues.end()) {
                read.issues.push_back(text);
            }
        }
    }
    // Verdicts are removed only when some other problem remains. "error: bad node" plus a verdict
    // line leaves one issue, so the summary does not count the same damage twice. If verdicts are
    // all there is, they stay, because an empty list would lead parseVerifyOutput to another
    // summary.
    if (!std::all_of(read.issues.begin(), read.issues.end(), isVerdictLine)) {
        std::erase_if(read.issues, isVerdictLine);
    }
    return read;
}

// Such a report has passed set to false like a failed check, and it is notCheckedReason that tells
// the two apart. The reason is stored as the tool gave it, and only the Turkish summary uses its
// translation.
VolumeVerifyReport notCheckedReport(std::string target, std::string volumeName, std::int32_t exitCode,
                                    const std::string& reason, std::string rawOutput, double elapsedSeconds) {
    auto report = makeReport(std::move(target), std::move(volumeName), false, exitCode, "Not checked: " + reason + ".",
                             "Kontrol edilmedi: " + notCheckedReasonTR(reason) + ".", {}, std::move(rawOutput),
                             elapsedSeconds);
    report.notCheckedReason = reason;
    return report;
}

// The peak seen during one benchmark run and when the drive was last asked; the progress callback
// and the run share it.
class TemperatureWatch {
public:
    // The start reading is the first peak, and the spacing counts from the beginning of the run,
    // so the first reading during the run comes after 1200 ms at the earliest.
    TemperatureWatch(std::optional<std::int64_t> start, host::Clock::MonotonicTime now) : peak_(start), last_(now) {}

    // True when the last reading is at least the spacing old; the new reading time is taken at once.
    bool claimReading(host::Clock::MonotonicTime now) {
        std::lock_guard lock(mutex_);
        // Test and update share one lock, so two callbacks arriving together cannot both claim a
        // reading. After a claim at 0 ms, a call at 1199 ms is refused and one at 1200 ms is
        // accepted.
        if (now - last_ < kReadingSpacing) return false;
        last_ = now;
        return true;
    }
    void raise(std::int64_t reading) {
        std::lock_guard lock(mutex_);
        // With no start reading, the first one that succeeds becomes the peak, whatever its value.
        if (!peak_ || reading > *peak_) peak_ = reading;
    }
    std::optional<std::int64_t> peak() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }

private:
    mutable std::mutex mutex_;
    std::optional<std::int64_t> peak_;
    host::Clock::MonotonicTime last_;
};

}  // namespace

VolumeIntegrityEngine::VolumeIntegrityEngine()
    : VolumeIntegrityEngine([] {
          // The callback below holds a shared pointer to the engine, so it lives as long as any
          // copy of that callback.
          auto benchmark = std::make_shared<ferrow::DiskBenchmarkEngine>();
          const auto diskUtility = host::toolPath("/usr/sbin/diskutil");
          return Collaborators{
              [benchmark](const auto& target, const auto& name, auto size, auto cancellation, const auto& progress) {
                  return benchmark->runBenchmark(target, name, size, cancellation, progress);
              },
              nativeNVMeTelemetry(),
              diskUtility,
              [diskUtility](const std::vector<std::string>& arguments) {
                  return vyra::VyraProcessRunner::run(diskUtility, arguments, std::nullopt, std::nullopt, true);
              },
              &host::SystemClock::shared(),
          };
      }()) {}

VolumeIntegrityEngine::VolumeIntegrityEngine(Collaborators collaborators) : with_(std::move(collaborators)) {
    // The methods use the clock without a null check, so a null one is replaced here.
    if (!with_.clock) with_.clock = &host::SystemClock::shared();
}

// Turns tool output into a report in three ways: no usable target or tool gives a report without a
// run, a failed start gives a not-checked report, and a finished run goes to parseVerifyOutput
// whatever its exit code. In the first two, the exit code is -1 and the elapsed time 0.
VolumeVerifyReport VolumeIntegrityEngine::verifyVolume(const std::string& identifierOrMountPath,
                                                       const std::string& volumeName) const {
    const auto start = with_.clock->now();
    const auto target = trimmed(identifierOrMountPath);
    if (target.empty() || !isExecutableFile(with_.diskUtility)) {
        auto report =
            makeReport(target, volumeName, false, -1, "Unable to invoke the diskutil verification utility.",
                       "diskutil doğrulama aracı başlatılamadı.", {"diskutil unavailable"}, "", 0);
        report.notCheckedReason = "diskutil unavailable";
        return report;
    }
    std::int32_t exitCode = -1;
    std::string out;
    std::string err;
    try {
        const auto result = with_.runDiskUtility({"verifyVolume", target});
        exitCode = result.exitCode;
        out = result.stdoutString();
        err = result.stderrString();
    } catch (const std::exception& error) {
        return notCheckedReport(target, volumeName, -1, fmt::format("diskutil could not be started ({})", error.what()),
                                "", 0);
    }
    // A finished run reports at least 0.01 s, even when the clock shows no difference.
    const double elapsed = std::max(std::chrono::duration<double>(with_.clock->now() - start).count(), 0.01);
    std::string raw;
    // Standard output comes first and blank streams are left out. Both are needed, since the
    // parser looks for its phrases and problem lines in this one text.
    for (const auto* part : {&out, &err}) {
        if (trimmed(*part).empty()) continue;
        if (!raw.empty()) raw += '\n';
        raw += *part;
    }
    return parseVerifyOutput(target, volumeName, exitCode, raw, elapsed);
}

// The order of the cases matters: not checked comes before failed, and failed before passed. Lines
// that say the volume could not be checked may also hold problem words such as "missing", and
// would otherwise be counted as faults of the file system.
VolumeVerifyReport VolumeIntegrityEngine::parseVerifyOutput(const std::string& targetIdentifier,
                                                            const std::string& volumeName, std::int32_t exitCode,
                                                            const std::string& rawOutput, double elapsedSeconds) {
    // A check that never looked at the volume has found nothing about it, for or against.
    if (exitCode != 0) {
        if (const auto reason = notCheckedReason(rawOutput)) {
            return notCheckedReport(targetIdentifier, volumeName, exitCode, *reason, rawOutput, elapsedSeconds);
        }
    }
    auto [issues, repairCommand] = readOutput(rawOutput);
    const bool successPhrase = vyra::lowercasedAscii(rawOutput).find("appears to be ok") != std::string::npos;
    // Taken before the issue list is moved into a report, because the summaries need the count.
    const auto n = issues.size();

    // The tool failed without naming a problem the markers know, so the summary gives the status
    // and points to the log instead of a count.
    if (exitCode != 0 && n == 0) {
        return makeReport(targetIdentifier, volumeName, false, exitCode,
                          fmt::format("Filesystem check exited with status {}. Inspect the log details below.", exitCode),
                          fmt::format("Dosya sistemi kontrolü {} kodu ile sonlandı. Aşağıdaki günlüğü inceleyin.", exitCode),
                          std::move(issues), rawOutput, elapsedSeconds);
    }
    // A nonzero exit code fails even when the success phrase is present. With exit code 0, problem
    // lines fail the volume only if that phrase is absent: one "warning:" line plus "appears to be
    // OK" passes, the same line alone fails.
    if (exitCode != 0 || (n > 0 && !successPhrase)) {
        auto summaryEN =
            fmt::format("Filesystem verification detected {} issue(s) on {}. Back up important data before repairing.",
                        n, volumeName);
        auto summaryTR = fmt::format("{} üzerinde {} dosya sistemi sorunu tespit edildi. Onarmadan önce önemli "
                                     "verilerinizi yedekleyin.",
                                     volumeName, n);
        if (repairCommand) {
            summaryEN += fmt::format(" Then unmount it and run: {}", *repairCommand);
            summaryTR += fmt::format(" Ardından birimi ayırın ve şunu çalıştırın: {}", *repairCommand);
        }
        return makeReport(targetIdentifier, volumeName, false, exitCode, std::move(summaryEN), std::move(summaryTR),
                          std::move(issues), rawOutput, elapsedSeconds);
    }
    // A pass vouches only for what was read: what was left unread is named with it.
    std::string unreadEN;
    std::string unreadTR;
    for (const auto& unread : notReadParts(rawOutput)) {
        unreadEN += fmt::format(" Not read: {}.", unread);
        unreadTR += fmt::format(" Okunmadı: {}.", notCheckedReasonTR(unread));
    }
    // Reached with exit code 0 and either no problem lines or the success phrase. In the latter
    // case the lines are still handed over as detectedIssues.
    return makeReport(targetIdentifier, volumeName, true, exitCode,
                      "Filesystem structure on " + volumeName + " passed verification with zero errors." + unreadEN,
                      volumeName + " üzerindeki dosya sistemi yapısı hatasız olarak doğrulandı." + unreadTR,
                      std::move(issues), rawOutput, elapsedSeconds);
}

// Without a readable temperature the benchmark still runs, and the result carries empty readings
// and no throttling.
ThermalStressResult VolumeIntegrityEngine::runThermalHealthBenchmark(
    const std::filesystem::path& targetDirectory, const std::string& volumeName,
    const std::optional<std::string>& diskBSDName, std::int64_t sampleSizeMB,
    const vyra::VyraProcessCancellation* cancellation, const ProgressHandler& onProgress) const {
    const auto start = temperatureOfDisk(with_.nvmeReader, diskBSDName);
    TemperatureWatch watch(start, with_.clock->now());

    // The callback refers to locals of this call, so the benchmark must not invoke it after
    // returning.
    const auto benchmark = with_.benchmark(
        targetDirectory, volumeName, sampleSizeMB, cancellation, [&](const ferrow::DiskBenchmarkProgress& progress) {
            if (watch.claimReading(with_.clock->now())) {
                // A failed reading still uses up its turn, so the drive is not asked again until
                // the spacing has passed.
                if (const auto reading = temperatureOfDisk(with_.nvmeReader, diskBSDName)) watch.raise(*reading);
            }
            if (onProgress) onProgress(progress);
        });

    const auto end = temperatureOfDisk(with_.nvmeReader, diskBSDName);
    // Raised before the peak is read, so the reported peak is never below the end reading.
    if (end) watch.raise(*end);
    const auto peak = watch.peak();
    // A rise needs both ends measured: a missing start reading is not a drive at 0 °C.
    const bool throttling = (peak && *peak > kHotCelsius) || (start && peak && *peak - *start > kRiseCelsius);
    return ThermalStressResult(benchmark, start, peak, end, throttling);
}

}  // namespace drevon

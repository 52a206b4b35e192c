// How the audit turns what it found into a score, counters and action lines.

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "DrevonCore/Engine/DriveLoggedKernelErrors.hpp"
#include "DrevonCore/Engine/SystemStorageAuditEngine.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {
namespace {

// The check skips writers at or below this value, so exactly 50,000,000,000 bytes is the first
// amount that gets a line, shown as 50.0 GB.
constexpr std::uint64_t kHeavyWriterBytes = 49'999'999'999;

// The texts are opening halves such as "[WARNING · "; tallyDrive adds the drive's name and the
// closing bracket. The points are taken off once per alert.
struct AlertTag {
    std::string_view en;
    std::string_view tr;
    std::int64_t points;
};

// The running result that every tally function below writes to. Points, severity counters and
// action lines are independent of each other: a finding may add a line without costing points, as
// the heavy-writer advice does.
class AuditTally {
public:
    // The score may fall below zero here; evaluateAudit brings it back into 0…100 once everything
    // has been deducted.
    void deduct(std::int64_t points) { score_ = host::saturatingSubtract(score_, points); }
    // Both languages are added together, so the same index in either list is the same advice.
    void action(std::string en, std::string tr) {
        actionsEN_.push_back(std::move(en));
        actionsTR_.push_back(std::move(tr));
    }

    // These count findings, not drives or events: each drive alert adds one, while the kernel log
    // and the panics add at most one each, however many events they hold.
    std::int64_t critical = 0;
    std::int64_t warning = 0;
    std::int64_t advisory = 0;

    std::int64_t score() const { return score_; }
    // Handed out as mutable references so that evaluateAudit can move the lists into the report.
    std::vector<std::string>& actionsEN() { return actionsEN_; }
    std::vector<std::string>& actionsTR() { return actionsTR_; }

private:
    std::int64_t score_ = 100;
    std::vector<std::string> actionsEN_;
    std::vector<std::string> actionsTR_;
};

// Only scores below 90 cost points, and the steeper the lower they are.
std::int64_t driveDeduction(std::optional<std::int64_t> healthScore) {
    // A drive without a health score costs nothing here; its alerts are still deducted separately.
    if (!healthScore || *healthScore >= 90) return 0;
    const auto s = *healthScore;
    // Whole-number division by 5 would give 0 for 86 to 89, so these scores cost a flat point.
    if (s >= 86) return 1;
    const auto shortfall = host::saturatingSubtract<std::int64_t>(90, s);
    // The divisor changes at 60, which makes a deliberate-sized jump: 85 costs 5/5 = 1, 60 costs
    // 30/5 = 6, and 59 costs 31/2 = 15.
    return s >= 60 ? shortfall / 5 : shortfall / 2;
}

// The health score and the alerts are charged on top of each other. A drive at 70 with one warning
// costs 20/5 = 4 plus 10, which leaves 86 of 100.
void tallyDrive(AuditTally& tally, const DriveDiagnosticReport& drive) {
    tally.deduct(driveDeduction(drive.healthScore));
    const auto name = drive.displayName();
    for (const auto& alert : drive.earlyFailureWarnings) {
        AlertTag tag{};
        switch (alert.severity) {
            case SmartAttributeSeverity::ok:
                // Continues the loop over the alerts, so an ok entry leaves neither points nor a
                // line.
                continue;
            case SmartAttributeSeverity::advisory:
                ++tally.advisory;
                tag = {"[TIP · ", "[ÖNERİ · ", 4};
                break;
            case SmartAttributeSeverity::warning:
                ++tally.warning;
                tag = {"[WARNING · ", "[UYARI · ", 10};
                break;
            case SmartAttributeSeverity::critical:
                ++tally.critical;
                tag = {"[CRITICAL · ", "[KRİTİK · ", 28};
                break;
        }
        // Drive alerts have no cap, unlike kernel errors and panics: four critical ones take 112
        // points and push the score below zero.
        tally.deduct(tag.points);
        tally.action(fmt::format("{}{}] {} — {}", tag.en, name, alert.titleEN, alert.actionEN),
                     fmt::format("{}{}] {} — {}", tag.tr, name, alert.titleTR, alert.actionTR));
    }
}

// Errors of disk images and loop devices tell of the image files or the media below them, not of a drive: one line
// counts them all, and grades nothing; the report lists them by device.
void noteNonDriveErrors(AuditTally& tally, const std::map<std::string, KernelErrorCount>& countByDisk) {
    // Without this return a line about zero errors would be added, and it would also keep the
    // all-clear line out of the report.
    if (countByDisk.empty()) return;
    std::int64_t events = 0;
    for (const auto& [disk, count] : countByDisk) events = host::saturatingAdd(events, count.events);
    // The Turkish sentence names the device count before the error count, so its arguments are in
    // the opposite order.
    tally.action(fmt::format("[NOT GRADED · Disk images] {} storage I/O error(s) of {} disk image(s) or loop "
                             "device(s), no physical drive — check the image files and the disks they lie on.",
                             events, countByDisk.size()),
                 fmt::format("[NOTLANMADI · Disk kalıpları] Fiziksel disk olmayan {} disk kalıbı ya da loop "
                             "aygıtında {} depolama G/Ç hatası — kalıp dosyalarını ve bulundukları diskleri "
                             "denetleyin.",
                             countByDisk.size(), events));
}

// Every failed request of the window counts, not only the listed ones, so that errors of an image listed
// beside a drive's never crowd the drive's out. Each drive's are its own finding, among its alerts: here count those
// of drives that no inspected drive stands for (gone since, or named by no disk).
void tallyKernelLog(AuditTally& tally, const KernelLogScan& kernelLog, const std::vector<DriveDiagnosticReport>& drives) {
    // An unread log costs no points and raises no counter, but its line keeps the audit from
    // ending in the all-clear. Returning here keeps the empty counts from being taken for a log
    // without errors.
    if (!kernelLog.wasRead) {
        tally.action(fmt::format("[NOT CHECKED · Kernel] {} Kernel I/O errors were not counted.",
                                 kernelLogNotReadAdvice()),
                     fmt::format("[KONTROL EDİLMEDİ · Çekirdek] {} Çekirdek G/Ç hataları sayılmadı.",
                                 kernelLogNotReadAdvice(true)));
        return;
    }
    // Starts from the total for drives and takes away what each inspected drive already answers
    // for. With 10 events, 3 of them critical, and one drive holding 7 and 3, the rest is 3 events
    // and none critical. A drive passed in twice would be subtracted twice.
    auto unnamed = kernelLog.total(KernelEventSource::drive);
    for (const auto& drive : drives) {
        const auto count = kernelLog.ofDrive(drive.id);
        unnamed.events = host::saturatingSubtract(unnamed.events, count.events);
        unnamed.critical = host::saturatingSubtract(unnamed.critical, count.critical);
    }
    const auto windowHours = kernelLog.windowHours;
    if (unnamed.critical > 0) {
        ++tally.critical;
        // Six points per critical error up to 25: one costs 6, four cost 24, and five or more cost
        // 25.
        tally.deduct(std::min<std::int64_t>(host::saturatingMultiply<std::int64_t>(6, unnamed.critical), 25));
        // The Turkish sentence puts the hours first, hence the swapped arguments.
        tally.action(fmt::format("[CRITICAL · Kernel] {} critical storage I/O error(s) logged by the kernel in the last {}h "
                                 "— run Surface Scan and verify backups.",
                                 unnamed.critical, windowHours),
                     fmt::format("[KRİTİK · Çekirdek] Çekirdek son {} saatte {} kritik depolama G/Ç hatası kaydetti — "
                                 "Yüzey Taraması yapın ve yedeklerinizi doğrulayın.",
                                 windowHours, unnamed.critical));
    } else if (unnamed.events > 0) {
        ++tally.warning;
        tally.deduct(6);
    }
    noteNonDriveErrors(tally, kernelLog.countsByDisk(KernelEventSource::notADrive));
}

void tallyPanics(AuditTally& tally, const std::vector<StoragePanicEvent>& panics) {
    if (panics.empty()) return;
    // The set drops repeated subsystem names and sorts them, so the line reads the same whatever
    // order the panics come in.
    std::set<std::string> subsystems;
    for (const auto& panic : panics) subsystems.insert(panic.matchedSubsystem);
    const auto names = fmt::format("{}", fmt::join(subsystems, ", "));
    const auto critical = std::count_if(panics.begin(), panics.end(), [](const auto& panic) {
        return panic.severity == SmartAttributeSeverity::critical;
    });
    // A single critical panic decides the branch; the others are then neither counted in the line
    // nor charged.
    if (critical > 0) {
        ++tally.critical;
        // Twelve points per critical panic up to 25: one costs 12, two cost 24, three or more cost
        // 25.
        tally.deduct(std::min<std::int64_t>(host::saturatingMultiply<std::int64_t>(12, critical), 25));
        tally.action(fmt::format("[CRITICAL · Panic Forensics] {} storage-related kernel panic report(s) in the "
                                 "last 30d ({}) — inspect the crash records (pstore, kdump) & back up immediately.",
                                 critical, names),
                     fmt::format("[KRİTİK · Panic Analizi] Son 30 günde {} depolama kaynaklı kernel panic raporu "
                                 "bulundu ({}) — çökme kayıtlarını (pstore, kdump) inceleyin ve hemen yedek alın.",
                                 critical, names));
    } else {
        ++tally.warning;
        // A flat charge, whether there is one such log or many.
        tally.deduct(8);
        tally.action(fmt::format("[WARNING · Panic Forensics] {} storage diagnostic crash log(s) found in the last 30d "
                                 "({}).",
                                 panics.size(), names),
                     fmt::format("[UYARI · Panic Analizi] Son 30 günde {} depolama tanı çökme günlüğü bulundu ({}).",
                                 panics.size(), names));
    }
}

// Heavy writing wears an SSD but is no fault: advice only, and only for the heaviest writer.
void tallyTopWriter(AuditTally& tally, const std::vector<ProcessDiskIOItem>& writers) {
    // Only the first entry is looked at, so the list has to arrive sorted by bytes written,
    // largest first; a heavier writer further down would go unnoticed.
    if (writers.empty() || writers.front().bytesWritten <= kHeavyWriterBytes) return;
    const auto& writer = writers.front();
    const double gigabytes = static_cast<double>(writer.bytesWritten) / 1e9;
    // Counted as an advisory without a deduction, so heavy writing alone leaves the score at 100.
    ++tally.advisory;
    tally.action(fmt::sprintf("[TBW · %s] Wrote %.1f GB during this session — monitor if unexpected to preserve SSD "
                              "lifespan.",
                              writer.processName, gigabytes),
                 fmt::sprintf("[TBW · %s] Bu oturumda %.1f GB veri yazdı — SSD ömrünü korumak için gereksiz "
                              "yazımları kontrol edin.",
                              writer.processName, gigabytes));
}

}  // namespace

// The tallies run in the order in which their lines appear in the report: drives, kernel log,
// panics, unread crash records, top writer. Only then are the score, its letter grade and the
// counters taken from the tally.
SystemStorageAuditReport SystemStorageAuditEngine::evaluateAudit(
    const std::string& hostName, const std::vector<DriveDiagnosticReport>& drivesRead,
    const KernelLogScan& kernelLog, const std::vector<StoragePanicEvent>& storagePanics,
    const std::vector<ProcessDiskIOItem>& topWriters, double elapsedSeconds,
    const std::vector<std::filesystem::path>& unreadPanicFolders, bool anyPanicFolderRead) {
    // Each drive is graded and shown with its own failed requests in the kernel log.
    const auto drives = withLoggedKernelErrors(drivesRead, kernelLog);
    AuditTally tally;
    for (const auto& drive : drives) tallyDrive(tally, drive);
    // Takes the same drives that were just graded, so errors already charged to one of them are
    // not charged again as kernel findings.
    tallyKernelLog(tally, kernelLog, drives);
    tallyPanics(tally, storagePanics);
    // An empty text means there is nothing to say about unread folders. The flag chooses between
    // wording for some folders and wording for none read at all.
    const auto panicsNotReadEN = StoragePanicForensicsScanner::panicsNotReadEN(unreadPanicFolders, anyPanicFolderRead);
    const auto panicsNotReadTR = StoragePanicForensicsScanner::panicsNotReadTR(unreadPanicFolders, anyPanicFolderRead);
    if (!panicsNotReadEN.empty()) {
        tally.action("[NOT CHECKED · Panics] " + panicsNotReadEN +
                         (anyPanicFolderRead ? " Kernel crash records there were not checked."
                                             : " Kernel crash records were not checked."),
                     "[KONTROL EDİLMEDİ · Panic] " + panicsNotReadTR +
                         (anyPanicFolderRead ? " Oradaki çekirdek çökme kayıtları denetlenmedi."
                                             : " Çekirdek çökme kayıtları denetlenmedi."));
    }
    tallyTopWriter(tally, topWriters);
    // Has to follow every tally, as any line, even a NOT CHECKED one, rules out the all-clear. It
    // also means the report has at least one action line.
    if (tally.actionsEN().empty()) {
        tally.action("All attached storage drives, kernel I/O counters, and APFS containers passed with zero hardware "
                     "alerts.",
                     "Bağlı tüm diskler, çekirdek G/Ç sayaçları ve APFS konteynerleri donanım uyarısı olmadan temiz "
                     "geçti.");
    }
    // Clamped before grading, so the letter and the number shown come from the same value; a tally
    // of -12 becomes 0.
    const auto score = std::clamp<std::int64_t>(tally.score(), 0, 100);
    // The drives' events are listed and counted; those of devices that are no drive are counted apart, by device.
    std::vector<KernelDiskLogEvent> driveEvents;
    std::ranges::copy_if(kernelLog.events, std::back_inserter(driveEvents), [&](const KernelDiskLogEvent& event) {
        return kernelLog.sourceOf(event) == KernelEventSource::drive;
    });
    // Taken before the list is moved into the report below, after which its size could no longer
    // be relied on.
    const auto listedDriveEvents = static_cast<std::int64_t>(driveEvents.size());
    // The action lists are moved out of the tally here, so they must not be read from it
    // afterwards.
    SystemStorageAuditReport report(host::Uuid::random(), std::chrono::system_clock::now(), hostName, score,
                                    systemAuditLetterGradeFrom(score), drives, std::move(driveEvents),
                                    kernelLog.windowHours, storagePanics, topWriters, tally.critical, tally.warning,
                                    tally.advisory, std::move(tally.actionsEN()), std::move(tally.actionsTR()),
                                    elapsedSeconds);
    if (!kernelLog.wasRead) report.kernelLogNotReadReason = std::string(kernelLogNotReadAdvice());
    // Set only when the log counted more drive errors than it lists: with 120 counted and 50
    // listed the report carries 120, and with equal numbers the field stays untouched.
    if (const auto counted = kernelLog.total(KernelEventSource::drive).events; counted > listedDriveEvents) {
        report.kernelErrorEventsCounted = counted;
    }
    if (const auto apart = kernelLog.countsByDisk(KernelEventSource::notADrive); !apart.empty()) {
        // The field is filled only when such devices exist; emplace creates the empty container
        // that the loop then fills with event counts by device.
        auto& byDevice = report.notADriveKernelErrors.emplace();
        for (const auto& [device, count] : apart) byDevice.emplace(device, count.events);
    }
    if (!panicsNotReadEN.empty()) {
        report.panicReportsNotReadReason = panicsNotReadEN;
        report.panicReportsNotReadReasonTR = panicsNotReadTR;
    }
    if (!anyPanicFolderRead) report.panicReportsNoneRead = true;
    return report;
}

}  // namespace drevon

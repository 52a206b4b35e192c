// Critical-drive notifications, once per run for each new state, and the toast banner.
#include <fmt/format.h>

#include "DrevonApp/ViewModels/DriveAlertSignatures.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

namespace {

// Turns drive reports into desktop notifications and shows short messages in the toast. Each alert
// state has a signature kept in notifiedAlertSignatures_, so repeated refreshes do not announce it
// again. New alerts are gathered first, and permission is asked for only when there is something
// to deliver. The toast holds a single message, and its clearing timer starts over with each new
// one.
constexpr auto toastDuration = std::chrono::milliseconds(4500);

// One alert waiting for delivery; its identifier is the signature that was checked for repeats.
struct PendingNotification {
    std::string identifier;
    std::string title;
    std::string body;
};

}  // namespace

void RedidIvuzuvViewModel::notifyIfCriticalIssues(const std::vector<DriveDiagnosticReport>& reports,
                                                  const Deltas& deltas) {
    // Nothing is recorded while the setting is off, so alerts that already exist are announced at
    // the first check after it is turned on.
    if (!settings_.notifyOnCriticalAlert) return;
    std::vector<PendingNotification> pending;
    for (const auto& report : reports) {
        const auto name = report.displayName();
        if (report.hasCriticalRisk()) {
            // A critical drive's degradation is not news on top of it.
            auto signature = criticalAlertSignature(report);
            // The set takes a copy and reports whether it was new; only then may the signature be
            // moved into the notification.
            if (notifiedAlertSignatures_.insert(signature).second) {
                pending.push_back(
                    {std::move(signature), text("Drevon: Critical Disk Warning!", "Drevon: Kritik Disk Uyarısı!"),
                     text(name + " reported critical S.M.A.R.T. alerts. Back up important data immediately.",
                          name + " kritik S.M.A.R.T. uyarısı bildirdi. Önemli verilerinizi hemen yedekleyin.")});
            }
            // Skips the degradation check even when the critical alert was announced earlier.
            continue;
        }
        const auto delta = deltas.find(report.id);
        // A drive without a baseline delta is treated like one that has not degraded.
        if (delta == deltas.end() || !delta->second.hasActiveDegradation()) continue;
        auto signature = degradationAlertSignature(report.id, delta->second);
        if (!notifiedAlertSignatures_.insert(signature).second) continue;
        const auto& change = delta->second;
        pending.push_back(
            {std::move(signature), text("Drevon: Active Drive Degradation!", "Drevon: Aktif Disk Bozulması!"),
             text(fmt::format("{} degraded since baseline (New Bad Sectors: +{}, Kernel Errors: +{}).", name,
                              change.newBadSectors, change.newKernelErrors),
                  fmt::format("{} referans noktadan beri bozulma gösterdi (Yeni Bozuk Sektör: +{}, Çekirdek "
                              "Hatası: +{}).",
                              name, change.newBadSectors, change.newKernelErrors))});
    }
    // Returning here keeps the permission request away until there is a first alert.
    if (pending.empty()) return;
    ensureNotificationAuthorization();
    for (const auto& notification : pending) {
        services_.notifier->deliver(notification.identifier, notification.title, notification.body);
    }
}

void RedidIvuzuvViewModel::ensureNotificationAuthorization() {
    if (hasRequestedNotificationAuth_) return;
    // Set before the request and never cleared here, so permission is asked for once, whatever the
    // answer.
    hasRequestedNotificationAuth_ = true;
    services_.notifier->requestAuthorization();
}

void RedidIvuzuvViewModel::showToast(std::string message, bool isError) {
    showToast(std::move(message), toastToneFor(isError));
}

void RedidIvuzuvViewModel::showToast(std::string message, ToastTone tone) {
    toastMessage_ = std::move(message);
    toastTone_ = tone;
    emit toastChanged();
    // The earlier timer must go, or it would clear the newer message too soon: a toast at 0 s and
    // another at 3 s clear at 7.5 s, not at 4.5 s.
    scheduler_.cancel(toastClearTask_);
    toastClearTask_ = 0;
    // A pending toast gets no timer and stays until another toast takes its place.
    if (tone == ToastTone::pending) return;
    toastClearTask_ = postDelayedToMain(toastDuration, [](RedidIvuzuvViewModel& viewModel) {
        viewModel.toastMessage_.reset();
        viewModel.toastClearTask_ = 0;
        emit viewModel.toastChanged();
    });
}

}  // namespace drevon::app

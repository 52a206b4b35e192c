// Hand-offs to things outside the studio: the suite's rescue application, the smartctl install command and the
// login item.
#include <fmt/format.h>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/System/VyraLoginItem.hpp"
#include "VyraKit/System/VyraSuiteApp.hpp"

namespace drevon::app {

namespace {

// The carve link of a whole disk's raw device; none for anything but a whole-disk identifier in its usual form.
std::optional<std::string> rescueLink(const std::string& diskID) {
    const auto alias = host::parseDiskAlias(diskID);
    if (!alias || alias->partition || alias->text() != diskID) return std::nullopt;
    return "pelorin://carve?source=" + host::percentEncoded("/dev/r" + diskID);
}

// A line may break after a slash: a word joiner keeps "~/Applications" whole in a wrapped toast, as the folder name
// it is.
std::string withFolderKeptWhole(std::string message) {
    constexpr std::string_view folder = "~/Applications";
    for (auto at = message.find(folder); at != std::string::npos; at = message.find(folder, at + folder.size())) {
        message.insert(at + 2, "\u2060");
    }
    return message;
}

}  // namespace

void RedidIvuzuvViewModel::openInPelorin(const std::optional<std::string>& diskID) {
    constexpr auto pelorin = vyra::VyraSuiteApp::pelorin;
    // A link goes to whatever this desktop hands pelorin:// links to, wherever it is installed; the opener says
    // when nothing takes them. Only a start without a link needs the bundle.
    const auto link = diskID ? rescueLink(*diskID) : std::nullopt;
    if (!link && !vyra::isInstalled(pelorin)) {
        showToast(withFolderKeptWhole(text("Pelorin is not installed in ~/Applications yet.",
                                           "Pelorin henüz ~/Applications içinde kurulu değil.")),
                  true);
        return;
    }
    if (!link) {
        // A started program (or an activated running one) is what was seen here.
        if (vyra::launch(pelorin, *services_.workspace)) {
            tellPelorinHandOff(vyra::VyraLinkOutcome::opened);
        } else {
            showToast(withFolderKeptWhole(text("Pelorin could not be started from ~/Applications.",
                                               "Pelorin ~/Applications içinden başlatılamadı.")),
                      true);
        }
        return;
    }
    showToast(text("Opening Pelorin…", "Pelorin açılıyor…"), ToastTone::pending);
    services_.desktop->openURL(*link, [scheduler = &scheduler_, lifetime = std::weak_ptr(lifetime_)](
                                          vyra::VyraLinkOutcome outcome) {
        postTo(*scheduler, lifetime,
               [outcome](RedidIvuzuvViewModel& viewModel) { viewModel.tellPelorinHandOff(outcome); });
    });
}

void RedidIvuzuvViewModel::openScanInPelorin() {
    if (!surfaceSummary_) return;
    if (const auto disk = surfaceScanDisk()) {
        openInPelorin(disk);
    } else {
        tellNoScannedDisk();
    }
}

void RedidIvuzuvViewModel::tellPelorinHandOff(vyra::VyraLinkOutcome outcome) {
    const auto say = [this](const std::string& message, bool isError) {
        showToast(withFolderKeptWhole(message), isError);
    };
    const auto howToGetIt = text(" Install Pelorin with its desktop entry (it declares x-scheme-handler/pelorin), or "
                                 "start it from ~/Applications and choose the drive there.",
                                 " Pelorin'i masaüstü girdisiyle kurun (x-scheme-handler/pelorin bildirir) ya da "
                                 "~/Applications içinden başlatıp sürücüyü orada seçin.");
    switch (outcome) {
        case vyra::VyraLinkOutcome::opened:
            say(text("Opened Pelorin for emergency data recovery & cloning.",
                     "Acil veri kurtarma ve klonlama için Pelorin açıldı."),
                false);
            return;
        case vyra::VyraLinkOutcome::noApplication:
            say(text("Pelorin could not be opened: no application on this desktop takes pelorin:// links.",
                     "Pelorin açılamadı: bu masaüstünde pelorin:// bağlantılarını açan bir uygulama yok.") +
                howToGetIt,
                true);
            return;
        case vyra::VyraLinkOutcome::browserOnly:
            say(text("Pelorin was not opened: this desktop hands pelorin:// links to a web browser, not to "
                     "Pelorin.",
                     "Pelorin açılmadı: bu masaüstü pelorin:// bağlantılarını Pelorin'e değil bir web "
                     "tarayıcısına veriyor.") +
                howToGetIt,
                true);
            return;
        case vyra::VyraLinkOutcome::applicationFailed:
            say(text("Pelorin could not be opened: the application this desktop started for pelorin:// links "
                     "ended with a failure. Start Pelorin from ~/Applications and choose the drive there.",
                     "Pelorin açılamadı: bu masaüstünün pelorin:// bağlantıları için başlattığı uygulama bir "
                     "hatayla kapandı. Pelorin'i ~/Applications içinden başlatıp sürücüyü orada seçin."),
                true);
            return;
        case vyra::VyraLinkOutcome::failed: break;
    }
    say(text("Pelorin could not be opened: the desktop's opener reported a failure. Start Pelorin from "
             "~/Applications and choose the drive there.",
             "Pelorin açılamadı: masaüstünün açıcısı bir hata bildirdi. Pelorin'i ~/Applications içinden "
             "başlatıp sürücüyü orada seçin."),
        true);
}

void RedidIvuzuvViewModel::copySmartctlInstallCommand() {
    const auto command = SmartDiagnosticsEngine::smartctlInstallCommand;
    services_.desktop->copyText(std::string(command));
    showToast(text(fmt::format("Copied “{}” to clipboard.", command), fmt::format("“{}” komutu panoya kopyalandı.", command)),
              false);
}

void RedidIvuzuvViewModel::setLaunchAtLogin(bool enabled) {
    std::optional<std::string> refusal;
    try {
        if (enabled) {
            services_.loginItem->registerItem();
        } else {
            services_.loginItem->unregisterItem();
        }
    } catch (const std::exception& error) {
        refusal = error.what();
    }
    // What the system holds now, whatever was asked: a registration awaiting approval is not enabled.
    launchAtLoginEnabled_ = vyra::VyraLoginItem::isEnabled(*services_.loginItem);
    emit launchAtLoginChanged();
    if (refusal) {
        showToast(*refusal, true);
    } else if (launchAtLoginEnabled_) {
        showToast(text("Drevon will now start quietly at login.", "Drevon artık oturum açılışında sessizce başlayacak."),
                  false);
    } else {
        showToast(text("Launch at login disabled.", "Oturum açılışında başlatma kapatıldı."), false);
    }
}

}  // namespace drevon::app

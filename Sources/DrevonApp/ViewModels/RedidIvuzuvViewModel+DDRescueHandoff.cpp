// The rescue where no application takes pelorin:// links: the GNU ddrescue commands that clone the drive, good
// areas first as a surface scan's mapfile names them, put on the clipboard; and the disk a surface scan's rescue
// acts on.
#include <exception>
#include <filesystem>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/EngineErrorText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UserNamedOutput.hpp"
#include "HostPlatform/Volumes/VolumeInfo.hpp"

namespace drevon::app {

namespace {

// The whole disk an identifier, a /dev path or a kernel name stands for ("/dev/rdisk4s1", "sdc1" → "disk4").
std::optional<std::string> wholeDiskOf(const std::string& name) {
    auto alias = host::parseDiskAlias(host::withoutDevicePrefix(name));
    if (!alias) {
        const auto known = host::makeDiskAliases()->table().aliasOf(name);
        if (known) alias = host::parseDiskAlias(*known);
    }
    if (!alias) return std::nullopt;
    return host::DiskAliasName{.disk = alias->disk, .partition = std::nullopt}.text();
}

bool readsADevice(const SurfaceScanSummary& summary) {
    return !isFileBased(summary.mode) && summary.targetPath.starts_with("/dev/");
}

}  // namespace

std::optional<std::string> RedidIvuzuvViewModel::surfaceScanDisk() const {
    if (!surfaceSummary_) return std::nullopt;
    if (readsADevice(*surfaceSummary_)) return wholeDiskOf(surfaceSummary_->targetPath);
    // A folder or an image file: the disk its volume lies on, not the drive the sidebar shows.
    const auto volume = host::volumeInfo(surfaceSummary_->targetPath);
    if (!volume || volume->diskKernelName.empty()) return std::nullopt;
    return wholeDiskOf(volume->diskKernelName);
}

void RedidIvuzuvViewModel::tellNoScannedDisk() {
    const auto shown = surfaceSummary_ ? surfaceSummary_->targetDisplayName : std::string();
    showToast(text(fmt::format("Nothing to rescue from here: the disk under {} cannot be told (it lies on no single "
                               "disk this machine lists). Rescue the drive from its own card.",
                               shown),
                   fmt::format("Buradan kurtarılacak bir şey yok: {} altındaki disk belirlenemiyor (bu makinenin "
                               "listelediği tek bir diskte değil). Sürücüyü kendi kartından kurtarın.",
                               shown)),
              true);
}

void RedidIvuzuvViewModel::tellNoDeviceNode(const std::string& disk) {
    showToast(text(fmt::format("Nothing to copy: {} is not attached to this machine now, so there is no device to "
                               "clone. Attach the drive and try again.",
                               disk),
                   fmt::format("Kopyalanacak bir şey yok: {} şu an bu makineye bağlı değil, bu yüzden klonlanacak bir "
                               "aygıt yok. Sürücüyü bağlayıp yeniden deneyin.",
                               disk)),
              true);
}

void RedidIvuzuvViewModel::copyDriveRescueCommand(const std::string& diskID) {
    // No scan of the drive to lean on: the commands run one first, whose map is ddrescue's guide.
    const auto steps = driveRescueSteps(RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_).ddrescue, diskID);
    if (!steps) {
        if (host::matchesDiskIdentifierPattern(diskID)) {
            tellNoDeviceNode(diskID);
        } else {
            tellNoScannedDisk();
        }
        return;
    }
    copyRescueCommand(fmt::format("{} && {} && {}", steps->scan, steps->first, steps->rest),
                      host::shownDevicePath(diskID));
}

void RedidIvuzuvViewModel::copyScanRescueCommand() {
    if (!surfaceSummary_) return;
    const auto& summary = *surfaceSummary_;
    if (!readsADevice(summary)) {
        // The scan's map charts a folder's files or an image file, not the disk under them.
        if (const auto disk = surfaceScanDisk()) {
            copyDriveRescueCommand(*disk);
        } else {
            tellNoScannedDisk();
        }
        return;
    }
    // The map of the scan the card shows, kept where the studio keeps its data, beside the device it read.
    const auto device = rescueDeviceNode(summary.targetPath);
    if (!device) {
        tellNoDeviceNode(summary.targetPath);
        return;
    }
    const auto folder = driveDataFolder() / "Rescue maps";
    const auto named = folder / (std::filesystem::path(*device).filename().string() + ".scan.map");
    std::filesystem::path written;
    try {
        std::filesystem::create_directories(folder);
        written = host::writeUserNamedOutput(named, SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    } catch (const std::exception& error) {
        showToast(savingErrorText(named, error, language_), true);
        return;
    }
    copyRescueCommand(ddrescueCloneCommand(RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_).ddrescue, *device,
                                           written),
                      host::shownDevicePath(summary.targetPath));
}

void RedidIvuzuvViewModel::copyRescueCommand(const std::string& command, const std::string& shownDevice) {
    services_.desktop->copyText(command);
    auto en = fmt::format("Copied the GNU ddrescue commands that clone {} read-only. Run them as root from a folder "
                          "on another drive with room for the whole disk.",
                          shownDevice);
    auto tr = fmt::format("{} aygıtını salt-okunur klonlayan GNU ddrescue komutları panoya kopyalandı. Bunları root "
                          "olarak, tüm diski alacak yeri olan başka bir sürücüdeki bir klasörden çalıştırın.",
                          shownDevice);
    if (!RescueToolsFound::withPelorinAnswer(pelorinTakesLinks_).ddrescue) {
        en += " GNU ddrescue is not installed here: on Debian, apt install gddrescue.";
        tr += " GNU ddrescue burada kurulu değil: Debian'da apt install gddrescue.";
    }
    showToast(text(en, tr), false);
}

}  // namespace drevon::app

// The rescue where no application takes pelorin:// links: the GNU ddrescue commands that clone the drive, good
// areas first as a surface scan's mapfile names them, put on the clipboard.
#include <exception>
#include <filesystem>

#include <fmt/format.h>

#include "DrevonApp/ViewModels/EngineErrorText.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "DrevonCore/Services/DriveDataFolder.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/UserNamedOutput.hpp"
#include "VyraKit/Utilities/ShellQuoting.hpp"

namespace drevon::app {

namespace {

// The node behind a disk's /dev form ("/dev/disk3" → "/dev/sdc"), or the path as it is.
std::string deviceNode(const std::string& path) {
    const auto resolved = host::makeDiskAliases()->resolveDevicePath(path);
    return resolved ? resolved->path.string() : path;
}

}  // namespace

bool RedidIvuzuvViewModel::pelorinTakesLinks() const { return RescueToolsFound::onThisMachine().pelorinTakesLinks; }

void RedidIvuzuvViewModel::copyDriveRescueCommand(const std::string& diskID) {
    const auto device = deviceNode("/dev/" + diskID);
    const auto mapfile = diskID + ".map";
    // No scan of the drive to lean on: the commands run one first, whose map is ddrescue's guide.
    copyRescueCommand(fmt::format("drevon scan {} --mapfile-out {} && {}", vyra::shellWord(diskID),
                                  vyra::shellWord(mapfile), ddrescueCloneCommand(device, mapfile)),
                      host::shownDevicePath(diskID));
}

void RedidIvuzuvViewModel::copyScanRescueCommand(const std::optional<std::string>& diskID) {
    if (!surfaceSummary_ || isFileBased(surfaceSummary_->mode)) {
        if (diskID) copyDriveRescueCommand(*diskID);
        return;
    }
    // The map of the scan the card shows, kept where the studio keeps its data, beside the device it read.
    const auto& summary = *surfaceSummary_;
    const auto device = deviceNode(summary.targetPath);
    const auto folder = driveDataFolder() / "Rescue maps";
    const auto named = folder / (std::filesystem::path(device).filename().string() + ".scan.map");
    std::filesystem::path written;
    try {
        std::filesystem::create_directories(folder);
        written = host::writeUserNamedOutput(named, SurfaceLatencyScanner::exportDDRescueMapfile(summary));
    } catch (const std::exception& error) {
        showToast(savingErrorText(named, error, language_), true);
        return;
    }
    copyRescueCommand(ddrescueCloneCommand(device, written), host::shownDevicePath(summary.targetPath));
}

void RedidIvuzuvViewModel::copyRescueCommand(const std::string& command, const std::string& shownDevice) {
    services_.desktop->copyText(command);
    auto en = fmt::format("Copied the GNU ddrescue commands that clone {} read-only. Run them as root from a folder "
                          "on another drive with room for the whole disk.",
                          shownDevice);
    auto tr = fmt::format("{} aygıtını salt-okunur klonlayan GNU ddrescue komutları panoya kopyalandı. Bunları root "
                          "olarak, tüm diski alacak yeri olan başka bir sürücüdeki bir klasörden çalıştırın.",
                          shownDevice);
    if (!RescueToolsFound::onThisMachine().ddrescue) {
        en += " GNU ddrescue is not installed here: on Debian, apt install gddrescue.";
        tr += " GNU ddrescue burada kurulu değil: Debian'da apt install gddrescue.";
    }
    showToast(text(en, tr), false);
}

}  // namespace drevon::app

/*
 * Reads a local path from a drag's data and hands it to the view model as the surface scan's
 * target, with a mode chosen by what lies at that path.
 */
#include "DrevonApp/Views/StudioFileDrop.hpp"

#include <QMimeData>
#include <QUrl>

#include <system_error>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

std::optional<std::string> droppedFilePath(const QMimeData& data) {
    if (!data.hasUrls()) return std::nullopt;
    const auto urls = data.urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile().toStdString();
}

SurfaceScanMode surfaceModeForDroppedPath(const std::filesystem::path& path) {
    std::error_code error;
    // With an error code the check does not throw; a missing or unreadable path counts as no
    // directory and gets quickZones.
    return std::filesystem::is_directory(path, error) ? SurfaceScanMode::volumeFiles : SurfaceScanMode::quickZones;
}

void applyDroppedPath(RedidIvuzuvViewModel& viewModel, const std::string& path) {
    viewModel.setSurfaceCustomPath(path);
    viewModel.setSurfaceScanMode(surfaceModeForDroppedPath(path));
    viewModel.setActiveTab(DrevonTab::surfaceScan);
}

}  // namespace drevon::app

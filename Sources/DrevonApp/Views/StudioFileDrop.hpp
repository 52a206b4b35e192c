#pragma once
// A disk image, file or folder dropped on the studio window becomes the surface scan's target: a folder is read
// through its files, anything else (a file, an image, a path gone meanwhile) by its raw zones. No scan starts.

#include <filesystem>
#include <optional>
#include <string>

#include "DrevonCore/Models/SurfaceScanModels.hpp"

class QMimeData;

namespace drevon::app {

class RedidIvuzuvViewModel;

// The path of the drag's first item when that item is a local file; none otherwise (plain text, a web link).
std::optional<std::string> droppedFilePath(const QMimeData& data);
SurfaceScanMode surfaceModeForDroppedPath(const std::filesystem::path& path);
// Sets the target and the mode and shows the surface tab.
void applyDroppedPath(RedidIvuzuvViewModel& viewModel, const std::string& path);

}  // namespace drevon::app

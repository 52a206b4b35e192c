#pragma once
// The strip naming the block whose map cell was clicked: its number, its file or sector and offset, its
// latency and speed in its tier's colour, a button revealing its file and one closing the strip.

#include <functional>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

class SurfaceBlockInspector : public SmartPlate {
public:
    SurfaceBlockInspector(const SurfaceBlockSample& sample, vyra::VyraLanguage language, std::function<void()> onReveal,
                          std::function<void()> onClose, QWidget* parent = nullptr);
};

}  // namespace drevon::app

#include "DrevonApp/ViewModels/EngineErrorText.hpp"

#include "DrevonCore/Engine/CapacityVerifyError.hpp"
#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "VyraKit/System/VyraProcessError.hpp"
#include "VyraKit/Utilities/DomainCodeError.hpp"

namespace drevon::app {

std::string engineErrorText(const std::exception& error) {
    if (const auto* capacity = dynamic_cast<const CapacityVerifyError*>(&error)) return capacity->localizedDescription();
    if (const auto* surface = dynamic_cast<const SurfaceScanError*>(&error)) return surface->localizedDescription();
    if (const auto* process = dynamic_cast<const vyra::VyraProcessError*>(&error)) return process->localizedDescription();
    if (const auto* coded = dynamic_cast<const vyra::DomainCodeError*>(&error)) return coded->localizedDescription();
    return error.what();
}

}  // namespace drevon::app

/*
 * Finds the most telling text for an exception by checking its dynamic type, falling back to
 * what(). The saving variant first looks for a system error number and hands everything else to
 * the general function.
 */
#include "DrevonApp/ViewModels/EngineErrorText.hpp"

#include <fmt/format.h>

#include <system_error>

#include "DrevonCore/Engine/CapacityVerifyError.hpp"
#include "DrevonCore/Engine/SurfaceScanError.hpp"
#include "VyraKit/Localization/VyraSystemErrorText.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/System/VyraProcessError.hpp"
#include "VyraKit/Utilities/DomainCodeError.hpp"

namespace drevon::app {

std::string engineErrorText(const std::exception& error) {
    // The pointer casts yield null on a mismatch, so the chain moves on to the next type without
    // throwing.
    if (const auto* capacity = dynamic_cast<const CapacityVerifyError*>(&error)) return capacity->localizedDescription();
    if (const auto* surface = dynamic_cast<const SurfaceScanError*>(&error)) return surface->localizedDescription();
    if (const auto* process = dynamic_cast<const vyra::VyraProcessError*>(&error)) return process->localizedDescription();
    if (const auto* coded = dynamic_cast<const vyra::DomainCodeError*>(&error)) return coded->localizedDescription();
    return error.what();
}

std::string savingErrorText(const std::filesystem::path& file, const std::exception& error,
                            vyra::VyraLanguage language) {
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    // Only these two categories carry errno-style values. A stream failure's code 1 belongs to the
    // iostream category and would otherwise be read as errno 1, "operation not permitted".
    const bool hasErrno = system && (system->code().category() == std::generic_category() ||
                                     system->code().category() == std::system_category());
    const auto reason = hasErrno ? vyra::vyraSystemErrorText(system->code().value(), language) : engineErrorText(error);
    return vyra::vyraText(fmt::format("Could not save {}: {}", file.string(), reason),
                          fmt::format("{} kaydedilemedi: {}", file.string(), reason), std::nullopt, language);
}

}  // namespace drevon::app

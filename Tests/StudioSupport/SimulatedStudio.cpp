/*
 * Builds a view model over a machine folder and returns it once its first refresh has ended or the
 * wait has given up. Callers choose a machine by name or pass a folder directly; both ways meet in
 * studioOnMachineFolder().
 */
#include "StudioSupport/SimulatedStudio.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"

namespace testsupport {

void SimulatedStudio::runUntil(const std::function<bool()>& done) {
    // The wait is a hang guard only: on a loaded machine a refresh of many drives takes its time.
    while (!done() && scheduler.waitAndRunPosted(std::chrono::minutes(5))) {
    }
}

std::vector<std::string> simulatedMachineNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(machineFolder("").parent_path())) {
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting keeps runs alike.
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<SimulatedStudio> studioOnSimulatedMachine(const std::string& machine) {
    return studioOnMachineFolder(machineFolder(machine));
}

std::unique_ptr<SimulatedStudio> studioOnMachineFolder(const std::filesystem::path& folder) {
    auto studio = std::make_unique<SimulatedStudio>();
    // Must be set before the services are built and the refresh starts, so that both find the
    // simulated machine.
    studio->machine.emplace(std::string(host::kHostFixtureVariable), folder.string());
    studio->viewModel =
        std::make_unique<drevon::app::RedidIvuzuvViewModel>(studio->scheduler, drevon::app::StudioServices::standard());
    studio->viewModel->refreshAllDrives();
    studio->runUntil([&] { return !studio->viewModel->isLoadingDrives(); });
    return studio;
}

}  // namespace testsupport

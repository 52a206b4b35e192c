#pragma once
// The studio's view model on one of the simulated machines of Tests/Fixtures/machines, with the real engines
// and stores (in the private home that tests and screenshot programs run in), on a manual clock, after its
// first refresh. For widget tests and screenshots of whole tabs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "Support/ScopedEnv.hpp"

namespace testsupport {

struct SimulatedStudio {
    // The host's machine (DREVON_HOST_FIXTURE), given back as it was once the view model is gone.
    std::optional<ScopedEnv> machine;
    drevon::app::ManualScheduler scheduler;
    std::unique_ptr<drevon::app::RedidIvuzuvViewModel> viewModel;

    // Runs what the view model posted until `done` holds (or nothing more is posted).
    void runUntil(const std::function<bool()>& done);
};

// The names of the simulated machines, in a fixed order.
std::vector<std::string> simulatedMachineNames();

// Points this process's host at the machine (DREVON_HOST_FIXTURE) and refreshes every drive once. The
// process stays on that machine while the studio lives.
std::unique_ptr<SimulatedStudio> studioOnSimulatedMachine(const std::string& machine);
// The same for a machine folder elsewhere (a changed copy of one).
std::unique_ptr<SimulatedStudio> studioOnMachineFolder(const std::filesystem::path& folder);

}  // namespace testsupport

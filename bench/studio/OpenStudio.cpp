/*
 * Opens the studio with its window inside the bench process and leaves it settled for measuring.
 * The constructor sets or clears the fixture variable before it builds the services, then turns
 * the event loop until the drives have loaded. The destructor drops the window first, because it
 * was built on a reference to the view model.
 */
#include "OpenStudio.hpp"

#include <cstdlib>
#include <string>

#include "EventLoopTurns.hpp"
#include "HostPlatform/HostBackend.hpp"

namespace {

const std::string fixtureVariable(host::kHostFixtureVariable);

}  // namespace

std::optional<std::filesystem::path> benchFolder(benchmark::State& state, const char* variable) {
    const char* folder = std::getenv(variable);
    if (folder == nullptr) {
        // Marks the benchmark as failed; the caller gets nullopt and must not go on to measure.
        state.SkipWithError((std::string(variable) + " names no folder").c_str());
        return std::nullopt;
    }
    return std::filesystem::path(folder);
}

OpenStudio::OpenStudio(const std::optional<std::filesystem::path>& machine,
                       const std::function<void(drevon::app::StudioServices&)>& adjust) {
    if (machine) {
        ::setenv(fixtureVariable.c_str(), machine->c_str(), 1);
    } else {
        ::unsetenv(fixtureVariable.c_str());
    }
    auto services = drevon::app::StudioServices::standard();
    // The last chance to change the services, which move into the view model next.
    if (adjust) adjust(services);
    viewModel_ = std::make_unique<drevon::app::RedidIvuzuvViewModel>(scheduler_, std::move(services));
    window_ = std::make_unique<drevon::app::RedidIvuzuvWindowController>(*viewModel_);
    window_->show();
    viewModel_->refreshAllDrives();
    turnEventLoopUntil([&] { return !viewModel_->isLoadingDrives(); });
    turnEventLoopFor(std::chrono::milliseconds(200));
}

OpenStudio::~OpenStudio() {
    // The view model stops its work and waits for its workers.
    window_.reset();
    viewModel_.reset();
    ::unsetenv(fixtureVariable.c_str());
}

void OpenStudio::showTab(drevon::DrevonTab tab) {
    viewModel_->setActiveTab(tab);
    turnEventLoopFor(std::chrono::milliseconds(200));
}

#pragma once
// The studio as a user has it in front of them, in this process: its window open on the eight-drive machine
// (DREVON_BENCH_MACHINE) or on this machine, over the real Qt scheduler, after its first refresh. And where the benches keep their
// files (DREVON_BENCH_WORK, a folder on a disk).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "DrevonApp/App/QtScheduler.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

// The folder named by `variable`; none, and the bench skipped with an error, when it is not set.
std::optional<std::filesystem::path> benchFolder(benchmark::State& state, const char* variable);

class OpenStudio {
public:
    // `adjust` may replace the standard services before the view model gets them. Without a machine, the studio
    // shows this Linux machine's own drives.
    explicit OpenStudio(const std::optional<std::filesystem::path>& machine,
                        const std::function<void(drevon::app::StudioServices&)>& adjust = {});
    ~OpenStudio();
    OpenStudio(const OpenStudio&) = delete;
    OpenStudio& operator=(const OpenStudio&) = delete;

    drevon::app::RedidIvuzuvViewModel& viewModel() { return *viewModel_; }
    // Shows the tab and lets the window lay it out.
    void showTab(drevon::DrevonTab tab);

private:
    drevon::app::QtScheduler scheduler_;
    std::unique_ptr<drevon::app::RedidIvuzuvViewModel> viewModel_;
    std::unique_ptr<drevon::app::RedidIvuzuvWindowController> window_;
};

/*
 * Wires test cards to the view model in both directions: change signals lead to a card's refresh,
 * and picker and button callbacks lead to view model calls. The callbacks hold the view model by
 * reference, so it must outlive them.
 */
#include "DrevonApp/Views/IntegrityCardBinding.hpp"

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"

namespace drevon::app {

void followIntegrityBench(RedidIvuzuvViewModel& viewModel, QObject* receiver, std::function<void()> refresh) {
    for (const auto signal : {&RedidIvuzuvViewModel::integrityBenchChanged, &RedidIvuzuvViewModel::benchmarkVolumeChanged,
                              &RedidIvuzuvViewModel::drivesChanged, &RedidIvuzuvViewModel::selectionChanged,
                              &RedidIvuzuvViewModel::languageChanged}) {
        // Passing the receiver as context makes Qt drop the connection when it is destroyed, so a
        // refresh that captures a card does not run after it.
        QObject::connect(&viewModel, signal, receiver, [refresh] { refresh(); });
    }
}

std::function<void(std::int64_t)> integrityBenchSizeSetter(RedidIvuzuvViewModel& viewModel,
                                                            std::int64_t BenchSizes::*size) {
    return [&viewModel, size](std::int64_t megabytes) {
        // The sizes are read when the picker is used, not when the setter is made, so changes
        // other cards made meanwhile are kept.
        auto sizes = viewModel.integrityBench().sizes;
        sizes.*size = megabytes;
        viewModel.setBenchSizes(sizes);
    };
}

IntegrityVolumeRowActions integrityVolumeRowActions(RedidIvuzuvViewModel& viewModel, IntegrityVolumeTest test,
                                                    BenchTest stoppable) {
    return {
        .choose = [&viewModel](const std::string& volumeID) { viewModel.setSelectedBenchmarkVolumeID(volumeID); },
        .start =
            [&viewModel, test] {
                // The active volume is looked up at the press, so a choice made after the row was
                // built counts.
                if (const auto volume = viewModel.activeBenchmarkVolume()) (viewModel.*test)(*volume);
            },
        .stop = [&viewModel, stoppable] { viewModel.requestBenchStop(stoppable); },
    };
}

}  // namespace drevon::app

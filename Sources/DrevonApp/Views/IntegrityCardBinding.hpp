#pragma once
// How the integrity tab's cards reach the view model: they redraw on the changes a test card shows, their size
// pickers write the bench's sizes, and their volume rows choose the bench's volume, start a test on the active
// volume and ask it to stop.

#include <cstdint>
#include <functional>

#include "DrevonApp/ViewModels/IntegrityBenchState.hpp"
#include "DrevonApp/Views/IntegrityVolumeRow.hpp"
#include "FerrowCore/Models/DiskVolumeInfo.hpp"

class QObject;

namespace drevon::app {

class RedidIvuzuvViewModel;

// Calls `refresh` on the receiver's thread whenever the bench, its volume, the drives, the selection or the
// language change.
void followIntegrityBench(RedidIvuzuvViewModel& viewModel, QObject* receiver, std::function<void()> refresh);

// Writes one of the bench's sizes, keeping the others.
std::function<void(std::int64_t)> integrityBenchSizeSetter(RedidIvuzuvViewModel& viewModel,
                                                            std::int64_t BenchSizes::*size);

using IntegrityVolumeTest = void (RedidIvuzuvViewModel::*)(const ferrow::DiskVolumeInfo&);

// Choose writes the bench's volume; Start runs `test` on a copy of the active volume (nothing without one); Stop
// asks `stoppable` to stop.
IntegrityVolumeRowActions integrityVolumeRowActions(RedidIvuzuvViewModel& viewModel, IntegrityVolumeTest test,
                                                    BenchTest stoppable);

}  // namespace drevon::app

#pragma once
// How the top writers card presents the processes that wrote most to disk: at most six rows, a flame and orange
// figures for every process that has written 5 GB (decimal) or more.

#include <cstdint>
#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app {

struct TopWriterRow {
    std::int32_t pid = 0;
    std::string symbol;
    vyra::VyraColor symbolColor;
    std::string name;
    std::string pidText;
    std::string writtenText;
    vyra::VyraColor writtenColor;
    std::string readText;
};

std::string topWritersTitle(vyra::VyraLanguage language);
// Said under the list when the system showed only the user's own processes.
std::string ownProcessesOnlyNote(vyra::VyraLanguage language);
std::vector<TopWriterRow> topWriterRows(const std::vector<ProcessDiskIOItem>& writers, vyra::VyraLanguage language);

}  // namespace drevon::app

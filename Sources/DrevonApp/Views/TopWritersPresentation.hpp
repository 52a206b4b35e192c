#pragma once
// How the top writers card presents the processes that wrote most to disk: at most six rows, a flame and orange
// figures for every process that has written 5 GB (decimal) or more. Two kinds of figure hold bytes of another
// process, and the card says which: a kernel thread's (a loop device's worker writes again what a process wrote
// into the file system on the device), and a writer's whose data another process deleted before it reached the
// disk (the kernel charges the deletion to the one that deleted it, not to the writer).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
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
    // "for others" on a kernel thread's row: its bytes are counted for the process that wrote them too.
    std::optional<std::string> forOthersTag;
};

std::string topWritersTitle(vyra::VyraLanguage language);
// Said under the list when the system showed only the user's own processes.
std::string ownProcessesOnlyNote(vyra::VyraLanguage language);
std::vector<TopWriterRow> topWriterRows(const std::vector<ProcessDiskIOItem>& writers, vyra::VyraLanguage language);
// Said under the list: what "for others" means when a shown row carries it, and each process that deleted what
// others wrote, with how much.
std::vector<std::string> othersBytesNotes(const std::vector<TopWriterRow>& rows,
                                          const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& discarded,
                                          vyra::VyraLanguage language);

}  // namespace drevon::app

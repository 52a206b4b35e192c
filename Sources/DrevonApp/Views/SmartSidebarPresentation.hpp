#pragma once
// The sidebar's rules: how tall its drive list is, what each drive card and navigation entry shows, and in which
// colours. Everything is read from the view model at each render.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/SmartDiagnosticsModels.hpp"
#include "DrevonApp/Views/ShownHealth.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;

inline constexpr double sidebarWidth = 248;

// 186 points without reports, else n × 58 + 12 up to 260.
double sidebarDriveListHeight(std::size_t reportCount);
// Where the window is too short for the whole column, the list gives up height first, down to one card's.
inline constexpr double sidebarShortestDriveList = 70;
// Three placeholder cards while the first refresh has found nothing yet.
bool sidebarShowsPlaceholders(const RedidIvuzuvViewModel& viewModel);

struct SidebarDriveItem {
    std::string diskID;
    std::string name;
    // The user's label alone; none without one.
    std::optional<std::string> label;
    std::string devicePath;  // "/dev/sdb (disk4)"
    std::string sizeText;    // "· 500.1 GB"
    std::optional<std::string> temperatureText;  // "41°C", at the end of the name's line
    vyra::VyraColor temperatureColor;
    vyra::VyraColor gradeColor;
    std::optional<std::int64_t> score;
    // What the ring says of the score ("87", "≈96" for an estimate); none without a score.
    std::optional<ShownHealth> ring;
    bool isInternal = false;
    bool isSelected = false;
    double fillOpacity = 0.035;
    vyra::VyraColor borderColor;

    bool operator==(const SidebarDriveItem&) const = default;
};

std::vector<SidebarDriveItem> sidebarDriveItems(const RedidIvuzuvViewModel& viewModel);
// The border of a card: the accent when selected, else red for a drive at critical risk, else a faint white.
vyra::VyraColor sidebarCardBorder(bool isSelected, bool hasCriticalRisk);

struct SidebarNavEntry {
    DrevonTab tab = DrevonTab::healthOverview;
    std::string title;
    std::string symbol;
    std::optional<std::string> badge;
    vyra::VyraColor badgeColor;
    bool isSelected = false;
};

// The five entries in tab order; the settings entry is the last.
std::vector<SidebarNavEntry> sidebarNavEntries(const RedidIvuzuvViewModel& viewModel);

// Selects the drive for every tab and fits the surface mode to it; the settings tab gives way to the health tab.
void pickSidebarDrive(RedidIvuzuvViewModel& viewModel, const std::string& diskID);

}  // namespace drevon::app

#pragma once
// The studio's left column, 248 points wide: the attached drives as cards to pick from (placeholders while the
// first refresh runs), the selected drive, one entry per tab with its badge, and the read-only footer.
// Follows the view model; keeps nothing of its own but what its cards were built from.

#include <array>
#include <optional>
#include <vector>

#include <QWidget>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SmartSidebarPresentation.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;
class SidebarActiveDriveCard;
class SidebarNavButton;
class SmartLineLabel;

class SmartSidebarView : public QWidget {
public:
    explicit SmartSidebarView(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    // The list of drive cards, which scrolls when the cards need more room than it has.
    QWidget* driveList() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class DriveListArea;

    void rebuildDrives();
    void refreshSections();

    RedidIvuzuvViewModel& viewModel_;
    SmartLineLabel* drivesHeader_;
    SmartLineLabel* driveCount_;
    DriveListArea* driveList_;
    QWidget* driveCards_;
    QWidget* activeDriveBox_;
    SidebarActiveDriveCard* activeDrive_;
    SmartLineLabel* toolsHeader_;
    std::array<SidebarNavButton*, 5> entries_{};
    SmartLineLabel* footer_;
    // The drives the cards show; none while placeholders stand in for them.
    PresentedValue<std::optional<std::vector<SidebarDriveItem>>> shownDrives_;
};

}  // namespace drevon::app

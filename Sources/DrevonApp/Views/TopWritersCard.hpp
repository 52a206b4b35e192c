#pragma once
// The processes that have written most to disk, with their process identifier and the bytes each has written and
// read, a flame for every heavy writer, and a button that asks for a new list. A kernel thread's row is marked as
// written for others; notes under the list say what that means, which processes deleted what others wrote, and,
// when the system showed only the user's own processes, that it did.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "DrevonApp/Views/PresentedValue.hpp"
#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Engine/DiskIOProcessInspector.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QLabel;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class TelemetryCardTitle;

class TopWritersCard : public SmartGlassCard {
public:
    explicit TopWritersCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void present(const std::vector<ProcessDiskIOItem>& writers,
                 const std::vector<DiskIOProcessInspector::OthersWritesDiscarded>& othersWritesDiscarded,
                 bool ownProcessesOnly, vyra::VyraLanguage language);

private:
    TelemetryCardTitle* title_;
    vyra::VyraButton* refresh_;
    QWidget* rows_;
    QWidget* othersBytesNotes_;
    QLabel* ownProcessesNote_;
    PresentedValue<std::tuple<std::vector<ProcessDiskIOItem>, std::vector<std::string>, bool, vyra::VyraLanguage>>
        presented_;
};

}  // namespace drevon::app

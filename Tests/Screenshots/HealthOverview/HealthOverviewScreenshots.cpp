// The health overview tab on every simulated machine, with each of its drives selected, at the narrowest tab the
// studio window allows (760 points) and at its default width (1020), each as tall as its dashboard; then the
// loading placeholder and the empty state, and a drive whose eject is blocked by more apps than the list shows.
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon::app;

constexpr int minimumTabWidth = 760;
constexpr int defaultTabWidth = 1020;
constexpr int windowContentHeight = 640;

std::unique_ptr<QWidget> tabOnGround(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(vyra::VyraLanguage::current());
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DriveHealthOverviewView(viewModel));
    return ground;
}

// The height at which the whole tab shows without scrolling at `width`.
int fullHeight(RedidIvuzuvViewModel& viewModel, int width) {
    const auto widget = tabOnGround(viewModel);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(width, windowContentHeight);
    widget->show();
    QApplication::processEvents();
    auto* tab = widget->findChild<DriveHealthOverviewView*>();
    auto* content = tab->scrollArea()->widget();
    return std::max(windowContentHeight, content->layout()->totalHeightForWidth(content->width()));
}

void shootTab(const std::string& name, RedidIvuzuvViewModel& viewModel) {
    for (const int width : {minimumTabWidth, defaultTabWidth}) {
        for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
            for (const bool dark : {false, true}) {
                vyra::VyraLanguage::setCurrent(language);
                viewModel.setLanguage(language);
                const QSize size(width, fullHeight(viewModel, width));
                testsupport::writeScreenshot({"healthoverview", name + "-" + std::to_string(width), size, 1, language, dark},
                                             [&] { return tabOnGround(viewModel); });
            }
        }
    }
}

void shootMachines() {
    for (const auto& machine : testsupport::simulatedMachineNames()) {
        const auto studio = testsupport::studioOnSimulatedMachine(machine);
        auto& viewModel = *studio->viewModel;
        const auto reports = viewModel.driveReports();
        for (const auto& report : reports) {
            viewModel.setSelectedDriveID(report.id);
            shootTab(machine + "-" + report.id, viewModel);
        }
    }
}

void shootBlockedEject() {
    const auto studio = testsupport::studioOnSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
    auto& viewModel = *studio->viewModel;
    for (const auto& report : viewModel.driveReports()) {
        if (report.physicalDisk.isInternal || report.physicalDisk.isDiskImage) continue;
        viewModel.setSelectedDriveID(report.id);
        viewModel.inspectEjectBlockers(report);
        studio->runUntil([&] { return !viewModel.isInspectingBlockers(); });
        shootTab("eject-blockers-" + report.id, viewModel);
        return;
    }
}

void shootStates() {
    ManualScheduler scheduler;
    // Never refreshed and not refreshing: the empty state.
    RedidIvuzuvViewModel idle(scheduler);
    for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            for (const int width : {minimumTabWidth, defaultTabWidth}) {
                testsupport::writeScreenshot(
                    {"healthoverview", "empty-" + std::to_string(width), QSize(width, windowContentHeight), 1, language, dark},
                    [&] { return tabOnGround(idle); });
            }
        }
    }
    // A refresh under way with no report yet: the placeholder. Its result is never let in.
    RedidIvuzuvViewModel loading(scheduler);
    loading.refreshAllDrives();
    for (const bool dark : {false, true}) {
        for (const int width : {minimumTabWidth, defaultTabWidth}) {
            testsupport::writeScreenshot({"healthoverview", "loading-" + std::to_string(width),
                                          QSize(width, windowContentHeight), 1, vyra::VyraLanguage::en, dark},
                                         [&] { return tabOnGround(loading); });
        }
    }
    loading.cancelAllWork();
    loading.waitForWork(std::chrono::seconds(10));
}

void shootAll() {
    shootMachines();
    shootBlockedEject();
    shootStates();
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("healthoverview", shootAll); }

// The integrity tab's kernel-log radar, speed and thermal, random-seek and cache-cliff cards on simulated machines,
// each idle, running and finished, at the width a tab has in the studio's smallest window. The tests of the bench
// cards answer with fixed results (a real run would measure this machine's disks), and hold while running until
// they are asked to stop, so a running card can be shot.
#include <QVBoxLayout>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/KernelLogRadarCard.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "Support/BundleProgram.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

// The tab's width in the studio's smallest window.
constexpr int tabWidth = 760;
constexpr int tabPadding = 20;

struct Studio {
    ManualScheduler scheduler;
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;

    void runUntil(const std::function<bool()>& done) {
        while (!done() && scheduler.waitAndRunPosted()) {
        }
    }
};

std::unique_ptr<Studio> studioOn(const std::string& machine) {
    ::setenv(std::string(host::kHostFixtureVariable).c_str(), testsupport::machineFolder(machine).c_str(), 1);
    auto studio = std::make_unique<Studio>();
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, StudioServices::standard());
    studio->viewModel->refreshAllDrives();
    studio->runUntil([&] { return !studio->viewModel->isLoadingDrives(); });
    return studio;
}

using CardFactory = std::function<QWidget*(RedidIvuzuvViewModel&)>;

// The card on the studio's ground, padded as the tab pads it, in the current language.
std::unique_ptr<QWidget> onGround(RedidIvuzuvViewModel& viewModel, const CardFactory& makeCard) {
    viewModel.setLanguage(VyraLanguage::current());
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(tabPadding, tabPadding, tabPadding, tabPadding);
    column->addWidget(makeCard(viewModel));
    column->addStretch(1);
    return ground;
}

// English and Turkish, light and dark, as tall as the card is at the tab's width.
void shoot(const std::string& name, RedidIvuzuvViewModel& viewModel, const CardFactory& makeCard) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            VyraLanguage::setCurrent(language);
            const auto probe = onGround(viewModel, makeCard);
            const int height = probe->layout()->totalHeightForWidth(tabWidth);
            testsupport::writeScreenshot({"integrity-cards", name, QSize(tabWidth, std::max(height, 120)), 1, language, dark},
                                         [&] { return onGround(viewModel, makeCard); });
        }
    }
}

void shootKernelLogRadar() {
    const CardFactory card = [](RedidIvuzuvViewModel& viewModel) { return new KernelLogRadarCard(viewModel); };
    {
        auto studio = studioOn("mac-mini-usb-ssd-failing-hdd");
        shoot("kernel-log-idle", *studio->viewModel, card);
        studio->viewModel->scanStoragePanics(30);
        shoot("kernel-log-panic-search-running", *studio->viewModel, card);
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningPanics; });
        shoot("kernel-log-panics-only-found", *studio->viewModel, card);
        studio->viewModel->setKernelLogHours(24);
        studio->viewModel->scanKernelDiskLogs();
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningKernelLogs; });
        shoot("kernel-log-found", *studio->viewModel, card);
        studio->viewModel->scanKernelDiskLogs();
        shoot("kernel-log-running-over-findings", *studio->viewModel, card);
        studio->runUntil([&] { return !studio->viewModel->storageForensics().isScanningKernelLogs; });
    }
    auto clean = studioOn("mac-pro-hdds-and-nvme-through-smartctl");
    clean->viewModel->scanKernelDiskLogs(1);
    clean->runUntil([&] { return !clean->viewModel->storageForensics().isScanningKernelLogs; });
    shoot("kernel-log-clean", *clean->viewModel, card);
}

void shootAll() { shootKernelLogRadar(); }

}  // namespace

int main() { return testsupport::runScreenshotProgram("integrity-cards", shootAll); }

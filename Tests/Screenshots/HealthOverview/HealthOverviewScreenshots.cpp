// The health overview tab on every simulated machine, with each of its drives selected, at the narrowest tab the
// studio window allows (760 points) and at its default width (1020), each as tall as its dashboard; then the
// loading placeholder and the empty state, a drive whose eject is blocked, and a USB enclosure that hides its
// S.M.A.R.T. data.
#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/DisclosureHeader.hpp"
#include "DrevonApp/Views/DriveHealthOverviewView.hpp"
#include "DrevonApp/Views/DriveLabelEditorCard.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "Support/MachineWithFailedReads.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;

constexpr int minimumTabWidth = 760;
constexpr int defaultTabWidth = 1020;
constexpr int windowContentHeight = 640;

// Whether the label editor is shown open, as after the user opened it.
enum class Editor { closed, open };

std::unique_ptr<QWidget> tabOnGround(RedidIvuzuvViewModel& viewModel, Editor editor = Editor::closed) {
    viewModel.setLanguage(vyra::VyraLanguage::current());
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(0, 0, 0, 0);
    auto* tab = new DriveHealthOverviewView(viewModel);
    column->addWidget(tab);
    if (editor == Editor::open) testsupport::childOf<DriveLabelEditorCard>(*tab)->header()->setChecked(true);
    return ground;
}

// The height at which the whole tab shows without scrolling at `width`.
int fullHeight(RedidIvuzuvViewModel& viewModel, int width, Editor editor) {
    const auto widget = tabOnGround(viewModel, editor);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->resize(width, windowContentHeight);
    widget->show();
    QApplication::processEvents();
    auto* tab = testsupport::childOf<DriveHealthOverviewView>(*widget);
    auto* content = tab->scrollArea()->widget();
    return std::max(windowContentHeight, content->layout()->totalHeightForWidth(content->width()));
}

void shootTab(const std::string& name, RedidIvuzuvViewModel& viewModel, Editor editor = Editor::closed) {
    for (const int width : {minimumTabWidth, defaultTabWidth}) {
        for (const auto language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
            for (const bool dark : {false, true}) {
                vyra::VyraLanguage::setCurrent(language);
                viewModel.setLanguage(language);
                const QSize size(width, fullHeight(viewModel, width, editor));
                testsupport::writeScreenshot({"healthoverview", name + "-" + std::to_string(width), size, 1, language, dark},
                                             [&] { return tabOnGround(viewModel, editor); });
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

// Answers with the drives it was given.
class ShownDrives final : public DriveInspection {
public:
    explicit ShownDrives(std::vector<DriveDiagnosticReport> drives) : drives_(std::move(drives)) {}
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return drives_; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }

private:
    std::vector<DriveDiagnosticReport> drives_;
};

// The tab with `drive` as the only drive the studio found, after `prepare` has had the view model.
void shootDrive(const std::string& name, const DriveDiagnosticReport& drive, Editor editor = Editor::closed,
                const std::function<void(RedidIvuzuvViewModel&)>& prepare = {}) {
    ManualScheduler scheduler;
    auto services = StudioServices::standard();
    services.inspection = std::make_shared<ShownDrives>(std::vector{drive});
    RedidIvuzuvViewModel viewModel(scheduler, services);
    viewModel.refreshAllDrives();
    while (viewModel.isLoadingDrives()) scheduler.waitAndRunPosted();
    if (prepare) prepare(viewModel);
    shootTab(name, viewModel, editor);
}

// The external SSD of the Mac mini as an enclosure that hides its S.M.A.R.T. data would show it: no score, no
// attribute, its warnings in every severity, and a long label of the user's.
void shootHiddenSmartBehindBridge() {
    auto drive = [] {
        const auto machine = testsupport::studioOnSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
        return *std::find_if(machine->viewModel->driveReports().begin(), machine->viewModel->driveReports().end(),
                             [](const DriveDiagnosticReport& report) { return report.id == "disk3"; });
    }();
    drive.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    drive.healthScore.reset();
    drive.healthGrade = DriveHealthGrade::unknown;
    drive.attributes.clear();
    drive.temperatureCelsius = 69;
    drive.wearPercent = 83;
    drive.estimatedRemainingDays = 3650;
    for (const auto severity : {SmartAttributeSeverity::advisory, SmartAttributeSeverity::warning,
                                SmartAttributeSeverity::critical}) {
        FailurePredictionAlert warning;
        warning.id = std::string(rawValue(severity));
        warning.severity = severity;
        warning.titleEN = "USB bridge resets under load";
        warning.titleTR = "USB köprüsü yük altında sıfırlanıyor";
        warning.detailEN = "The enclosure dropped off the bus during sustained writes; the drive may lose power mid-write.";
        warning.detailTR = "Kutu uzun yazmalar sırasında veri yolundan düştü; disk yazma ortasında güç kaybedebilir.";
        warning.actionEN = severity == SmartAttributeSeverity::critical ? "Clone the drive before writing to it again." : "";
        warning.actionTR = severity == SmartAttributeSeverity::critical ? "Yeniden yazmadan önce diski klonlayın." : "";
        warning.suggestPelorin = severity == SmartAttributeSeverity::critical;
        drive.earlyFailureWarnings.push_back(warning);
    }
    shootDrive("usb-bridge-hidden-smart", drive, Editor::open, [](RedidIvuzuvViewModel& viewModel) {
        viewModel.setDraftNote("Time Machine Archive #2 for the office studio", "Left USB-C Port",
                               "Bought 2026, 5-yr RMA");
        viewModel.saveDraftNoteForSelectedDrive();
    });
}

// A virtual disk whose driver keeps no error counters and that has no S.M.A.R.T.: its tiles, kernel rows, baseline
// and fault isolation show what was not read as not read, never as a measured zero or as OK.
void shootDriveWithoutCounters() {
    DriveDiagnosticReport drive;
    drive.id = "disk0";
    drive.physicalDisk.id = "disk0";
    drive.physicalDisk.mediaName = "Virtio Block Device (vda)";
    drive.physicalDisk.sizeBytes = 68'719'476'736;
    drive.physicalDisk.isInternal = true;
    drive.mediumKind = DriveMediumKind::unknown;
    drive.smartSource = SmartTelemetrySource::diskutilBasic;
    drive.smartStatusRaw = "Not Supported";
    drive.healthScore = 96;
    drive.healthGrade = driveHealthGradeFrom(96);
    KernelDriverTelemetry kernel;
    kernel.bsdName = "disk0";
    kernel.readOperations = 184'220;
    kernel.writeOperations = 92'114;
    kernel.totalReadTimeNs = 61'000'000'000;
    kernel.totalWriteTimeNs = 48'000'000'000;
    kernel.errorCountersReported = false;
    drive.kernelTelemetry = kernel;
    // The kernel rows as the inspection builds them for such a driver.
    for (const auto& [code, name] : {std::pair{"KRN-01", "Kernel Hardware Read Errors"},
                                     std::pair{"KRN-02", "Kernel Hardware Write Errors"},
                                     std::pair{"KRN-03", "Kernel I/O Retries"}}) {
        SmartAttributeItem row;
        row.id = code;
        row.code = code;
        row.nameEN = name;
        row.nameTR = name;
        row.formattedValue = kCountersNotReportedEN;
        row.explanationEN = "This disk's driver keeps no error counters; surface scans and the kernel log still show "
                            "errors.";
        row.explanationTR = "Bu diskin sürücüsü hata sayacı tutmuyor; hataları yüzey taraması ve çekirdek günlüğü "
                            "gösterir.";
        drive.attributes.push_back(row);
    }
    shootDrive("no-counters-disk0", drive);
}

// The failing hard disk's attributes with only the warnings kept, then with a search that matches none.
void shootAttributeFilters() {
    const auto studio = testsupport::studioOnSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
    auto& viewModel = *studio->viewModel;
    viewModel.setSelectedDriveID("disk1");
    viewModel.setShowOnlyWarningAttributes(true);
    shootTab("attributes-warnings-only-disk1", viewModel);
    viewModel.setAttributeSearchQuery("no such attribute");
    shootTab("attributes-no-match-disk1", viewModel);
}

// A drive without counters whose kernel log holds failed reads of its medium: its cards tell those reads.
void shootLoggedReadErrors() {
    const testsupport::TempDir folder("drevon-logged-read-errors");
    const auto studio = testsupport::studioOnMachineFolder(testsupport::machineWithFailedReads(folder.path()));
    shootTab("logged-read-errors-disk0", *studio->viewModel);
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
    shootHiddenSmartBehindBridge();
    shootAttributeFilters();
    shootDriveWithoutCounters();
    shootLoggedReadErrors();
    shootStates();
}

}  // namespace

int main() { return testsupport::runScreenshotProgram("healthoverview", shootAll); }

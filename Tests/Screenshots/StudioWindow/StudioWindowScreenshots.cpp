// The studio window's shell: the tray item's pictures, the whole window with its menu bar on every tab at its
// default and its smallest size (also with seven drives, the drive list giving way), its File menu opened, a toast
// of each kind and the drop highlight over it, the sidebar with one to seven drives and while the first refresh
// runs, the menu bar's popover on every simulated machine and without drives, and the question asked before
// quitting during work. The drives are named as on a Linux desktop ("/dev/vda (disk0)"), two of them labelled.
#include <QApplication>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <memory>
#include <vector>

#include "DrevonApp/App/DrevonMainMenu.hpp"
#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/App/QuitQuestionAlert.hpp"
#include "DrevonApp/Controllers/MenuBarStatusIcon.hpp"
#include "DrevonApp/Controllers/MenuBarStatusTooltip.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/MainRedidIvuzuvView.hpp"
#include "DrevonApp/Views/MenuBarSmartPopoverView.hpp"
#include "DrevonApp/Views/SmartSidebarView.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "HostPlatform/Paths.hpp"
#include "Support/TempDir.hpp"
#include "Support/WaitFor.hpp"
#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraAppMenuController.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using vyra::VyraLanguage;

constexpr QSize defaultWindow{1260, 800};
constexpr QSize smallestWindow{1000, 640};
const std::string area = "studio-window";

// Writes a widget of a fixed size in English and Turkish, light and dark.
void writeLooks(const std::string& name, QSize size, const testsupport::WidgetFactory& makeWidget) {
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            testsupport::writeScreenshot({area, name, size, 1, language, dark}, makeWidget);
        }
    }
}

// The sidebar on the window's ground, as it stands in the window.
std::unique_ptr<QWidget> sidebarOnGround(RedidIvuzuvViewModel& viewModel) {
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepEmerald);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new SmartSidebarView(viewModel));
    return ground;
}

RedidIvuzuvViewModel& inShotLanguage(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    return viewModel;
}

// This desktop's device nodes of the drives disk0 … disk6, the virtual disk's first.
const char* const nodes[] = {"vda", "sda", "sdb", "sdc", "sdd", "nvme0n1", "sde"};

// Answers with the drives it was given, named by their nodes as on this desktop ("/dev/vda (disk0)").
class ShownDrives final : public DriveInspection {
public:
    explicit ShownDrives(std::vector<DriveDiagnosticReport> drives) : drives_(std::move(drives)) {}
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return drives_; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }
    std::string shownDevicePath(const std::string& bsdName) const override {
        const auto number = static_cast<std::size_t>(std::stoi(bsdName.substr(4)));
        return "/dev/" + std::string(nodes[number % 7]) + " (" + bsdName + ")";
    }

private:
    std::vector<DriveDiagnosticReport> drives_;
};

struct Studio {
    ManualScheduler scheduler;
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;
};

DriveDiagnosticReport drive(int number, std::optional<std::int64_t> score, std::optional<std::int64_t> temperature,
                            bool internal) {
    static const char* names[] = {"VirtIO Disk (QEMU Virtual Block Device)", "WD Elements 4TB",
                                  "SanDisk Extreme Portable SSD", "Seagate IronWolf 8TB NAS Drive With A Long Name",
                                  "Kingston DataTraveler", "Crucial X9 Pro", "LaCie Rugged"};
    DriveDiagnosticReport report;
    report.id = "disk" + std::to_string(number % 7);
    report.physicalDisk.id = report.id;
    report.physicalDisk.mediaName = names[number % 7];
    report.physicalDisk.isInternal = internal;
    report.physicalDisk.sizeBytes = number == 0 ? 256'060'514'304LL : 500'107'862'016LL * (number + 1);
    report.healthScore = score;
    report.healthGrade = driveHealthGradeFrom(score);
    report.temperatureCelsius = temperature;
    // The second drive's counters were not read: its score is an estimate, shown as one.
    if (number % 7 != 1) report.smartSource = SmartTelemetrySource::smartctlJSON;
    return report;
}

std::vector<DriveDiagnosticReport> fleet(std::size_t count) {
    const std::optional<std::int64_t> scores[] = {98, 83, 64, 31, std::nullopt, 100, 0};
    const std::optional<std::int64_t> temperatures[] = {41, 56, 62, std::nullopt, 35, 48, 70};
    std::vector<DriveDiagnosticReport> drives;
    for (std::size_t index = 0; index < count; ++index) {
        drives.push_back(drive(static_cast<int>(index), scores[index % 7], temperatures[index % 7], index == 0));
    }
    return drives;
}

// With `refreshed` false the first refresh is still under way.
std::unique_ptr<Studio> studioOf(std::vector<DriveDiagnosticReport> drives, bool refreshed = true) {
    auto studio = std::make_unique<Studio>();
    auto services = StudioServices::standard();
    services.inspection = std::make_shared<ShownDrives>(std::move(drives));
    studio->viewModel = std::make_unique<RedidIvuzuvViewModel>(studio->scheduler, services);
    studio->viewModel->refreshAllDrives();
    while (refreshed && studio->viewModel->isLoadingDrives()) studio->scheduler.waitAndRunPosted();
    return studio;
}

// Labels two drives of the fleet (a labelled card is a line taller) and selects the second drive.
void labelAndSelect(RedidIvuzuvViewModel& viewModel) {
    const std::pair<const char*, const char*> labels[] = {{"disk3", "NAS Pool · Bay 2 (Şükrü's İyi Disk)"},
                                                          {"disk1", "Offsite Backup Vault"}};
    for (const auto& [id, label] : labels) {
        if (viewModel.driveReports().size() <= static_cast<std::size_t>(id[4] - '0')) continue;
        viewModel.setSelectedDriveID(id);
        viewModel.setDraftNote(label, "", "");
        viewModel.saveDraftNoteForSelectedDrive();
    }
    viewModel.setSelectedDriveID(viewModel.driveReports().size() > 1 ? "disk1" : "disk0");
    viewModel.dismissToast();
}

// The window's content as a person sees it where the desktop has no global menu bar: with the studio's menu bar
// above the header.
std::unique_ptr<MainRedidIvuzuvView> windowWithMenu(RedidIvuzuvViewModel& viewModel) {
    auto view = std::make_unique<MainRedidIvuzuvView>(viewModel);
    auto* menu = new vyra::VyraAppMenuController(drevonMainMenu(viewModel, [] {}));
    menu->setParent(view.get());
    view->setMenuBar(menu->mainMenu());
    return view;
}

// The window with the File menu opened from its menu bar, the menu drawn where it drops down.
std::unique_ptr<QWidget> windowWithOpenMenu(RedidIvuzuvViewModel& viewModel, QSize size) {
    auto view = windowWithMenu(viewModel);
    view->resize(size);
    view->ensurePolished();
    view->layout()->activate();
    auto* bar = view->findChild<QMenuBar*>();
    auto* file = bar->actions()[1]->menu();
    emit file->aboutToShow();
    file->ensurePolished();
    file->adjustSize();
    auto* dropped = new QLabel(view.get());
    dropped->setPixmap(file->grab());
    dropped->adjustSize();
    dropped->move(bar->actionGeometry(bar->actions()[1]).bottomLeft() + bar->pos());
    return view;
}

void shootWindows() {
    auto machine = testsupport::studioOnSimulatedMachine("mac-mini-usb-ssd-failing-hdd");
    auto& viewModel = *machine->viewModel;
    writeLooks("window-menu-open", smallestWindow, [&] {
        inShotLanguage(viewModel).setActiveTab(DrevonTab::healthOverview);
        return windowWithOpenMenu(viewModel, smallestWindow);
    });
    for (const auto tab : allCases(host::Tag<DrevonTab>{})) {
        const auto name = std::string(rawValue(tab));
        const auto makeWindow = [&] {
            inShotLanguage(viewModel).setActiveTab(tab);
            return windowWithMenu(viewModel);
        };
        writeLooks("window-" + name, defaultWindow, makeWindow);
        writeLooks("window-" + name + "-smallest", smallestWindow, makeWindow);
    }
    viewModel.setActiveTab(DrevonTab::healthOverview);
    writeLooks("window-toast", smallestWindow, [&] {
        inShotLanguage(viewModel).showToast(viewModel.language() == VyraLanguage::tr
                                                ? "Sağlık geçmişi temizlendi."
                                                : "Health history cleared.",
                                            false);
        return windowWithMenu(viewModel);
    });
    writeLooks("window-toast-notice", smallestWindow, [&] {
        inShotLanguage(viewModel).showToast(viewModel.language() == VyraLanguage::tr
                                                ? "Kontrol edilmedi: birim bağlı ve kullanımda."
                                                : "Not checked: the volume is mounted and in use.",
                                            ToastTone::notice);
        return windowWithMenu(viewModel);
    });
    writeLooks("window-toast-error", smallestWindow, [&] {
        inShotLanguage(viewModel).showToast(
            viewModel.language() == VyraLanguage::tr
                ? "UYARI: Son 30 günde depolamayla ilgili 3 çekirdek panic raporu bulundu! <ST2000DM008> diskini "
                  "hemen yedekleyin ve kablosunu denetleyin; en yeni rapor "
                  "/Library/Logs/DiagnosticReports/Kernel-2026-12-13-221004.panic içinde IOAHCIBlockStorage "
                  "adını veriyor, iki rapor daha aynı."
                : "WARNING: Found 3 storage-related kernel panic report(s) in the last 30 days! Back up the drive "
                  "<ST2000DM008> now and check its cable; the latest report names IOAHCIBlockStorage in "
                  "/Library/Logs/DiagnosticReports/Kernel-2026-12-13-221004.panic and two more like it.",
            true);
        return windowWithMenu(viewModel);
    });
    writeLooks("window-handoff-opening", smallestWindow, [&] {
        inShotLanguage(viewModel).showToast(
            viewModel.language() == VyraLanguage::tr ? "Pelorin açılıyor…" : "Opening Pelorin…", ToastTone::pending);
        return windowWithMenu(viewModel);
    });
    // The rescue application installed, and a desktop where only a browser declares its links, or nothing does:
    // the studio's own answer on the real opener.
    const auto pelorin = host::paths::home() / "Applications" / "Pelorin.app" / "Contents" / "MacOS" / "Pelorin";
    testsupport::writeFile(pelorin, "#!/bin/sh\n");
    std::filesystem::permissions(pelorin, std::filesystem::perms::owner_all);
    for (const bool browserDeclared : {true, false}) {
        testsupport::DesktopOpenerStandIn desktop;
        desktop.declareApplication("chromium.desktop", "chromium", "Network;WebBrowser;");
        if (browserDeclared) desktop.setDefault("x-scheme-handler/pelorin", "chromium.desktop");
        writeLooks(browserDeclared ? "window-handoff-to-browser" : "window-handoff-no-application", smallestWindow,
                   [&] {
                       inShotLanguage(viewModel).openInPelorin(viewModel.driveReports().front().id);
                       testsupport::waitFor(
                           [&] {
                               QCoreApplication::processEvents();
                               machine->scheduler.runReady();
                               return viewModel.toastTone() != ToastTone::pending;
                           },
                           std::chrono::seconds(30));
                       return windowWithMenu(viewModel);
                   });
    }
    viewModel.dismissToast();
    writeLooks("window-drop-highlight", smallestWindow, [&] {
        auto view = windowWithMenu(inShotLanguage(viewModel));
        view->resize(smallestWindow);
        auto* files = new QMimeData;
        files->setParent(view.get());
        files->setUrls({QUrl::fromLocalFile("/srv/images/backup.img")});
        QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        return view;
    });
    auto empty = studioOf({});
    writeLooks("window-no-drives", smallestWindow,
               [&] { return windowWithMenu(inShotLanguage(*empty->viewModel)); });
    auto seven = studioOf(fleet(7));
    labelAndSelect(*seven->viewModel);
    writeLooks("window-seven-drives-smallest", smallestWindow,
               [&] { return windowWithMenu(inShotLanguage(*seven->viewModel)); });
}

void shootSidebars() {
    const auto sidebarSize = QSize(248, defaultWindow.height() - 53);
    auto loading = studioOf(fleet(3), false);
    writeLooks("sidebar-loading", sidebarSize,
               [&] { return sidebarOnGround(inShotLanguage(*loading->viewModel)); });
    for (const std::size_t count : {1u, 2u, 4u, 7u}) {
        auto studio = studioOf(fleet(count));
        labelAndSelect(*studio->viewModel);
        const auto makeSidebar = [&] { return sidebarOnGround(inShotLanguage(*studio->viewModel)); };
        writeLooks("sidebar-" + std::to_string(count) + "-drives", sidebarSize, makeSidebar);
        // The smallest window: five drives and more make the list scroll beside its cards.
        if (count == 7) {
            writeLooks("sidebar-7-drives-smallest", QSize(248, smallestWindow.height() - 53), makeSidebar);
        }
        // Turkish marks above capitals are one pixel at the normal scale: look at them closer.
        if (count == 4) {
            testsupport::writeScreenshot({area, "sidebar-4-drives", sidebarSize, 2, VyraLanguage::tr, true}, makeSidebar);
        }
    }
}

void shootPopovers() {
    const QSize popover(344, 350);
    for (const auto& name : testsupport::simulatedMachineNames()) {
        auto machine = testsupport::studioOnSimulatedMachine(name);
        writeLooks("popover-" + name, popover, [&] {
            return std::make_unique<MenuBarSmartPopoverView>(inShotLanguage(*machine->viewModel), [] {});
        });
    }
    auto seven = studioOf(fleet(7));
    writeLooks("popover-seven-drives", popover, [&] {
        return std::make_unique<MenuBarSmartPopoverView>(inShotLanguage(*seven->viewModel), [] {});
    });
    auto empty = studioOf({});
    writeLooks("popover-no-drives", popover, [&] {
        return std::make_unique<MenuBarSmartPopoverView>(inShotLanguage(*empty->viewModel), [] {});
    });
}

// The tray item's picture for each kind of title, at a tray's size and larger, on a dark and a light bar.
std::unique_ptr<QWidget> trayIcons() {
    auto strip = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(strip.get());
    int column = 0;
    for (const char* title : {"", " 42%", " 100%", " !", " 87%", " 64% · 52°"}) {
        const auto icon = menuBarStatusIcon(title);
        int row = 0;
        for (const char* bar : {"#202020", "#e8e8e8"}) {
            for (const int side : {22, 44}) {
                auto* label = new QLabel;
                label->setPixmap(icon.pixmap(side, side));
                label->setAlignment(Qt::AlignCenter);
                label->setFixedSize(56, 52);
                label->setStyleSheet(QString("background: %1;").arg(bar));
                grid->addWidget(label, row++, column);
            }
        }
        auto* caption = new QLabel(QString::fromStdString(menuBarTooltip(title, "")));
        caption->setTextFormat(Qt::PlainText);
        grid->addWidget(caption, row, column++);
    }
    return strip;
}

void shootAll() {
    testsupport::writeEveryLook(area, "tray-icons", trayIcons);
    testsupport::writeEveryLook(area, "quit-question", [] {
        return std::make_unique<QuitQuestionAlert>(quitQuestion(VyraLanguage::current()));
    });
    shootWindows();
    shootSidebars();
    shootPopovers();
}

}  // namespace

int main() { return testsupport::runScreenshotProgram(area, shootAll); }

// The health overview's telemetry cards at the studio's narrowest tab width: every card on each simulated machine
// that carries its data, the whole column of cards per machine, and the states the machines do not show (a
// degrading watchdog, a live trace, a slow USB link, a short endurance outlook, a nearly full container, heavy
// writers, raised NVMe flags and hot sensors), built from records and the view model's own operations.
#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrevonApp/App/ManualScheduler.hpp"
#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/ApfsPartitionHealthCard.hpp"
#include "DrevonApp/Views/BaselineWatchdogCard.hpp"
#include "DrevonApp/Views/DriveTelemetryCardsView.hpp"
#include "DrevonApp/Views/EnduranceForecastCard.hpp"
#include "DrevonApp/Views/FaultIsolationCard.hpp"
#include "DrevonApp/Views/KernelAndUsbBridgeCard.hpp"
#include "DrevonApp/Views/LiveIOOscilloscopeCard.hpp"
#include "DrevonApp/Views/NandArchitectureCard.hpp"
#include "DrevonApp/Views/NvmeDeepTelemetryCard.hpp"
#include "DrevonApp/Views/TopWritersCard.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "UISupport/Screenshot.hpp"
#include "VyraKit/Design/VyraGroundBackground.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using namespace std::chrono_literals;
using vyra::VyraLanguage;

// The height is measured at this width and the picture is taken at it, so both must go on using
// the same constant; text wrapped at another width would need another height.
constexpr int tabWidth = 760;
const std::string area = "telemetry-cards";

// The tab's ground with its 20-point padding around one column.
std::unique_ptr<QWidget> onGround(const std::vector<QWidget*>& widgets) {
    // The caller gets the ground as the only owner. The layout is installed on it at construction,
    // so nothing here is deleted by hand.
    auto ground = std::make_unique<vyra::VyraGroundBackground>(vyra::VyraProductPalette::deepCyan);
    auto* column = new QVBoxLayout(ground.get());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // Adding a widget to the installed layout makes the ground its parent. That is why callers
    // pass plain pointers from new and never delete them.
    for (auto* widget : widgets) column->addWidget(widget);
    // The stretch takes any spare height, so the cards keep their own heights instead of being
    // pulled apart.
    column->addStretch(1);
    return ground;
}

// Every look at the tab's narrowest width, as tall as the content needs in that language.
void writeAtTabWidth(const std::string& name, const std::function<std::unique_ptr<QWidget>()>& make) {
    // Two languages by two appearances give four pictures per name. The builder runs once for the
    // measuring probe and is then handed on to the screenshot, so it must give the same content
    // each time it is called.
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        for (const bool dark : {false, true}) {
            // Set before the builder runs, because the builders read VyraLanguage::current() to
            // choose their texts, and the height depends on how those texts wrap.
            VyraLanguage::setCurrent(language);
            const auto probe = make();
            // Lets show() polish and lay out the probe without a window appearing on the desktop.
            probe->setAttribute(Qt::WA_DontShowOnScreen);
            probe->resize(tabWidth, 100);
            probe->show();
            // Widgets made by the cards are polished only once shown; measure after that has settled.
            int height = 0;
            // Each pass runs pending events, lays out again and resizes to the new height, so the
            // next pass measures a widget already laid out at the full tab width. Only the last
            // pass's height is used.
            for (int pass = 0; pass < 4; ++pass) {
                QApplication::processEvents();
                probe->layout()->activate();
                // A box layout answers -1 to heightForWidth when nothing in it depends on width;
                // the minimum size hint then decides. Otherwise the larger of the two wins, so
                // neither wrapped text nor a fixed minimum is cut off.
                height = std::max(probe->layout()->heightForWidth(tabWidth), probe->minimumSizeHint().height());
                probe->resize(tabWidth, height);
            }
            testsupport::writeScreenshot({area, name, QSize(tabWidth, height), 1, language, dark}, make);
        }
    }
}

// ---- The simulated machines ----

using CardOf = QWidget* (DriveTelemetryCardsView::*)() const;

// Ties the name used in picture file names to the way of reaching that card in a given view, so
// the loops below can treat different cards alike.
struct CardKind {
    std::string name;
    std::function<QWidget*(const DriveTelemetryCardsView&)> card;
};

// The order here is the order in which a drive's cards are pictured. The names are also compared
// as text: shootMachine looks for "kernel-usb-bridge", so renaming that entry means changing it
// there too.
std::vector<CardKind> cardKinds() {
    // The explicit QWidget* return type brings accessors with different card types to the one
    // signature that CardKind stores.
    const auto of = [](auto member) {
        return [member](const DriveTelemetryCardsView& view) -> QWidget* { return (view.*member)(); };
    };
    return {
        {"fault-isolation", of(&DriveTelemetryCardsView::faultIsolationCard)},
        {"baseline-watchdog", of(&DriveTelemetryCardsView::baselineWatchdogCard)},
        {"kernel-usb-bridge", of(&DriveTelemetryCardsView::kernelAndUsbBridgeCard)},
        {"live-io-oscilloscope", of(&DriveTelemetryCardsView::liveIOOscilloscopeCard)},
        {"endurance-forecast", of(&DriveTelemetryCardsView::enduranceForecastCard)},
        {"apfs-container", of(&DriveTelemetryCardsView::apfsPartitionHealthCard)},
        {"top-writers", of(&DriveTelemetryCardsView::topWritersCard)},
        {"nand-architecture", of(&DriveTelemetryCardsView::nandArchitectureCard)},
        {"nvme-log", of(&DriveTelemetryCardsView::nvmeDeepTelemetryCard)},
    };
}

// The column of the drive's cards, with every card but `only` hidden when one is named.
std::unique_ptr<QWidget> column(RedidIvuzuvViewModel& viewModel, const CardKind* only) {
    // The builder runs again for each language, so the view model has to be switched before the
    // view reads its texts.
    viewModel.setLanguage(VyraLanguage::current());
    auto* view = new DriveTelemetryCardsView(viewModel);
    if (only) {
        // Compared by name, not by address, because every call of cardKinds() builds a new list.
        // The named card is made visible even if the view had hidden it, so callers check first
        // that the drive carries it.
        for (const auto& kind : cardKinds()) kind.card(*view)->setVisible(kind.name == only->name);
    }
    return onGround({view});
}

// Counts the cards for the currently selected drive on a throwaway view. The view is never shown,
// so isVisible() would be false for each card; isVisibleTo(&view) tells whether the card would
// appear if the view did.
int shownCards(RedidIvuzuvViewModel& viewModel) {
    DriveTelemetryCardsView view(viewModel);
    int shown = 0;
    for (const auto& kind : cardKinds()) shown += kind.card(view)->isVisibleTo(&view) ? 1 : 0;
    return shown;
}

// Goes over the drives twice: first to picture single cards and find the drive with the most of
// them, then to picture whole columns. The second pass needs the final result of the first, so the
// two cannot be merged.
void shootMachine(const std::string& machine) {
    auto studio = testsupport::studioOnSimulatedMachine(machine);
    auto& viewModel = *studio->viewModel;
    std::string richest;
    // Starts below zero so that the first drive becomes the richest even when it shows no card at
    // all.
    int richestCount = -1;
    std::vector<std::string> pictured;
    // Walks a copy of the reports, so that changing the selection inside the loop cannot disturb
    // the list being walked.
    for (const auto& report : std::vector(viewModel.driveReports())) {
        // The views take only the view model and no drive, so the selection must be made before
        // shownCards() and before the view below is built.
        viewModel.setSelectedDriveID(report.id);
        const int count = shownCards(viewModel);
        fmt::print("{} {}: {} cards\n", machine, report.id, count);
        // Strictly greater, so a tie keeps the earlier drive: with counts of 5, 7 and 7 the second
        // drive is the richest.
        if (count > richestCount) {
            richest = report.id;
            richestCount = count;
        }
        DriveTelemetryCardsView view(viewModel);
        for (const auto& kind : cardKinds()) {
            // One picture of each card per machine, on the first drive that carries it; the bridge card also on
            // every drive behind a USB bridge.
            const bool bridged = kind.name == "kernel-usb-bridge" && report.usbBridge;
            if (!kind.card(view)->isVisibleTo(&view) || (std::ranges::count(pictured, kind.name) > 0 && !bridged)) {
                continue;
            }
            // The bridge card's name may be entered several times; only whether a name is present
            // matters.
            pictured.push_back(kind.name);
            // Card, machine and drive together make the file name, so bridge pictures from several
            // drives of one machine do not overwrite each other.
            writeAtTabWidth(fmt::format("{}-{}-{}", kind.name, machine, report.id),
                            [&] { return column(viewModel, &kind); });
        }
    }
    // The richest drive's column, and the column of every drive in trouble.
    for (const auto& report : std::vector(viewModel.driveReports())) {
        // One test per drive covers both reasons, so a drive that is both the richest and in
        // trouble is still pictured once.
        const bool troubled = report.hasCriticalRisk() || report.healthGrade == DriveHealthGrade::warning ||
                              report.healthGrade == DriveHealthGrade::critical ||
                              report.healthGrade == DriveHealthGrade::failing;
        if (report.id != richest && !troubled) continue;
        // The first pass left its last drive selected, so each column has to select its own again.
        viewModel.setSelectedDriveID(report.id);
        writeAtTabWidth(fmt::format("column-{}-{}", machine, report.id), [&] { return column(viewModel, nullptr); });
    }
}

// ---- States built from records ----

class ShownDrives final : public DriveInspection {
public:
    // Ignores the settings and hands back a copy of the records, so a refresh yields exactly what
    // the test put in.
    std::vector<DriveDiagnosticReport> inspectAllDrives(const SmartMonitorSettings&) const override { return drives; }
    std::optional<std::filesystem::path> locateSmartctl() const override { return std::nullopt; }

    // Public so that RecordStudio::refresh() can replace the records between two inspections.
    std::vector<DriveDiagnosticReport> drives;
};

// A trace that rises and falls, with one error and a few retries along the way.
class WaveSampler final : public LiveIOSampler {
public:
    // Starting again from tick 0 repeats the same curve.
    void reset() override { tick_ = 0; }
    std::optional<LiveDriveIOSample> sampleDelta(std::string_view) override {
        // t is the tick before the increment, while the retry test below reads tick_ after it.
        // Retries therefore first come at t = 8, when tick_ is 9, and at t = 17 the error falls
        // together with retries, since tick_ is then 18. The two waves stay within 40 to 320 and
        // 10 to 110, so neither goes below zero.
        const double t = tick_++;
        return LiveDriveIOSample(host::Uuid::random(), {}, 180 + 140 * std::sin(t / 4), 60 + 50 * std::cos(t / 6),
                                 2400 + 40 * t, 900, t == 17 ? 1 : 0, tick_ % 9 == 0 ? 2 : 0, 0.42 + t / 100);
    }

private:
    int tick_ = 0;
};

// A view model fed from records instead of a machine, on a clock the test moves by hand. The view
// model is declared last so that it is destroyed before the scheduler it was built on.
struct RecordStudio {
    ManualScheduler scheduler;
    // Shared with the inspection service, so the studio can still change the records after the
    // view model has been built.
    std::shared_ptr<ShownDrives> drives = std::make_shared<ShownDrives>();
    std::unique_ptr<RedidIvuzuvViewModel> viewModel;

    RecordStudio() {
        // Only inspection and live sampling are replaced; the other services stay the standard
        // ones. Both have to be in place before the view model is built from this set.
        auto services = StudioServices::standard();
        services.inspection = drives;
        services.liveIOMonitor = std::make_shared<WaveSampler>();
        viewModel = std::make_unique<RedidIvuzuvViewModel>(scheduler, services);
    }

    void refresh(std::vector<DriveDiagnosticReport> reports) {
        // The records must be in place before the refresh asks for them. The loop then runs posted
        // work until loading ends, or gives up once waitAndRunPosted() reports failure.
        drives->drives = std::move(reports);
        viewModel->refreshAllDrives();
        while (viewModel->isLoadingDrives() && scheduler.waitAndRunPosted()) {
        }
    }

    // Counts samples, not elapsed time, and ends on nothing else, so the number asked for must be
    // one that the view model's list can reach. The monitor is left running; the caller stops it.
    void sampleFor(std::size_t seconds) {
        viewModel->startLiveIOMonitor();
        while (viewModel->liveIOSamples().size() < seconds) {
            // The clock stands still until the first sample has arrived; after that each round
            // moves it by one second and waits for the work this posts.
            if (viewModel->liveIOSamples().size() > 0) scheduler.advance(1s);
            scheduler.waitAndRunPosted();
        }
    }
};

// The base record for the kernel states and the drive of both oscilloscope studios. It is returned
// by value, so each caller can change its own copy. The id "disk6" is repeated where the
// oscilloscope cards are presented.
DriveDiagnosticReport hddOnUsb2() {
    DriveDiagnosticReport report;
    report.id = "disk6";
    report.physicalDisk.id = "disk6";
    report.physicalDisk.mediaName = "Archive HDD";
    report.physicalDisk.sizeBytes = 4'000'787'030'016;
    report.mediumKind = DriveMediumKind::hdd;
    report.healthScore = 72;
    report.healthGrade = DriveHealthGrade::warning;
    report.serialNumber = "WX41A8CJ7H2K";
    USBBridgeTelemetry bridge;
    bridge.vendorID = 0x152D;
    bridge.productID = 0x0578;
    bridge.bridgeChipsetGuess = "JMicron JMS578";
    bridge.serialNumber = "0000000000DF";
    bridge.linkSpeed = USBLinkSpeedTier::highSpeedUSB2;
    bridge.portCurrentLimitMA = 500;
    bridge.portOverCurrentCount = 1;
    bridge.portEnumerationFailures = 2;
    report.usbBridge = bridge;
    KernelDriverTelemetry kernel;
    // The read time spread over the reads is about 3.84 ms each (3,120,000,000,000 ns over
    // 812,004). With no writes at all there is no such average for writing.
    kernel.readOperations = 812'004;
    kernel.writeOperations = 0;
    kernel.totalReadTimeNs = 3'120'000'000'000;
    kernel.sessionBytesRead = 48'300'000'000;
    kernel.writeErrors = 3;
    kernel.readRetries = 2;
    report.kernelTelemetry = kernel;
    return report;
}

std::unique_ptr<QWidget> watchdogStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    // A fixed instant, so that a date taken from it does not change from one run to the next.
    const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1'765'700'000));
    const auto delta = [&](std::int64_t health, std::int64_t bad, std::int64_t pending, std::int64_t kernel,
                           double written) {
        DriveBaselineDelta value;
        value.baselineCapturedAt = at;
        value.healthDelta = health;
        value.newBadSectors = bad;
        value.newPendingSectors = pending;
        value.newKernelErrors = kernel;
        value.addedWrittenBytes = written;
        return value;
    };
    std::vector<QWidget*> cards;
    // Neighbouring values stand side by side so that a change of wording or colour between them
    // shows: 9,999,999 against 10,000,000 bytes written, and a health loss of 4 against 5. Then
    // come a single pending sector on its own and a drive on which everything has worsened.
    for (const auto& value : {delta(0, 0, 0, 0, 9'999'999), delta(0, 0, 0, 0, 10'000'000), delta(-4, 0, 0, 0, 0),
                              delta(-5, 0, 0, 0, 0), delta(0, 0, 1, 0, 0), delta(-12, 37, 4, 6, 412'000'000'000)}) {
        auto* card = new BaselineWatchdogCard(viewModel);
        card->present(value, {}, viewModel.language());
        cards.push_back(card);
    }
    // A drive without S.M.A.R.T. or driver error counters: nothing was counted, so no "+0".
    auto* unread = new BaselineWatchdogCard(viewModel);
    unread->present(delta(0, 0, 0, 0, 0), {.sectors = false, .kernelErrors = false}, viewModel.language());
    cards.push_back(unread);
    return onGround(cards);
}

std::unique_ptr<QWidget> kernelStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    // The four records differ in the parts they carry: bridge and driver counters, the bridge
    // alone, hardware capabilities alone, and driver counters alone. Each starts from a fresh base
    // record, so edits to one do not reach the others.
    auto slow = hddOnUsb2();
    auto unknownLink = hddOnUsb2();
    unknownLink.mediumKind = DriveMediumKind::sataSSD;
    unknownLink.usbBridge->linkSpeed = USBLinkSpeedTier::unknown;
    unknownLink.usbBridge->isUASP = true;
    unknownLink.usbBridge->portCurrentLimitMA = 900;
    unknownLink.usbBridge->portOverCurrentCount = 0;
    unknownLink.usbBridge->portEnumerationFailures = 0;
    unknownLink.usbBridge->serialNumber.clear();
    // With the driver counters gone, this card has only the bridge to describe.
    unknownLink.kernelTelemetry.reset();
    auto hardwareOnly = hddOnUsb2();
    hardwareOnly.usbBridge.reset();
    hardwareOnly.kernelTelemetry.reset();
    DriveHardwareCapabilities hardware;
    hardware.physicalBlockSizeBytes = 4096;
    hardware.logicalBlockSizeBytes = 512;
    hardware.partitionScheme = "GUID_partition_scheme";
    hardware.supportsUnmapTrim = true;
    hardware.supportsQueuedFlush = true;
    hardwareOnly.hardwareCapabilities = hardware;
    // A disk whose driver keeps no error counters (a virtual disk of a Linux guest): two tiles say so in words.
    auto uncounted = hddOnUsb2();
    uncounted.usbBridge.reset();
    uncounted.kernelTelemetry->writeErrors = 0;
    uncounted.kernelTelemetry->readRetries = 0;
    uncounted.kernelTelemetry->errorCountersReported = false;
    std::vector<QWidget*> cards;
    for (const auto& report : {slow, unknownLink, hardwareOnly, uncounted}) {
        auto* card = new KernelAndUsbBridgeCard;
        card->present(report, viewModel.language());
        cards.push_back(card);
    }
    return onGround(cards);
}

std::unique_ptr<QWidget> oscilloscopeStates(RecordStudio& sampling, RedidIvuzuvViewModel& paused) {
    // Both view models need the switch, because the live and the idle card take their language
    // from different ones.
    for (auto* viewModel : {sampling.viewModel.get(), &paused}) viewModel->setLanguage(VyraLanguage::current());
    auto* live = new LiveIOOscilloscopeCard(*sampling.viewModel);
    live->present("disk6", true, sampling.viewModel->language());
    // The same trace from a driver that keeps no error counters.
    auto* uncounted = new LiveIOOscilloscopeCard(*sampling.viewModel);
    uncounted->present("disk6", false, sampling.viewModel->language());
    // The paused studio was refreshed but its monitor was never started, so this card has no
    // samples to draw.
    auto* idle = new LiveIOOscilloscopeCard(paused);
    idle->present("disk6", true, paused.language());
    return onGround({live, uncounted, idle});
}

std::unique_ptr<QWidget> enduranceStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'765'700'000));
    std::vector<QWidget*> cards;
    // 7,300 days are twenty years of 365 days, and 7,299 is one day short of that; 364 is one day
    // short of a year, and 0 is a drive with nothing left.
    for (const std::int64_t days : {7300, 7299, 913, 364, 0}) {
        EnduranceForecast forecast;
        forecast.estimatedRatedTBW = 600;
        // Scales the rated amount with the days, so the figures on one card agree: 913 days leave
        // about 75 TB, and 0 days leave none.
        forecast.remainingTBW = 600.0 * static_cast<double>(days) / 7300;
        forecast.assumedDailyWriteGB = 75;
        // Matches the daily figure: 75 GB over 365 days is 27,375 GB, or about 27.4 TB.
        forecast.annualizedTBWritten = 27.4;
        forecast.remainingDays = days;
        forecast.projectedExhaustionDate = now + std::chrono::days(days);
        auto* card = new EnduranceForecastCard(viewModel);
        card->present(forecast, viewModel.language());
        cards.push_back(card);
    }
    return onGround(cards);
}

std::unique_ptr<QWidget> containerStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    std::vector<APFSVolumeHealthItem> volumes;
    for (int index = 1; index <= 8; ++index) {
        // Sizes grow in even steps from 12.4 GB to 99.2 GB, and the first name is long enough to
        // press on the rest of its row.
        volumes.emplace_back(fmt::format("disk3s{}", index),
                             index == 1 ? "Macintosh HD - Data With A Long Name" : fmt::format("Volume {}", index),
                             std::vector<std::string>{}, 12'400'000'000LL * index, index % 2 == 1, false, false);
    }
    std::vector<std::string> snapshots;
    // The day is padded to two digits, so the names run from 2026-12-01-031500 to
    // 2026-12-20-031500 at equal length.
    for (int index = 1; index <= 20; ++index) snapshots.push_back(fmt::format("2026-12-{:02}-031500", index));
    const PartitionContainerHealth nearlyFull("disk0", "disk3", 1'000'000'000'000, 95'000'000'000, 1, volumes, 3,
                                              snapshots, true);
    // With a total of zero there is no whole to take a share of, and the container has no
    // identifier either.
    PartitionContainerHealth noCapacity("disk0", std::nullopt, 0, 0, 0, {}, 0, {}, false);
    PartitionContainerHealth overfull("disk0", "disk4", 1'000'000'000'000, 100'000'000'000, 0, {}, 0, {}, false);
    overfull.capacityFreeBytes = 2'000'000'000'000;  // more free than the whole: read as it came
    std::vector<QWidget*> cards;
    for (const auto& container : {nearlyFull, noCapacity, overfull}) {
        auto* card = new ApfsPartitionHealthCard;
        card->present(container, viewModel.language());
        cards.push_back(card);
    }
    // The front card belongs to nearlyFull, the only container here with snapshots, so its list is
    // opened. The cast holds because only ApfsPartitionHealthCard objects were pushed; reordering
    // the containers means changing this line.
    static_cast<ApfsPartitionHealthCard*>(cards.front())->snapshotDisclosure()->setChecked(true);
    return onGround(cards);
}

std::unique_ptr<QWidget> writerStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    std::vector<ProcessDiskIOItem> writers;
    // The first amount is the largest a 64-bit unsigned number can hold, the widest case for sums
    // and number formatting. 5,000,000,000 and 4,999,999,999 are neighbours on purpose, and one
    // name is too long for a usual row.
    const std::vector<std::pair<std::string, std::uint64_t>> rows{
        {"kernel_task", 18'446'744'073'709'551'615ULL},
        {"backupd", 5'000'000'000},
        {"loop0", 4'999'999'999},
        {"a-process-name-that-goes-on-and-on-and-on-and-on", 812'000'000},
        {"mds_stores", 98'000'000},
        {"Safari", 3'000'000},
        {"cloudd", 2'000'000},
        {"Mail", 1'100'000}};
    std::int32_t pid = 101;
    for (const auto& [name, written] : rows) {
        // The third is a loop device's kernel thread, which has no program of its own.
        const auto path = writers.size() == 2 ? std::string() : "/usr/bin/" + name;
        writers.push_back({.pid = pid, .processName = name, .executablePath = path, .bytesWritten = written,
                           .bytesRead = written / 3});
        pid += 37;
    }
    const std::vector<DiskIOProcessInspector::OthersWritesDiscarded> deleted{{.pid = 812, .processName = "rm",
                                                                             .bytes = 314'600'000}};
    auto* card = new TopWritersCard(viewModel);
    card->present(writers, deleted, true, viewModel.language());  // as an ordinary user sees it
    return onGround({card});
}

std::unique_ptr<QWidget> nandStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    // The figures fit together: 32 dies over 8 channels make 4 per channel, and 1,152 pages per
    // block are three times 384, in line with 3 bits per cell.
    AppleNANDArchitecture full;
    full.controllerClass = "AppleANS3NVMeController";
    full.nandVendor = "hynix";
    full.nandMarketingName = "H23B8T85K7AEQ-BC";
    full.bitsPerCell = 3;
    full.chipID = "0x2100";
    full.mspFirmwareVersion = "2.14.5";
    full.channelCount = 8;
    full.totalDieCount = 32;
    full.pageSizeBytes = 16384;
    full.preferredIOSizeBytes = 65536;
    full.pagesPerBlockSLC = 384;
    full.pagesPerBlockMLC = 1152;
    full.hardwareEncryption = "AES-XTS";
    full.eolBlockBudget = 3600;
    // Fields not set here keep their defaults, which shows the card with little to report.
    AppleNANDArchitecture sparse;
    sparse.nandVendor = "";
    sparse.bitsPerCell = 3;
    sparse.mspFirmwareVersion = "2.14.5";
    sparse.channelCount = 8;
    std::vector<QWidget*> cards;
    for (const auto& nand : {full, sparse}) {
        auto* card = new NandArchitectureCard;
        card->present(nand, viewModel.language());
        cards.push_back(card);
    }
    return onGround(cards);
}

std::unique_ptr<QWidget> nvmeStates(RedidIvuzuvViewModel& viewModel) {
    viewModel.setLanguage(VyraLanguage::current());
    NVMeExtendedTelemetry hot;
    hot.totalBytesRead = 1.5e12;
    hot.controllerBusyMinutes = 90;
    // One bit is raised per record, bit 0 here and bit 4 below, so each picture shows a single
    // warning.
    hot.criticalWarning.rawMask = 0x01;
    hot.sensorTempsCelsius = {54, 55, 67, 68};
    // No sensor temperatures are set, so this card is drawn without them.
    NVMeExtendedTelemetry quiet;
    quiet.totalBytesRead = 81.3e12;
    quiet.controllerBusyMinutes = 4021;
    quiet.criticalWarning.rawMask = 0x10;
    std::vector<QWidget*> cards;
    for (const auto& nvme : {hot, quiet}) {
        auto* card = new NvmeDeepTelemetryCard;
        card->present(nvme, viewModel.language());
        cards.push_back(card);
    }
    return onGround(cards);
}

void shootRecords() {
    RecordStudio records;
    records.refresh({hddOnUsb2()});
    RecordStudio paused;
    paused.refresh({hddOnUsb2()});
    // Sampling is done once, before the first picture, and the clock is not advanced afterwards,
    // so each language and appearance shows the same 45-sample trace.
    records.sampleFor(45);
    auto& viewModel = *records.viewModel;
    writeAtTabWidth("states-baseline-watchdog", [&] { return watchdogStates(viewModel); });
    writeAtTabWidth("states-kernel-usb-bridge", [&] { return kernelStates(viewModel); });
    writeAtTabWidth("states-live-io-oscilloscope", [&] { return oscilloscopeStates(records, *paused.viewModel); });
    writeAtTabWidth("states-endurance-forecast", [&] { return enduranceStates(viewModel); });
    writeAtTabWidth("states-apfs-container", [&] { return containerStates(viewModel); });
    writeAtTabWidth("states-top-writers", [&] { return writerStates(viewModel); });
    writeAtTabWidth("states-nand-architecture", [&] { return nandStates(viewModel); });
    writeAtTabWidth("states-nvme-log", [&] { return nvmeStates(viewModel); });
    // Ends the sampling that sampleFor() left running, before the studio goes out of scope.
    viewModel.stopLiveIOMonitor();
}

void shootAll() {
    for (const auto& machine : testsupport::simulatedMachineNames()) shootMachine(machine);
    shootRecords();
}

}  // namespace

int main() {
    return testsupport::runScreenshotProgram(area, shootAll);
}

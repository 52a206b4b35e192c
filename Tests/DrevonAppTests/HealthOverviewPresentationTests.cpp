/*
 * Checks the rules that turn drive records, blocker lists, notes and warnings into the texts,
 * symbols, colours and choices of the health overview and its action panels. The tests call the
 * presentation functions on plain values, with no widget involved. Drives come from the shared
 * makeDrive fixture; a test then sets the fields it cares about and often changes one and asks
 * again, so a result has to follow the record as it is at that moment. Most limits are tested from
 * both sides, and languages other than Turkish are expected to read English.
 */
#include <gtest/gtest.h>

#include "DrevonApp/Views/DriveActionsPresentation.hpp"
#include "DrevonApp/Views/EarlyFailurePresentation.hpp"
#include "DrevonApp/Views/HealthOverviewPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioColors.hpp"
#include "DrevonAppTests/StudioFixture.hpp"

namespace drevon::app::testing {
namespace {

using vyra::VyraLanguage;

// Reports already on hand win over the loading flag, so a later refresh keeps the dashboard on
// screen instead of flashing the placeholder. Without reports, the flag alone separates "still
// loading" from "nothing found".
TEST(HealthOverviewPresentationTests, TheTabShowsThePlaceholderOnlyWhileTheFirstRefreshRuns) {
    struct Case {
        bool loading;
        bool hasReports;
        HealthOverviewState expected;
    };
    for (const auto& [loading, hasReports, expected] : {
             Case{true, false, HealthOverviewState::loadingSkeleton},
             Case{true, true, HealthOverviewState::dashboard},
             Case{false, true, HealthOverviewState::dashboard},
             Case{false, false, HealthOverviewState::empty},
         }) {
        // On failure the two flags print as digits: "10" is the row that loads without reports.
        EXPECT_EQ(healthOverviewState(loading, hasReports), expected) << loading << hasReports;
    }
}

// A score of 0 and a missing score are different things. Zero gives an empty ring with "0%", while
// a missing score gives no fraction at all, so the caller can tell the two apart.
TEST(HealthOverviewPresentationTests, TheRingFillsToTheScoreAndShowsSatWithoutOne) {
    EXPECT_EQ(healthRingFraction(0), 0.0);
    EXPECT_EQ(healthRingFraction(100), 1.0);
    EXPECT_EQ(healthRingFraction(std::nullopt), std::nullopt);
    EXPECT_EQ(healthRingCentreText(0), "0%");
    EXPECT_EQ(healthRingCentreText(100), "100%");
    EXPECT_EQ(healthRingCentreText(std::nullopt), "SAT");
}

// German and French stand in for the languages without labels of their own, which get the English
// ones.
TEST(HealthOverviewPresentationTests, EnumerationLabelsAreTurkishOnlyInTurkish) {
    EXPECT_EQ(gradeLabel(DriveHealthGrade::unknown, VyraLanguage::tr), "S.M.A.R.T. Desteksiz");
    EXPECT_EQ(gradeLabel(DriveHealthGrade::unknown, VyraLanguage::de), "S.M.A.R.T. Unavailable");
    EXPECT_EQ(gradeLabel(DriveHealthGrade::critical, VyraLanguage::tr), "Kritik Risk");
    EXPECT_EQ(mediumKindLabel(DriveMediumKind::hdd, VyraLanguage::tr), "Mekanik HDD");
    EXPECT_EQ(mediumKindLabel(DriveMediumKind::hdd, VyraLanguage::fr), "Mechanical HDD");
    // The label does not follow the enumerator's name: diskutilBasic reads as the Linux kernel
    // source.
    EXPECT_EQ(dataSourceLabel(SmartTelemetrySource::diskutilBasic, VyraLanguage::tr), "Linux çekirdeği (sysfs)");
    EXPECT_EQ(dataSourceLabel(SmartTelemetrySource::diskutilBasic, VyraLanguage::de), "Linux kernel (sysfs)");
}

// The guidance depends on the telemetry source and not on the bus. At the end only the source
// changes to smartctlJSON while the bus stays USB, and the guidance must go.
TEST(HealthOverviewPresentationTests, AUsbBridgeDriveShowsItsGuidanceAndItsTelemetrySourceChip) {
    auto drive = makeDrive("disk4", "Bridge");
    drive.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    drive.physicalDisk.sizeBytes = 2'000'000'000'000;
    drive.physicalDisk.busProtocol = ferrow::DiskBusProtocol::usb;
    EXPECT_TRUE(showsUsbBridgeGuidance(drive));
    // The device name is passed in ready-made and shares a chip with the size, counted in decimal
    // units: 2,000,000,000,000 bytes read as 2.00 TB.
    const auto english = heroChips(drive, "/dev/sdb (disk4)", VyraLanguage::en);
    ASSERT_EQ(english.size(), 4u);
    EXPECT_EQ(english[1].text, "USB");
    EXPECT_EQ(english[2].text, "/dev/sdb (disk4) · 2.00 TB");
    EXPECT_EQ(english[3].text, "Kernel I/O & USB Telemetry");
    EXPECT_EQ(heroChips(drive, "/dev/sdb (disk4)", VyraLanguage::tr)[3].text, "Çekirdek G/Ç & USB Telemetri");
    drive.smartSource = SmartTelemetrySource::smartctlJSON;
    EXPECT_FALSE(showsUsbBridgeGuidance(drive));
}

// A virtual disk names neither its medium nor its bus: one "Storage" chip, not two side by side.
TEST(HealthOverviewPresentationTests, ABusNobodyNamedHasNoChipOfItsOwn) {
    auto drive = makeDrive("disk0", "VirtIO Disk");
    drive.mediumKind = DriveMediumKind::unknown;
    drive.physicalDisk.busProtocol = ferrow::DiskBusProtocol::unknown;
    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        const auto chips = heroChips(drive, "/dev/vda (disk0)", language);
        std::vector<std::string> symbols;
        for (const auto& chip : chips) symbols.push_back(chip.symbol);
        // Comparing symbols instead of texts lets one expectation serve both languages. Three
        // chips remain where the USB drive above has four.
        EXPECT_EQ(symbols, (std::vector<std::string>{"cpu", "internaldrive", "waveform.path.ecg"}));
    }
}

// An empty firmware string counts as unknown and leaves no bare "FW:" behind. TRIM has three
// states: not set shows nothing, as the first count of 1 requires, while true and false both show
// a text. The order is firmware, serial, TRIM, and the checks below rely on those positions.
TEST(HealthOverviewPresentationTests, IdentityTextsShowOnlyWhatIsKnownAndOnlyTrimOnInTheAccent) {
    auto drive = makeDrive("disk4", "Drive");
    drive.firmwareRevision = "";
    drive.serialNumber = "S4EV";
    EXPECT_EQ(heroIdentityTexts(drive).size(), 1u);
    drive.firmwareRevision = "2B6Q";
    drive.trimSupported = true;
    const auto on = heroIdentityTexts(drive);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0].text, "FW: 2B6Q");
    EXPECT_EQ(on[1].text, "SN: S4EV");
    EXPECT_EQ(on[2].text, "TRIM: ON");
    EXPECT_FALSE(on[1].inAccent);
    EXPECT_TRUE(on[2].inAccent);
    drive.trimSupported = false;
    EXPECT_EQ(heroIdentityTexts(drive)[2].text, "TRIM: OFF");
    EXPECT_FALSE(heroIdentityTexts(drive)[2].inAccent);
}

// The plain external disk passes first, which shows that the fixture itself blocks nothing.
TEST(HealthOverviewPresentationTests, OnlyAnExternalDataDiskOffersEjectActions) {
    const auto external = makeDrive("disk4", "External").physicalDisk;
    EXPECT_TRUE(showsEjectActions(external));
    for (auto flag : {&ferrow::PhysicalDiskInfo::isInternal, &ferrow::PhysicalDiskInfo::isDiskImage,
                      &ferrow::PhysicalDiskInfo::isVirtualAPFSContainer, &ferrow::PhysicalDiskInfo::containsBootVolume}) {
        // A fresh copy for each flag keeps the flags apart, so each one must be enough to hide the
        // actions on its own.
        auto disk = external;
        disk.*flag = true;
        EXPECT_FALSE(showsEjectActions(disk));
    }
}

// The critical warning is weighed before the mounted volume. The same mounted drive offers a check
// at first and rescue as soon as one critical warning is added; testing the mount first would keep
// offering the check on a failing drive. With neither a warning nor a volume there is no second
// action.
TEST(HealthOverviewPresentationTests, ACriticalDriveOffersRescueEvenWithAMountedVolume) {
    auto drive = makeDrive("disk4", "Drive", {"/Volumes/Data"});
    EXPECT_EQ(heroSecondAction(drive), HeroSecondAction::verifyVolume);
    drive.earlyFailureWarnings.push_back(criticalWarning("reallocated"));
    EXPECT_EQ(heroSecondAction(drive), HeroSecondAction::rescueData);
    EXPECT_EQ(heroSecondAction(makeDrive("disk5", "Unmounted")), HeroSecondAction::none);
}

// The second argument is the id of the disk that was inspected, or nothing if none was. Comparing
// it with the drive keeps the blockers of disk5 from showing under disk4.
TEST(HealthOverviewPresentationTests, TheBlockerInspectorBelongsToTheDriveItInspected) {
    const auto drive = makeDrive("disk4", "Drive");
    EXPECT_TRUE(showsEjectBlockers(drive, std::string("disk4")));
    EXPECT_FALSE(showsEjectBlockers(drive, std::string("disk5")));
    EXPECT_FALSE(showsEjectBlockers(drive, std::nullopt));
}

// Nine processes are one more than the limit, so the ninth must drop out and the first eight keep
// their order. The count text covers the files of one process, and zero open files are still
// stated.
TEST(DriveActionsPresentationTests, TheInspectorListsAtMostEightBlockersInTheirOrder) {
    std::vector<VolumeBlockerProcess> processes;
    for (std::int32_t pid = 1; pid <= 9; ++pid) processes.push_back({pid, "app" + std::to_string(pid), {}});
    const auto shown = shownBlockers(processes);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown.front().pid, 1);
    EXPECT_EQ(shown.back().pid, 8);
    EXPECT_EQ(blockerCountText({412, "Finder", {"/a", "/b", "/c"}}, VyraLanguage::en), "PID 412 · 3 open file(s)");
    EXPECT_EQ(blockerCountText({412, "Finder", {}}, VyraLanguage::tr), "PID 412 · 0 açık dosya");
}

// One flag drives both tint and symbol, so the two cannot disagree. The device and drive names are
// inserted as given.
TEST(DriveActionsPresentationTests, TheInspectorIsOrangeWithALockOnlyWhileSomethingBlocks) {
    EXPECT_EQ(blockerInspectorTint(true), StudioColors::orange());
    EXPECT_EQ(blockerInspectorTint(false), SmartVisualStyle::accent());
    EXPECT_EQ(blockerInspectorSymbol(true), "lock.trianglebadge.exclamationmark.fill");
    EXPECT_EQ(blockerInspectorSymbol(false), "checkmark.shield.fill");
    EXPECT_EQ(blockerInspectorTitle("/dev/sdb (disk4)", VyraLanguage::en), "Safe-Eject Lock Inspector · /dev/sdb (disk4)");
    EXPECT_EQ(blockerAllClearText("WD_BLACK", VyraLanguage::tr),
              "WD_BLACK üzerinde açık dosya tutan kullanıcı uygulaması yok — güvenle çıkarabilirsiniz.");
}

// The parts that are not empty are joined with " · " in a fixed order: label, location, note. An
// empty part takes its separator with it, so "Archive", "" and "RMA 2029" give "Archive · RMA
// 2029". A note with three empty parts counts as no note and gets the invitation.
TEST(DriveActionsPresentationTests, TheEditorTitleNamesWhatTheNoteHolds) {
    const std::string invitation =
        "Add Persistent Physical Label, Port Location, or Warranty Note (Linked by Serial)";
    const auto note = [](std::string label, std::string location, std::string notes) {
        DriveUserNote made;
        made.customLabel = std::move(label);
        made.physicalLocation = std::move(location);
        made.notes = std::move(notes);
        return made;
    };
    EXPECT_EQ(labelEditorTitle(std::nullopt, VyraLanguage::en), invitation);
    EXPECT_EQ(labelEditorTitle(note("", "", ""), VyraLanguage::en), invitation);
    EXPECT_EQ(labelEditorTitle(note("", "Left USB-C", ""), VyraLanguage::en), "Drive Label & Notes: Left USB-C");
    EXPECT_EQ(labelEditorTitle(note("Archive", "", "RMA 2029"), VyraLanguage::en),
              "Drive Label & Notes: Archive · RMA 2029");
    EXPECT_EQ(labelEditorTitle(note("Archive", "Shelf", "RMA"), VyraLanguage::tr),
              "Disk Etiketi & Not: Archive · Shelf · RMA");
}

// The language picks the title, the detail and the action from the same set of fields, and the
// action also gets a prefix in that language.
TEST(EarlyFailurePresentationTests, CardsUseTheWarningsTurkishFieldsOnlyInTurkish) {
    FailurePredictionAlert warning;
    warning.titleEN = "Reallocated sectors";
    warning.titleTR = "Yeniden atanan sektörler";
    warning.detailEN = "Growing.";
    warning.detailTR = "Artıyor.";
    warning.actionEN = "Back up now.";
    warning.actionTR = "Hemen yedekleyin.";
    const auto turkish = earlyFailureCardText(warning, VyraLanguage::tr);
    EXPECT_EQ(turkish.title, "Yeniden atanan sektörler");
    EXPECT_EQ(turkish.detail, "Artıyor.");
    EXPECT_EQ(turkish.action, "Önerilen Aksiyon: Hemen yedekleyin.");
    EXPECT_EQ(earlyFailureCardText(warning, VyraLanguage::de).title, "Reallocated sectors");
    // An empty action leaves the prefix standing alone; the Turkish action is still filled in but
    // must not slip into an English card.
    warning.actionEN.clear();
    EXPECT_EQ(earlyFailureCardText(warning, VyraLanguage::en).action, "Recommended Action: ");
    EXPECT_EQ(earlyFailureHeading(1, VyraLanguage::en), "Early Failure Prediction & Hardware Alerts (1)");
    EXPECT_EQ(earlyFailureHeading(3, VyraLanguage::tr), "Erken Arıza Tahmini ve Donanım Uyarıları (3)");
}

}  // namespace
}  // namespace drevon::app::testing

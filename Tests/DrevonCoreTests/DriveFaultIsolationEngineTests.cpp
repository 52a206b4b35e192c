/*
 * Builds drive reports in memory, passes them to DriveFaultIsolationEngine::analyze and checks the
 * scores, findings, headline and next step that come back. cleanDrive is the baseline with
 * evidence for each pillar and full scores, so a test changes one or two inputs and reads the drop
 * as the weight of that change; unreadDrive is the opposite, a drive with nothing to judge.
 * Pillars are read by index: 0 media, 1 bus, 2 thermal, 3 file system. Optional inputs such as a
 * surface scan or a file-system check go to the engine directly, while the local analyze serves
 * the tests that have none.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "DrevonCore/Engine/DriveFaultIsolationEngine.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/RecordedMac.hpp"

namespace {

using namespace drevon;

// The advice to clone names what it is given; these tests look at what the drive says, with the rescue
// application taking links, which the advice names without looking at the machine.
const RescueToolsFound kPelorinTakesLinks{true, std::nullopt};

// A drive every pillar has evidence for: its own counters, its driver's, its temperature and wear, its container.
DriveDiagnosticReport cleanDrive() {
    DriveDiagnosticReport drive;
    drive.id = "disk4";
    drive.physicalDisk.id = "disk4";
    drive.physicalDisk.mediaName = "Test Drive";
    drive.mediumKind = DriveMediumKind::sataSSD;
    drive.smartSource = SmartTelemetrySource::nativeIOKitATA;
    KernelDriverTelemetry kernel;
    kernel.bsdName = "disk4";
    drive.kernelTelemetry = kernel;
    drive.temperatureCelsius = 38;
    drive.wearPercent = 3;
    // The numbers after the empty optional are capacity and free space, so 900 of 1000 leaves 90 %
    // free, far from the 5.5 % that costs an SSD points. The fifth argument is purgeable space and
    // the seventh the snapshot count, both zero so that neither adds a finding.
    drive.partitionHealth = PartitionContainerHealth("disk4", std::nullopt, 1000, 900, 0, {}, 0, {}, false);
    return drive;
}

// A virtual disk without S.M.A.R.T., driver error counters, sensors or container facts.
DriveDiagnosticReport unreadDrive() {
    DriveDiagnosticReport drive;
    drive.id = "disk0";
    drive.physicalDisk.id = "disk0";
    drive.physicalDisk.mediaName = "Virtio Block Device (vda)";
    KernelDriverTelemetry kernel;
    kernel.bsdName = "disk0";
    // The telemetry object is present but counts for nothing: with this flag false, zero errors
    // and zero retries are missing values, and the media and bus pillars must both report no
    // evidence.
    kernel.errorCountersReported = false;
    drive.kernelTelemetry = kernel;
    return drive;
}

// The four empty optionals are, in order, the change since a baseline, the surface scan, the
// consistency check and the file-system check. The kernel log errors, a further argument, stay at
// their default. A test that needs one of these calls the engine itself.
DriveFaultIsolationReport analyze(const DriveDiagnosticReport& drive) {
    return DriveFaultIsolationEngine::analyze(
        kPelorinTakesLinks, drive, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// Leaves the port's current limit and its fault counters at their defaults, which cost the SSD of
// cleanDrive no points, so that a test sees speed and protocol alone until it sets more.
USBBridgeTelemetry usbLink(USBLinkSpeedTier tier, bool uasp) {
    USBBridgeTelemetry usb;
    usb.linkSpeed = tier;
    usb.isUASP = uasp;
    return usb;
}

TEST(DriveFaultIsolationEngine, CleanDriveIsHealthyInAllFourPillars) {
    const auto report = analyze(cleanDrive());
    ASSERT_EQ(report.pillars.size(), 4u);
    const FaultDomainKind order[] = {FaultDomainKind::mediaSurface, FaultDomainKind::cableBusPower,
                                     FaultDomainKind::thermalEndurance, FaultDomainKind::filesystemAPFS};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(report.pillars[i].domain, order[i]);
        EXPECT_EQ(report.pillars[i].score, 100);
        EXPECT_EQ(report.pillars[i].severity, SmartAttributeSeverity::ok);
    }
    EXPECT_EQ(report.pillars[0].summaryEN, "Zero bad sectors, media faults, or hardware I/O errors.");
    EXPECT_EQ(report.pillars[3].summaryTR, "Yapısal dosya sistemi hatası tespit edilmedi.");
    for (const auto& pillar : report.pillars) EXPECT_TRUE(pillar.hadEvidence) << pillar.titleEN;
    // The file-system pillar names APFS only for a drive that holds an APFS container.
    EXPECT_EQ(report.pillars[3].titleEN, "Filesystem & APFS");
    auto withoutContainer = cleanDrive();
    withoutContainer.partitionHealth.reset();
    EXPECT_EQ(analyze(withoutContainer).pillars[3].titleEN, "Filesystem");
    EXPECT_EQ(analyze(withoutContainer).pillars[3].titleTR, "Dosya Sistemi");
    EXPECT_FALSE(report.primaryCauseDomain);
    EXPECT_EQ(report.headlineEN, "All 4 Storage Subsystems Verified Healthy — No Root-Cause Faults Detected");
    EXPECT_FALSE(report.warnAgainstFsckBeforeClone);
    EXPECT_EQ(report.driveID, "disk4");
    EXPECT_EQ(report.driveName, "Test Drive");
}

TEST(DriveFaultIsolationEngine, MediaPillarCountsAPendingSectorOnce) {
    struct Case {
        std::uint64_t media, pending, kernelErrors;
        std::int64_t score;
    };
    // The ATA path reports a pending sector in both figures; it must weigh as one sector. The media figure
    // also counts the kernel's I/O errors, which weigh once, as the kernel's.
    const Case cases[] = {{1, 0, 0, 62}, {0, 1, 0, 62}, {1, 1, 0, 62}, {3, 2, 0, 46}, {7, 0, 0, 15},
                          {200, 200, 0, 15}, {8, 0, 1, 0}, {37, 0, 37, 30}, {38, 0, 37, 0}};
    // The scores fit 30 points plus 8 for a sector, at most 85 in all: three sectors leave 100 −
    // 54 = 46, and seven would cost 86 but stop at 15. Kernel errors are first taken out of the
    // media figure, so 37 of 37 leaves no sector and only the kernel's 70 points, giving 30; 38 of
    // 37 leaves one sector, another 38 points, and the score is held at 0.
    for (const auto& c : cases) {
        auto drive = cleanDrive();
        drive.mediaAndBadSectorCount = c.media;
        drive.pendingSectorCount = c.pending;
        if (c.kernelErrors > 0) {
            drive.kernelTelemetry = KernelDriverTelemetry{};
            drive.kernelTelemetry->readErrors = c.kernelErrors;
        }
        const auto report = analyze(drive);
        EXPECT_EQ(report.pillars[0].score, c.score) << c.media << "/" << c.pending << "/" << c.kernelErrors;
        // Only the 37/37 row gets here, which is why the text can hold a literal 37. Its summary
        // must have no sector finding, because kernel errors explain the whole media figure.
        if (c.kernelErrors > 0 && c.media == c.kernelErrors) {
            EXPECT_EQ(report.pillars[0].summaryEN, "37 kernel hardware I/O error(s)");
            EXPECT_EQ(report.pillars[0].summaryTR, "37 çekirdek donanım G/Ç hatası");
        }
    }
    auto drive = cleanDrive();
    drive.mediaAndBadSectorCount = 1;
    drive.pendingSectorCount = 1;
    const auto report = analyze(drive);
    EXPECT_EQ(report.pillars[0].severity, SmartAttributeSeverity::warning);
    EXPECT_EQ(report.pillars[0].summaryEN, "1 media/bad/pending sector(s) reported by the drive");
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::mediaSurface);
    EXPECT_EQ(report.headlineEN, "Primary Fault Isolated: Physical Disk Media / Bad Sectors (62%)");
    EXPECT_EQ(report.headlineTR, "Kök Neden Ayrıştırıldı: Fiziksel Disk Medyası / Bozuk Sektör Riski (%62)");
    EXPECT_TRUE(report.warnAgainstFsckBeforeClone);
}

TEST(DriveFaultIsolationEngine, SurfaceBaselineAndNVMeWarningsLowerTheMediaPillar) {
    struct Case {
        std::int64_t badBlocks;
        double p99;
        std::uint8_t nvmeWarning;
        bool worsening;
        std::int64_t score;
    };
    // One bad block costs 47 points and four cost 80, which is also the most this finding takes,
    // since nine score the same. The latency limit includes 250 ms itself. Of the four NVMe bits
    // tried, 0x04 and 0x08 take 85 points while 0x01 and 0x02 leave the media pillar alone.
    const Case cases[] = {{1, 0, 0, false, 53}, {4, 0, 0, false, 20}, {9, 0, 0, false, 20},
                          {0, 250.0, 0, false, 80}, {0, 249.9, 0, false, 100}, {0, 0, 0x04, false, 15},
                          {0, 0, 0x08, false, 15}, {0, 0, 0x01, false, 100}, {0, 0, 0x02, false, 100},
                          {0, 0, 0, true, 75}};
    for (const auto& c : cases) {
        auto drive = cleanDrive();
        NVMeExtendedTelemetry nvme;
        nvme.criticalWarning.rawMask = c.nvmeWarning;
        drive.nvmeTelemetry = nvme;
        SurfaceScanRecord surface;
        surface.badBlockCount = c.badBlocks;
        surface.p99LatencyMs = c.p99;
        std::optional<DriveBaselineDelta> delta;
        // The delta stays empty in the other rows, so a drive without a baseline loses nothing.
        // Here two new bad sectors and three new I/O errors cost 25 points, although the current
        // counters in the drive's report are still zero.
        if (c.worsening) {
            delta = DriveBaselineDelta{};
            delta->newBadSectors = 2;
            delta->newKernelErrors = 3;
        }
        const auto report = DriveFaultIsolationEngine::analyze(
            kPelorinTakesLinks, drive, delta, surface, std::nullopt, std::nullopt);
        // The warning mask is cast for the failure message because a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(report.pillars[0].score, c.score) << c.badBlocks << " " << c.p99 << " " << int(c.nvmeWarning);
        if (c.p99 == 250.0) {
            EXPECT_EQ(report.pillars[0].summaryEN, "Severe surface tail latency (P99 250 ms)");
        }
        if (c.worsening) {
            EXPECT_EQ(report.pillars[0].summaryTR, "Referanstan beri aktif bozulma (+2 bozuk / +3 G/Ç hata)");
        }
    }
}

TEST(DriveFaultIsolationEngine, BusPillarWeighsLinkProtocolAndPortPower) {
    auto usb2 = cleanDrive();
    usb2.usbBridge = usbLink(USBLinkSpeedTier::highSpeedUSB2, true);
    auto report = analyze(usb2);
    EXPECT_EQ(report.pillars[1].score, 78);
    EXPECT_EQ(report.pillars[1].severity, SmartAttributeSeverity::advisory);
    EXPECT_EQ(report.pillars[1].summaryEN, "Bottlenecked on USB 2.0 (480 Mbps)");
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::cableBusPower);
    EXPECT_EQ(report.headlineTR, "Disk Medyası Sağlam (%100) — Sorun USB Kablo, Hub veya Port Gücünde (%78)");

    // The BOT finding costs 8 points and is named in the summary, yet 92 is still ok and no
    // primary cause: that needs a score below 90.
    auto bot = cleanDrive();
    bot.usbBridge = usbLink(USBLinkSpeedTier::superSpeed10G, false);
    report = analyze(bot);
    EXPECT_EQ(report.pillars[1].score, 92);
    EXPECT_EQ(report.pillars[1].severity, SmartAttributeSeverity::ok);
    EXPECT_EQ(report.pillars[1].summaryEN, "Legacy BOT protocol (non-UASP)");
    EXPECT_FALSE(report.primaryCauseDomain);

    struct PowerCase {
        DriveMediumKind kind;
        std::int64_t milliamps;
        std::int64_t score;
    };
    // A current limit of 500 mA costs a hard disk 16 points and 501 mA none, so the limit is
    // inclusive. The same 500 mA costs the SSD nothing: the medium kind decides whether the check
    // applies.
    const PowerCase power[] = {{DriveMediumKind::hdd, 500, 84}, {DriveMediumKind::hdd, 501, 100},
                               {DriveMediumKind::sataSSD, 500, 100}};
    for (const auto& c : power) {
        auto drive = cleanDrive();
        drive.mediumKind = c.kind;
        drive.usbBridge = usbLink(USBLinkSpeedTier::superSpeed5G, true);
        drive.usbBridge->portCurrentLimitMA = c.milliamps;
        EXPECT_EQ(analyze(drive).pillars[1].score, c.score) << c.milliamps;
    }

    auto faulty = cleanDrive();
    faulty.crcInterfaceErrorCount = 3;
    faulty.kernelTelemetry = KernelDriverTelemetry{};
    faulty.kernelTelemetry->readRetries = 2;
    faulty.usbBridge = usbLink(USBLinkSpeedTier::superSpeed5G, true);
    faulty.usbBridge->portOverCurrentCount = 1;
    // Reconnects are no fault by themselves: 40 of them appear neither in the expected summary nor
    // in the sum for the score.
    faulty.usbBridge->portConnectCount = 40;
    DataConsistencyResult consistency;
    consistency.hashMismatchCount = 2;
    report = DriveFaultIsolationEngine::analyze(
        kPelorinTakesLinks, faulty, std::nullopt, std::nullopt, consistency, std::nullopt);
    // 88 − 6 (CRC) − 14 (retries) − 24 (port fault) − 55 (bit rot), held at 0.
    EXPECT_EQ(report.pillars[1].score, 0);
    EXPECT_EQ(report.pillars[1].summaryEN,
              "3 UDMA CRC cable error(s) · 2 kernel I/O retries · 1 USB port over-current/bus fault(s) · 2 silent "
              "SHA-256 bit-rot mismatch(es)!");
}

TEST(DriveFaultIsolationEngine, KernelCountersThatOverflowTogetherStillCountAsFaults) {
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    auto drive = cleanDrive();
    drive.kernelTelemetry = KernelDriverTelemetry{};
    // A plain unsigned sum of these two wraps to 0 and would read as a drive without errors. The
    // total has to stop at the maximum instead, which is the number the summary prints. The
    // retries below hold the same values the other way round, so the result must not depend on
    // which counter is the large one.
    drive.kernelTelemetry->readErrors = most;
    drive.kernelTelemetry->writeErrors = 1;
    drive.kernelTelemetry->readRetries = 1;
    drive.kernelTelemetry->writeRetries = most;
    const auto report = analyze(drive);
    EXPECT_EQ(report.pillars[0].score, 30);  // 100 − 28 − 42
    EXPECT_EQ(report.pillars[0].summaryEN, fmt::format("{} kernel hardware I/O error(s)", most));
    EXPECT_EQ(report.pillars[1].score, 70);  // 100 − 8 − 22
    EXPECT_EQ(report.pillars[1].summaryEN, fmt::format("{} kernel I/O retries", most));
}

// Counters the driver does not keep score nothing, but the media pillar no longer claims zero I/O errors.
TEST(DriveFaultIsolationEngine, UnreportedKernelCountersAreNoEvidenceOfHealth) {
    auto drive = cleanDrive();
    drive.kernelTelemetry = KernelDriverTelemetry{.bsdName = "disk4", .errorCountersReported = false};
    const auto report = analyze(drive);
    EXPECT_EQ(report.pillars[0].score, 100);
    EXPECT_EQ(report.pillars[0].summaryEN, "Kernel I/O error counters not reported by this driver");
    EXPECT_EQ(report.pillars[1].score, 100);
    EXPECT_FALSE(report.primaryCauseDomain);

    drive.kernelTelemetry->errorCountersReported = true;
    EXPECT_EQ(analyze(drive).pillars[0].summaryEN, "Zero bad sectors, media faults, or hardware I/O errors.");

    // Kernel counters alone never vouch for the sectors the drive keeps count of.
    drive.smartSource = SmartTelemetrySource::unavailableUSBBridge;
    const auto kernelOnly = analyze(drive).pillars[0];
    EXPECT_TRUE(kernelOnly.hadEvidence);
    EXPECT_EQ(kernelOnly.summaryEN,
              "No bad sectors or I/O errors in what was read; the drive's own sector counts were not read.");
    EXPECT_EQ(kernelOnly.summaryTR,
              "Okunanlarda bozuk sektör veya G/Ç hatası yok; diskin kendi sektör sayaçları okunamadı.");
}

// A pillar nothing was read for claims no health: it says what it lacked, and the headline names it instead of
// calling every subsystem verified. The score of a status-only drive stays the estimate it was given.
TEST(DriveFaultIsolationEngine, PillarsWithoutEvidenceSaySoInsteadOfClaimingHealth) {
    auto report = analyze(unreadDrive());
    const std::vector<std::string> lacking{
        "No evidence: no S.M.A.R.T. sector counts, kernel error counters or surface scan.",
        "No evidence: no CRC or retry counters, USB bridge facts or consistency check.",
        "No evidence: the drive reports neither its temperature nor its wear.",
        "No evidence: no file-system check or container facts."};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(report.pillars[i].hadEvidence) << i;
        EXPECT_EQ(report.pillars[i].summaryEN, lacking[i]);
        EXPECT_TRUE(report.pillars[i].summaryTR.starts_with("Kanıt yok: ")) << report.pillars[i].summaryTR;
    }
    EXPECT_FALSE(report.primaryCauseDomain);
    EXPECT_EQ(report.headlineEN, "No Root-Cause Faults in What Was Read — No Evidence for Media & Surface · Cable, "
                                 "Bus & Power · Thermal & Lifespan · Filesystem");
    EXPECT_TRUE(report.headlineTR.starts_with("Okunan Verilerde Kök Neden Arızası Yok — Kanıt Olmayanlar: Medya & "
                                              "Yüzey · "))
        << report.headlineTR;

    // Kept through JSON with neither a score nor a severity; a verdict stored before the field existed reads as
    // judged.
    const auto written = host::parseJson(host::encodeJson(report.pillars[0]));
    // A null keeps a reader of the JSON from taking the score of an unjudged pillar for a result.
    // Decoding has to accept the nulls, as the round trip of the whole report below must compare
    // equal.
    EXPECT_TRUE(written.at("score").is_null()) << written.dump();
    EXPECT_TRUE(written.at("severity").is_null()) << written.dump();
    const auto decoded = host::decodeJson<DriveFaultIsolationReport>(host::encodeJson(report));
    EXPECT_EQ(decoded, report);
    EXPECT_FALSE(decoded.pillars[0].hadEvidence);
    auto stored = host::parseJson(host::encodeJson(report.pillars[0]));
    // The remaining object still holds a null score and a null severity, so decoding without the
    // key must fall back to true and not throw on either.
    stored.erase("hadEvidence");
    EXPECT_TRUE(host::decodeJson<FaultPillarVerdict>(host::serializeJson(stored)).hadEvidence);
    const auto judged = host::parseJson(host::encodeJson(analyze(cleanDrive()).pillars[0]));
    EXPECT_FALSE(judged.contains("hadEvidence"));
    EXPECT_EQ(judged.at("score"), 100);
    EXPECT_EQ(judged.at("severity"), "ok");

    // What was read is judged; what was not stays named.
    auto partly = unreadDrive();
    // The temperature is evidence for the thermal pillar and the bridge facts for the bus pillar,
    // while wear, sector counts and file system stay unread. One reading is enough to judge a
    // pillar, and the thermal summary then names the missing half.
    partly.temperatureCelsius = 41;
    partly.usbBridge = usbLink(USBLinkSpeedTier::superSpeed10G, true);
    report = analyze(partly);
    EXPECT_TRUE(report.pillars[1].hadEvidence);
    EXPECT_EQ(report.pillars[1].summaryEN, "Clean bus link, adequate power, zero CRC/port faults.");
    EXPECT_TRUE(report.pillars[2].hadEvidence);
    EXPECT_EQ(report.pillars[2].summaryEN, "Normal operating temperature; wear not reported.");
    EXPECT_EQ(report.headlineEN,
              "No Root-Cause Faults in What Was Read — No Evidence for Media & Surface · Filesystem");
    // A scan record at its defaults, with no bad blocks, counts as evidence: what matters is that
    // a scan was passed in, not that it found something.
    SurfaceScanRecord scan;
    report = DriveFaultIsolationEngine::analyze(
        kPelorinTakesLinks, partly, std::nullopt, scan, std::nullopt, std::nullopt);
    EXPECT_TRUE(report.pillars[0].hadEvidence);

    // A cause found among what was read never calls the unread subsystems clean.
    auto hot = unreadDrive();
    hot.temperatureCelsius = 70;
    report = analyze(hot);
    ASSERT_EQ(report.primaryCauseDomain, FaultDomainKind::thermalEndurance);
    EXPECT_EQ(report.headlineEN, "Primary Risk Isolated: Thermal & Lifespan (" +
                                     std::to_string(report.pillars[2].score) +
                                     "%) — No Evidence for Media & Surface · Cable, Bus & Power · Filesystem");
    EXPECT_TRUE(report.headlineTR.starts_with("Ana Risk: ")) << report.headlineTR;
}

TEST(DriveFaultIsolationEngine, ThermalPillarUsesFixedThresholdsWearAndHeadroom) {
    struct Case {
        std::optional<std::int64_t> temperature, wear;
        std::int64_t score;
    };
    // 68 °C costs 40 points, 67 °C 18 and 54 °C none. Wear costs little up to 74 %, with 4 points
    // at 20 % and 12 at 74 %, then jumps to 25 at 75 % and 55 at 90 %. Each row leaves the other
    // reading empty, so one finding alone explains the score.
    const Case cases[] = {{68, {}, 60}, {67, {}, 82}, {54, {}, 100}, {{}, 74, 88},
                          {{}, 20, 96}, {{}, 9, 100}, {{}, 75, 75}, {{}, 90, 45}};
    for (const auto& c : cases) {
        auto drive = cleanDrive();
        drive.temperatureCelsius = c.temperature;
        drive.wearPercent = c.wear;
        const auto report = analyze(drive);
        EXPECT_EQ(report.pillars[2].score, c.score);
        if (c.wear == 9) {
            EXPECT_EQ(report.pillars[2].summaryEN, "Healthy endurance; temperature not reported.");
        }
        if (c.temperature == 54) {
            EXPECT_EQ(report.pillars[2].summaryEN, "Normal operating temperature; wear not reported.");
        }
    }
    auto full = cleanDrive();
    // 55 free of 1000 is 5.5 %, which takes 16 points from an SSD. Changing just the medium to hdd
    // below brings back 100, because the finding is about SSD headroom.
    full.partitionHealth = PartitionContainerHealth("disk4", std::nullopt, 1000, 55, 0, {}, 0, {}, false);
    auto report = analyze(full);
    EXPECT_EQ(report.pillars[2].score, 84);
    EXPECT_EQ(report.pillars[2].summaryEN, "Only 5.5% free SSD headroom (write amplification)");
    EXPECT_EQ(report.pillars[2].summaryTR, "Yalnızca %5.5 boş SSD alanı (yazma amplifikasyonu)");
    full.mediumKind = DriveMediumKind::hdd;
    EXPECT_EQ(analyze(full).pillars[2].score, 100);
}

TEST(DriveFaultIsolationEngine, FilesystemPillarReadsVerifySnapshotsAndWritability) {
    VolumeVerifyReport failed;
    // The report lists no issue, yet the summary below counts one: a failed check has to stand for
    // at least one issue, or the text would say that 0 were found.
    failed.passed = false;
    auto drive = cleanDrive();
    auto report = DriveFaultIsolationEngine::analyze(
        kPelorinTakesLinks, drive, std::nullopt, std::nullopt, std::nullopt, failed);
    EXPECT_EQ(report.pillars[3].score, 55);
    EXPECT_EQ(report.pillars[3].summaryEN, "First-Aid found 1 filesystem issue(s)");
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::filesystemAPFS);

    // A check that could not look at the volume is no evidence against its file system.
    auto notChecked = failed;
    notChecked.notCheckedReason = "the system refused the device";
    report = DriveFaultIsolationEngine::analyze(
        kPelorinTakesLinks, drive, std::nullopt, std::nullopt, std::nullopt, notChecked);
    // notCheckedReason outweighs passed, which is still false in this copy, so the 45 points of a
    // failed check are not taken.
    EXPECT_EQ(report.pillars[3].score, 100);
    EXPECT_NE(report.primaryCauseDomain, FaultDomainKind::filesystemAPFS);

    struct Case {
        std::int64_t snapshots, purgeable;
        std::int64_t score;
        std::size_t findings;
    };
    // Twelve snapshots cost 10 points and eleven none. 25,000,000,000 purgeable bytes are printed
    // as 25.00 GB, so the unit is decimal, and they are mentioned without lowering the score.
    const Case cases[] = {{12, 0, 90, 1}, {11, 0, 100, 0}, {0, 25'000'000'000, 100, 1}};
    for (const auto& c : cases) {
        auto withContainer = cleanDrive();
        withContainer.partitionHealth =
            PartitionContainerHealth("disk4", std::nullopt, 0, 0, c.purgeable, {}, c.snapshots, {}, false);
        report = analyze(withContainer);
        EXPECT_EQ(report.pillars[3].score, c.score) << c.snapshots;
        if (c.purgeable > 0) {
            EXPECT_EQ(report.pillars[3].summaryEN, "25.00 GB purgeable space");
        }
    }
    auto readOnly = cleanDrive();
    readOnly.hardwareCapabilities = DriveHardwareCapabilities{};
    readOnly.hardwareCapabilities->isWritable = false;
    EXPECT_EQ(analyze(readOnly).pillars[3].score, 85);
}

TEST(DriveFaultIsolationEngine, PrimaryCauseIsTheEarliestWeakestPillarBelowNinety) {
    // Bus 78 (USB 2.0 with UAS) ties with thermal 78 (82 at 60 °C, minus 4 for 20 % wear).
    auto tie = cleanDrive();
    tie.usbBridge = usbLink(USBLinkSpeedTier::highSpeedUSB2, true);
    tie.temperatureCelsius = 60;
    tie.wearPercent = 20;
    auto report = analyze(tie);
    // Guards the premise: if a weight changes and the two scores part, the test stops here instead
    // of passing for the wrong reason.
    ASSERT_EQ(report.pillars[1].score, report.pillars[2].score);
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::cableBusPower);

    auto ninety = cleanDrive();
    // A capacity of 0 has no meaningful free share. Were it taken for a full SSD, the thermal
    // pillar would fall to 84 and become the cause, and the check for no primary cause would fail.
    ninety.partitionHealth = PartitionContainerHealth("disk4", std::nullopt, 0, 0, 0, {}, 12, {}, false);
    ASSERT_EQ(analyze(ninety).pillars[3].score, 90);
    EXPECT_FALSE(analyze(ninety).primaryCauseDomain);

    auto eightyNine = cleanDrive();
    eightyNine.wearPercent = 55;
    report = analyze(eightyNine);
    ASSERT_EQ(report.pillars[2].score, 89);
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::thermalEndurance);
    EXPECT_EQ(report.headlineEN, "Media & Bus Clean — Primary Risk Is Thermal Stress or SSD Wear Headroom (89%)");
}

// The next step names what a user of this system does: its backup tool, fsck, never a macOS-only program.
TEST(DriveFaultIsolationEngine, NextStepsNameTheActionsOfThisSystem) {
    auto damaged = cleanDrive();
    damaged.mediaAndBadSectorCount = 7;
    VolumeVerifyReport failed;
    failed.passed = false;
    const struct {
        const char* what;
        DriveFaultIsolationReport report;
        const char* namedEN;
        const char* namedTR;
    } cases[] = {
        {"healthy", analyze(cleanDrive()), "your distribution's backup tool", "Düzenli yedeklemeye devam edin"},
        {"media", analyze(damaged), "DO NOT run an fsck repair yet", "Henüz fsck onarımı ÇALIŞTIRMAYIN"},
        {"file system",
         DriveFaultIsolationEngine::analyze(kPelorinTakesLinks, cleanDrive(), std::nullopt, std::nullopt, std::nullopt,
                                            failed),
         "read-only file-system check (fsck -n)", "salt-okunur bir dosya sistemi denetimi (fsck -n)"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.report.recommendedNextStepEN.find(c.namedEN), std::string::npos) << c.report.recommendedNextStepEN;
        EXPECT_NE(c.report.recommendedNextStepTR.find(c.namedTR), std::string::npos) << c.report.recommendedNextStepTR;
        // The list is checked against both languages of each report, which is why it also holds
        // the Turkish name of Disk Utility. A match in either text fails.
        for (const auto* macOnly : {"Time Machine", "Disk Utility", "Disk İzlencesi", "macOS", "Finder", "brew"}) {
            EXPECT_EQ(c.report.recommendedNextStepEN.find(macOnly), std::string::npos) << c.what << ": " << macOnly;
            EXPECT_EQ(c.report.recommendedNextStepTR.find(macOnly), std::string::npos) << c.what << ": " << macOnly;
        }
    }
}

// The advice to clone names the tools the caller found, with the drive's own steps: the engine looks up no handler.
TEST(DriveFaultIsolationEngine, TheCloneAdviceNamesTheToolsItIsGiven) {
    const testsupport::OnRecordedMac machine;  // where disk4 is a device of its own
    auto damaged = cleanDrive();
    damaged.mediaAndBadSectorCount = 7;
    const RescueToolsFound ddrescue{false, "/usr/bin/ddrescue"};
    const auto nextStep = [&](const RescueToolsFound& tools) {
        return DriveFaultIsolationEngine::analyze(tools, damaged, std::nullopt, std::nullopt, std::nullopt,
                                                  std::nullopt)
            .recommendedNextStepEN;
    };
    EXPECT_EQ(nextStep(kPelorinTakesLinks),
              "DO NOT run an fsck repair yet — clone/recover important data read-only with Pelorin first.");
    // The expected text is built with rescueCloneTool, so it follows changes in that wording. The
    // search below pins the part that must survive them: the scan step with a map file named after
    // the drive.
    EXPECT_EQ(nextStep(ddrescue), "DO NOT run an fsck repair yet — clone/recover important data read-only " +
                                      rescueCloneTool(ddrescue, "disk4").en + " first.");
    EXPECT_NE(nextStep(ddrescue).find(" scan disk4 --mapfile-out disk4.map"), std::string::npos);
}

}  // namespace

namespace {

// The drive's failed requests in the kernel log weigh on its medium as the driver's error counters would, once:
// where the counters counted errors, the log tells of the same ones.
TEST(DriveFaultIsolationEngine, TheDrivesKernelLogErrorsWeighOnItsMedium) {
    const auto withLog = [](const DriveDiagnosticReport& drive, std::int64_t critical, std::int64_t events) {
        // The lambda takes critical before events, but the count stores events first, so the two
        // are swapped on the way in. Three time-outs are therefore withLog(drive, 0, 3), which
        // yields {3, 0}; 24 is the window in hours that the summary repeats.
        const DriveFaultIsolationEngine::DriveKernelLogErrors logged{24, {events, critical}};
        return DriveFaultIsolationEngine::analyze(
            kPelorinTakesLinks, drive, std::nullopt, std::nullopt, std::nullopt, std::nullopt, logged);
    };
    // A drive read for nothing but its kernel log: one uncorrectable read is the media's fault, named.
    auto report = withLog(unreadDrive(), 1, 1);
    EXPECT_TRUE(report.pillars[0].hadEvidence);
    EXPECT_EQ(report.pillars[0].score, 62);
    EXPECT_NE(report.pillars[0].summaryEN.find("1 failed read/write request(s) in the kernel log (last 24h)"),
              std::string::npos)
        << report.pillars[0].summaryEN;
    EXPECT_NE(report.pillars[0].summaryTR.find("Çekirdek günlüğünde 1 başarısız okuma/yazma isteği (son 24 sa)"),
              std::string::npos);
    EXPECT_EQ(report.primaryCauseDomain, FaultDomainKind::mediaSurface);
    EXPECT_TRUE(report.headlineEN.starts_with("Primary Risk Isolated: Media & Surface (62%)")) << report.headlineEN;
    EXPECT_TRUE(report.warnAgainstFsckBeforeClone);
    // The weights match those of the driver's counters: one critical request costs 38 points, two
    // cost 48 and nine reach the cap of 70, the same cap that 37 counted errors reach.
    EXPECT_EQ(withLog(unreadDrive(), 9, 9).pillars[0].score, 30);

    // Time-outs and resets alone are no failed read of the medium; a log with nothing of the drive changes nothing.
    EXPECT_EQ(withLog(unreadDrive(), 0, 3), analyze(unreadDrive()));
    EXPECT_EQ(withLog(cleanDrive(), 0, 0), analyze(cleanDrive()));

    // Counters that counted errors already weigh the same failures: the log adds nothing to them.
    auto counted = cleanDrive();
    counted.kernelTelemetry->readErrors = 2;
    EXPECT_EQ(withLog(counted, 2, 2), analyze(counted));
    // Counters that counted none (reset by a new attach within the window) leave the log to tell.
    EXPECT_EQ(withLog(cleanDrive(), 2, 2).pillars[0].score, 52);

    // The drive's own count from a scan, and none at all from a log that was not read.
    KernelLogScan scan({}, 24, true);
    // The count holds events, then critical ones. disk40 begins with the same characters as disk4,
    // and loop4 is filed under another source, so a prefix match or a sum over the scan would not
    // give {3, 2}.
    scan.counted[KernelEventSource::drive]["disk4"] = {3, 2};
    scan.counted[KernelEventSource::drive]["disk40"] = {7, 7};
    scan.counted[KernelEventSource::notADrive]["loop4"] = {5, 5};
    const auto own = DriveFaultIsolationEngine::kernelLogErrorsOf(scan, "disk4");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->count, (KernelErrorCount{3, 2}));
    // A drive missing from a log that was read yields a count of zero, not an empty optional; the
    // empty one is kept for a log that was not read. A caller can so tell no errors from no
    // knowledge.
    EXPECT_EQ(DriveFaultIsolationEngine::kernelLogErrorsOf(scan, "disk1")->count, KernelErrorCount{});
    EXPECT_FALSE(DriveFaultIsolationEngine::kernelLogErrorsOf(KernelLogScan({}, 24, false), "disk4"));
}

}  // namespace

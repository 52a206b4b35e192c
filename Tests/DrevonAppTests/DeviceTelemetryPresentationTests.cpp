// The rules of the kernel and USB bridge card, the live I/O oscilloscope, the top writers, the Apple NAND and the
// NVMe log cards, without widgets.
#include <gtest/gtest.h>

#include <limits>

#include "DrevonApp/Views/KernelAndUsbBridgePresentation.hpp"
#include "DrevonApp/Views/LiveIOOscilloscopePresentation.hpp"
#include "DrevonApp/Views/NandArchitecturePresentation.hpp"
#include "DrevonApp/Views/NvmeDeepTelemetryPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/TopWritersPresentation.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {
namespace {

using vyra::VyraLanguage;

// Each cell pairs the read figure with the write figure, and one nonzero side is enough to tint
// it. The latency is total time over operations: 10,000,000 ns / 4 = 2.5 ms for writes, while
// reads have no operation to divide by and show 0.00.
TEST(KernelAndUsbBridgePresentationTests, CellsTintErrorsRedRetriesOrangeAndReadLatencyOfNoOperationAsZero) {
    KernelDriverTelemetry kernel;
    kernel.writeErrors = 3;
    kernel.readRetries = 2;
    kernel.writeOperations = 4;
    kernel.totalWriteTimeNs = 10'000'000;
    // The largest unsigned count would be about 18,446,744 TB. The expected 9223372.04 TB is the
    // largest signed 64-bit value, so the byte formatter must be given a capped number and not one
    // that wrapped to a negative.
    kernel.sessionBytesRead = std::numeric_limits<std::uint64_t>::max();
    const auto cells = kernelCounterCells(kernel, VyraLanguage::en);
    // An ASSERT and not an EXPECT, because the lines below index into the list and would read past
    // its end if cells were missing.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0], (TelemetryCell{"Kernel Errors (R/W)", "0 / 3", StudioColors::alertRed()}));
    EXPECT_EQ(cells[1], (TelemetryCell{"I/O Retries (R/W)", "2 / 0", StudioColors::orange()}));
    EXPECT_EQ(cells[2], (TelemetryCell{"Avg Latency (R/W)", "0.00 / 2.50 ms", vyra::VyraColor::white(1)}));
    EXPECT_EQ(cells[3].value, "9223372.04 TB / 0 B");

    // With all counters at zero both tints fall back to the accent colour, so red and orange
    // appear only when something was counted.
    const auto quiet = kernelCounterCells(KernelDriverTelemetry{}, VyraLanguage::tr);
    EXPECT_EQ(quiet[0], (TelemetryCell{"Çekirdek Hata (O/Y)", "0 / 0", SmartVisualStyle::accent()}));
    EXPECT_EQ(quiet[1].tint, SmartVisualStyle::accent());
}

// A count that was never kept must not look like a clean zero. The flag replaces the text of the
// error and retry cells and greys them, while the latency cell comes from other fields and still
// shows 10,000,000 ns / 4 = 2.50 ms.
TEST(KernelAndUsbBridgePresentationTests, CountersTheDriverDoesNotKeepAreSaidSoNotShownAsZero) {
    KernelDriverTelemetry kernel;
    kernel.readOperations = 4;
    kernel.totalReadTimeNs = 10'000'000;
    kernel.errorCountersReported = false;
    for (const auto& [language, text] : {std::pair{VyraLanguage::en, "not reported by this driver"},
                                         std::pair{VyraLanguage::tr, "bu sürücü tarafından bildirilmiyor"}}) {
        const auto cells = kernelCounterCells(kernel, language);
        for (const auto& cell : {cells[0], cells[1]}) {
            EXPECT_EQ(cell.value, text);
            EXPECT_EQ(cell.tint, vyra::VyraGlassTokens::textSecondary());
        }
        EXPECT_EQ(cells[2].value, "2.50 / 0.00 ms");  // the latency is measured all the same
    }
}

// An unknown speed takes the accent colour like the fast links: orange is a statement that the
// link is slow, and that needs a known tier.
TEST(KernelAndUsbBridgePresentationTests, OnlyLinksOfUsbTwoOrSlowerAreOrange) {
    EXPECT_EQ(usbLinkTierColor(USBLinkSpeedTier::highSpeedUSB2), StudioColors::orange());
    EXPECT_EQ(usbLinkTierColor(USBLinkSpeedTier::lowSpeed), StudioColors::orange());
    EXPECT_EQ(usbLinkTierColor(USBLinkSpeedTier::superSpeed5G), SmartVisualStyle::accent());
    EXPECT_EQ(usbLinkTierColor(USBLinkSpeedTier::unknown), SmartVisualStyle::accent());
}

TEST(KernelAndUsbBridgePresentationTests, AMechanicalDriveOnAFiveHundredMilliampPortGetsTheWarningBolt) {
    USBBridgeTelemetry bridge;
    bridge.vendorID = 0x152D;
    bridge.productID = 0x0578;
    bridge.bridgeChipsetGuess = "JMicron";
    // The lambda changes the shared bridge, so the limit of the last call stays set for the checks
    // further down. The power chip is the last one only as long as there is no serial number,
    // whose chip would follow it.
    const auto powerChip = [&](std::int64_t milliamperes, DriveMediumKind kind) {
        bridge.portCurrentLimitMA = milliamperes;
        return usbBridgeChips(bridge, kind).back();
    };
    // The limit itself still warns: 500 mA with a mechanical drive gets the triangle, 501 mA does
    // not, and neither does an SSD at 500 mA.
    EXPECT_EQ(powerChip(500, DriveMediumKind::hdd),
              (TelemetryChip{"bolt.trianglebadge.exclamationmark.fill", "500 mA"}));
    EXPECT_EQ(powerChip(501, DriveMediumKind::hdd).symbol, "bolt.fill");
    EXPECT_EQ(powerChip(500, DriveMediumKind::sataSSD).symbol, "bolt.fill");

    // The over-current count and the EOF2 violations are added into one figure, 1 + 2 = 3 err, and
    // the 40 connections are left out. The 500 mA in the expected chip is what the last call of
    // the lambda left behind.
    bridge.portOverCurrentCount = 1;
    bridge.portEOF2Violations = 2;
    bridge.portConnectCount = 40;  // connections are not faults
    bridge.serialNumber = "ABC";
    EXPECT_EQ(usbBridgeChips(bridge, DriveMediumKind::hdd),
              (std::vector<TelemetryChip>{{"cpu.fill", "JMicron"},
                                          {"number", "0x152D:0x0578"},
                                          {"tortoise.fill", "BOT (Legacy Bulk-Only)"},
                                          {"bolt.trianglebadge.exclamationmark.fill", "500 mA · 3 err"},
                                          {"barcode", "SN ABC"}}));
    // Without a current limit the whole power chip goes, though the port's counters still hold
    // their faults, and an empty serial number drops its chip. That leaves chipset, identifier and
    // transport, which now reads UASP in place of BOT.
    bridge.portCurrentLimitMA.reset();
    bridge.serialNumber.clear();
    bridge.isUASP = true;
    const auto chips = usbBridgeChips(bridge, DriveMediumKind::hdd);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[2], (TelemetryChip{"bolt.horizontal.fill", "UASP (Fast SCSI Queue)"}));
}

// Turns read and write rates into points of one disk, in the order given, which the traces take as
// oldest first. Fields that are not set here keep their defaults, and tests that need operations,
// latency or errors fill them in afterwards.
std::vector<LiveIOPoint> samples(std::vector<std::pair<double, double>> rates) {
    std::vector<LiveIOPoint> points;
    for (const auto& [read, write] : rates) {
        LiveDriveIOSample sample;
        sample.readMBps = read;
        sample.writeMBps = write;
        points.push_back({"disk4", sample});
    }
    return points;
}

// The top is 1.15 times the highest rate, read or write, with the peak taken as at least 10: an
// idle drive gets 11.5, a peak of 20 gives 23, and a write peak of 30 gives 34.5. The floor keeps
// an idle window from dividing by zero and small rates from filling the whole height.
TEST(LiveIOOscilloscopePresentationTests, TheScaleLeavesRoomAboveThePeakAndNeverEndsBelowElevenAndAHalf) {
    EXPECT_DOUBLE_EQ(oscilloscopeScaleTop(samples({{0, 0}, {0, 0}})), 11.5);
    EXPECT_DOUBLE_EQ(oscilloscopeScaleTop(samples({{20, 3}, {1, 2}})), 23);
    EXPECT_DOUBLE_EQ(oscilloscopeScaleTop(samples({{1, 30}})), 34.5);

    const QRectF area(6, 6, 200, 82);
    // One sample has no time span to spread over the width, so no line is drawn until there are
    // two.
    EXPECT_TRUE(oscilloscopeTraces(samples({{20, 3}}), area).read.empty());
    // Three samples lie 200 / 2 = 100 apart, at x 6, 106 and 206. The bottom edge is 6 + 82 = 88,
    // and the peak of 20 on a scale up to 23 rises 82 / 1.15, about 71.3, to y 16.7. Both traces
    // share that scale, so read and write heights can be compared.
    const auto traces = oscilloscopeTraces(samples({{0, 0}, {20, 3}, {10, 0}}), area);
    ASSERT_EQ(traces.read.size(), 3u);
    EXPECT_EQ(traces.read.front(), QPointF(6, 88));  // the oldest sample on the left, 0 MB/s on the bottom
    EXPECT_DOUBLE_EQ(traces.read[1].x(), 106);
    EXPECT_NEAR(traces.read[1].y(), 88 - 82 / 1.15, 1e-9);  // the peak at 1/1.15 of the height
    EXPECT_DOUBLE_EQ(traces.read.back().x(), 206);
    EXPECT_EQ(traces.write.back(), QPointF(206, 88));
}

// The readout describes the present, so it is absent when sampling is off, even if old samples are
// still there, and when there is no sample yet.
TEST(LiveIOOscilloscopePresentationTests, TheReadoutNeedsSamplingAndASampleAndTheCountsTurnRedOnlyOnErrors) {
    auto points = samples({{12.34, 5.55}});
    // The two rates are added before rounding: 1000.4 + 200.2 = 1200.6 shows as 1201, while
    // rounding each one first would give 1200.
    points[0].sample.readIOPS = 1000.4;
    points[0].sample.writeIOPS = 200.2;
    points[0].sample.avgDeltaLatencyMs = 0.456;
    EXPECT_EQ(liveIOReadout(points, true), "R 12.3 MB/s · W 5.5 MB/s · 1201 IOPS · 0.46 ms");
    EXPECT_EQ(liveIOReadout(points, false), std::nullopt);
    EXPECT_EQ(liveIOReadout({}, true), std::nullopt);

    // An empty window of a driver that does keep counters is a true zero, so it shows 0 and not
    // the dash used further down.
    const auto empty = liveIOWindowCounts({}, true, VyraLanguage::en);
    EXPECT_EQ(empty.text, "Window Errors: 0 · Retries: 0");
    EXPECT_FALSE(empty.hasErrors);
    points = samples({{0, 0}, {0, 0}});
    // The retries sit in the first sample and the error in the second, so the expected 1 and 4
    // come out only if the whole window is summed. Retries alone leave the red flag off, as the
    // check right after this line shows.
    points[0].sample.deltaRetries = 4;
    EXPECT_FALSE(liveIOWindowCounts(points, true, VyraLanguage::en).hasErrors);
    points[1].sample.deltaErrors = 1;
    const auto counts = liveIOWindowCounts(points, true, VyraLanguage::tr);
    EXPECT_EQ(counts.text, "Pencere Hata: 1 · Tekrar: 4");
    EXPECT_TRUE(counts.hasErrors);
    // A driver without counters measured no zero.
    EXPECT_EQ(liveIOWindowCounts(samples({{0, 0}}), false, VyraLanguage::en).text, "Window Errors: — · Retries: —");
    EXPECT_EQ(liveIOWindowCounts(samples({{0, 0}}), false, VyraLanguage::tr).text, "Pencere Hata: — · Tekrar: —");
}

// The flag passed in says whether monitoring is running, and the label is the opposite action: not
// running offers Start with the play symbol, running offers the stop text with the pause symbol.
TEST(LiveIOOscilloscopePresentationTests, TheButtonNamesWhatItWillDo) {
    EXPECT_EQ(liveIOMonitorButton(false, VyraLanguage::en).text, "Start Live Monitor");
    EXPECT_EQ(liveIOMonitorButton(false, VyraLanguage::en).symbol, "play.circle.fill");
    EXPECT_EQ(liveIOMonitorButton(true, VyraLanguage::tr).text, "İzlemeyi Durdur");
    EXPECT_EQ(liveIOMonitorButton(true, VyraLanguage::tr).symbol, "pause.circle.fill");
    EXPECT_EQ(oscilloscopeTitle("/dev/sdb (disk4)", VyraLanguage::en),
              "Live Disk I/O & Latency Oscilloscope · /dev/sdb (disk4)");
}

// Eight writers go in and six rows come out, in the order given. The threshold is inclusive and
// decimal: 5,000,000,000 bytes gets the flame and one byte less does not, although both round to
// the same 5.00 GB. The decision must therefore use the byte count and not the text.
TEST(TopWritersPresentationTests, TheFlameMarksFiveDecimalGigabytesAndSixRowsAtMost) {
    std::vector<ProcessDiskIOItem> writers;
    for (const std::uint64_t written :
         {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{5'000'000'000}, std::uint64_t{4'999'999'999},
          std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{1}, std::uint64_t{1}}) {
        // The size is read before the new item is added, so the identifiers run from 100 upwards
        // and the third row is PID 102.
        writers.push_back({.pid = static_cast<std::int32_t>(writers.size() + 100),
                           .processName = "p",
                           .executablePath = "",
                           .bytesWritten = written,
                           .bytesRead = 0});
    }
    const auto rows = topWriterRows(writers, VyraLanguage::en);
    ASSERT_EQ(rows.size(), 6u);
    // As with the kernel counters, a count beyond the signed 64-bit range is shown as the largest
    // signed value, 9223372.04 TB.
    EXPECT_EQ(rows[0].writtenText, "Write: 9223372.04 TB");
    EXPECT_EQ(rows[1].symbol, "flame.fill");
    EXPECT_EQ(rows[1].symbolColor, StudioColors::orange());
    EXPECT_EQ(rows[1].writtenColor, StudioColors::orange());
    EXPECT_EQ(rows[2].symbol, "app.fill");
    EXPECT_EQ(rows[2].symbolColor, SmartVisualStyle::accent());
    EXPECT_EQ(rows[2].writtenColor, vyra::VyraColor::white(1));
    EXPECT_EQ(rows[1].writtenText, rows[2].writtenText);  // both read 5.00 GB: only the colour differs
    EXPECT_EQ(rows[2].pidText, "PID 102");
    EXPECT_EQ(topWriterRows(writers, VyraLanguage::tr)[0].readText, "· Okuma: 0 B");
}

// A kernel thread's row (no program of its own) holds bytes it wrote for others, and a deletion of what others
// wrote leaves those bytes counted for the writers: the card says both, in the user's language.
TEST(TopWritersPresentationTests, FiguresThatHoldAnotherProcesssBytesAreSaidToDoSo) {
    // The only thing that sets the second writer apart is its empty executable path; that, and not
    // the process name, brings the tag.
    const std::vector<ProcessDiskIOItem> writers{
        {.pid = 7, .processName = "cp", .executablePath = "/usr/bin/cp", .bytesWritten = 349'000'000},
        {.pid = 61, .processName = "loop0", .executablePath = "", .bytesWritten = 341'000'000}};
    // Sizes are decimal, so 314,600,000 bytes must read 314.6 MB in the note.
    const std::vector<DiskIOProcessInspector::OthersWritesDiscarded> deleted{{.pid = 812, .processName = "rm",
                                                                             .bytes = 314'600'000}};
    struct Case {
        VyraLanguage language;
        const char* tag;
        const char* forOthersNote;
        const char* deletedNote;
    };
    for (const auto& [language, tag, forOthersNote, deletedNote] : {
             Case{VyraLanguage::en, "for others", "For others: a kernel thread writes for processes",
                  "PID 812 (rm) deleted 314.6 MB that other processes wrote before it reached the disk: it is still "
                  "counted for the processes that wrote it"},
             Case{VyraLanguage::tr, "başkaları için", "Başkaları için: bir çekirdek iş parçacığı",
                  "PID 812 (rm), başka süreçlerin yazdığı 314.6 MB veriyi diske ulaşmadan sildi"},
         }) {
        const auto rows = topWriterRows(writers, language);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].forOthersTag, std::nullopt);
        EXPECT_EQ(rows[1].forOthersTag, tag);
        // The notes are built from the finished rows, whose tag tells whether the first note is
        // needed. The kernel thread note comes first and the deletion note second, and only their
        // openings are compared.
        const auto notes = othersBytesNotes(rows, deleted, language);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_TRUE(notes[0].starts_with(forOthersNote)) << notes[0];
        EXPECT_TRUE(notes[1].starts_with(deletedNote)) << notes[1];
        // Without a kernel thread among the rows shown, and without deletions, nothing needs saying.
        EXPECT_TRUE(othersBytesNotes({rows[0]}, {}, language).empty());
    }
}

// Two cells are there even for a drive that reports little else, the first reading Apple NAND when
// no marketing name is known. The others appear only when their figures do.
TEST(NandArchitecturePresentationTests, CellsFollowRulesAPAndM) {
    AppleNANDArchitecture nand;
    nand.bitsPerCell = 3;
    const auto sparse = nandCells(nand, VyraLanguage::en);
    ASSERT_EQ(sparse.size(), 2u);
    EXPECT_EQ(sparse[0].value, "Apple NAND");
    EXPECT_EQ(sparse[0].tint, SmartVisualStyle::accent());

    struct Case {
        std::int64_t channels, dies, page, preferred;
        std::string chip, msp;
        VyraLanguage language;
        std::vector<std::string> values;
    };
    // Zero or an empty text means not reported, and the part is left out: no dies gives just "8
    // Channels", and a page size of 0 drops the page cell altogether, so the last case has two
    // values and not three. A 512-byte page is reported, so it keeps its cell, though it reads 0
    // KiB in whole units.
    for (const auto& [channels, dies, page, preferred, chip, msp, language, values] : {
             Case{8, 0, 512, 0, "", "2.1", VyraLanguage::en, {"8 Channels", "0 KiB", "MSP 2.1"}},
             Case{8,
                  32,
                  16384,
                  65536,
                  "0x21",
                  "",
                  VyraLanguage::tr,
                  {"8 Kanal × 32 Die", "16 KiB · 64 KiB I/O", "Chip 0x21"}},
             Case{1, 32, 0, 0, "0x21", "2.1", VyraLanguage::en, {"1 Channels × 32 Dies", "Chip 0x21 · MSP 2.1"}},
         }) {
        // One object serves all the cases, so every field the case table covers is set on each
        // pass; a skipped one would carry over from the case before.
        nand.channelCount = channels;
        nand.totalDieCount = dies;
        nand.pageSizeBytes = page;
        nand.preferredIOSizeBytes = preferred;
        nand.chipID = chip;
        nand.mspFirmwareVersion = msp;
        std::vector<std::string> shown;
        for (const auto& cell : nandCells(nand, language)) shown.push_back(cell.value);
        // Removes the two cells that are there in any case, so that the table lists only what its
        // figures add.
        shown.erase(shown.begin(), shown.begin() + 2);
        EXPECT_EQ(shown, values);
    }
}

TEST(NandArchitecturePresentationTests, TheBlockRatioNeedsBothCountsAndTheFooterADieCode) {
    AppleNANDArchitecture nand;
    // With one of the two counts at zero there is no ratio to show, so the list stays at its two
    // basic cells.
    nand.pagesPerBlockSLC = 0;
    nand.pagesPerBlockMLC = 1152;
    EXPECT_EQ(nandCells(nand, VyraLanguage::en).size(), 2u);
    nand.pagesPerBlockSLC = 384;
    EXPECT_EQ(nandCells(nand, VyraLanguage::en).back(),
              (TelemetryCell{"SLC / TLC Block Ratio", "384 / 1152 pg", vyra::VyraGlassTokens::textSecondary()}));

    // The block budget alone brings no footer: the die code opens it and the budget is only an
    // addition, left out again when it is 0.
    nand.eolBlockBudget = 5120;
    EXPECT_EQ(nandFooter(nand, VyraLanguage::en), std::nullopt);
    nand.nandMarketingName = "BiCS5";
    EXPECT_EQ(nandFooter(nand, VyraLanguage::tr), "NAND Yonga Kodu: BiCS5 · EOL Blok Bütçesi: 5120");
    nand.eolBlockBudget = 0;
    EXPECT_EQ(nandFooter(nand, VyraLanguage::en), "NAND Die ID: BiCS5");

    // The die code and block counts set above bring no header chip; only the encryption and the
    // controller class do, in that order.
    EXPECT_TRUE(nandHeaderChips(nand).empty());
    nand.hardwareEncryption = "AES-XTS";
    nand.controllerClass = "AppleANS3";
    EXPECT_EQ(nandHeaderChips(nand),
              (std::vector<TelemetryChip>{{"lock.shield.fill", "Inline AES-XTS"}, {"memorychip", "AppleANS3"}}));
}

// Pill n follows bit n, and its wording changes together with its raised flag, so colour and text
// cannot disagree.
TEST(NvmeDeepTelemetryPresentationTests, PillsReadTheFirstFourBitsOnlyAndSayWhatTheyShow) {
    // A spare of 3 % against a threshold of 10 %: the drive raises bit 0, and the pill says the spare is low.
    NVMeCriticalWarningFlags flags;
    flags.rawMask = 0x01;
    EXPECT_EQ(criticalWarningPills(flags, VyraLanguage::en),
              (std::vector<CriticalWarningPill>{
                  {"Spare Low", true}, {"Thermal OK", false}, {"Reliability OK", false}, {"Writable Mode", false}}));
    EXPECT_EQ(criticalWarningPills(flags, VyraLanguage::tr)[0], (CriticalWarningPill{"Yedek Blok Az", true}));
    // These two masks set bit 4 and bit 5, which have no pill. Neither may raise one of the four,
    // so the whole mask being nonzero is not a usable test.
    for (const std::uint8_t mask : {0x10, 0x20}) {
        flags.rawMask = mask;
        for (const auto& pill : criticalWarningPills(flags, VyraLanguage::tr)) EXPECT_FALSE(pill.isRaised);
    }
    // 0x0E is binary 1110: bit 0 is clear and bits 1 to 3 are set, so the first pill stays calm
    // and the other three are raised.
    flags.rawMask = 0x0E;
    EXPECT_EQ(criticalWarningPills(flags, VyraLanguage::en),
              (std::vector<CriticalWarningPill>{{"Spare OK", false},
                                                {"Thermal Alert", true},
                                                {"Reliability Degraded", true},
                                                {"Read-Only Mode", true}}));
    EXPECT_EQ(criticalWarningPills(flags, VyraLanguage::tr)[3], (CriticalWarningPill{"Salt Okunur Mod", true}));
}

// The four temperatures sit on both sides of each limit: 54 is still normal, 55 and 67 are amber,
// 68 is red, so both limits belong to the hotter colour. Sensors are numbered from 1 in list
// order.
TEST(NvmeDeepTelemetryPresentationTests, SensorsTurnAmberAtFiftyFiveAndRedAtSixtyEight) {
    NVMeExtendedTelemetry nvme;
    nvme.sensorTempsCelsius = {54, 55, 67, 68};
    // Read bytes use decimal units, 1.5e12 giving 1.50 TB, and the busy time stays in minutes even
    // beyond an hour.
    nvme.totalBytesRead = 1.5e12;
    nvme.controllerBusyMinutes = 90;
    EXPECT_EQ(sensorChips(nvme), (std::vector<SensorChip>{{"S1: 54°C", SmartVisualStyle::accent()},
                                                          {"S2: 55°C", StudioColors::temperatureAmber()},
                                                          {"S3: 67°C", StudioColors::temperatureAmber()},
                                                          {"S4: 68°C", StudioColors::alertRed()}}));
    EXPECT_EQ(nvmeReadAndBusyText(nvme, VyraLanguage::en), "Read 1.50 TB · Busy 90 m");
    EXPECT_EQ(nvmeReadAndBusyText(nvme, VyraLanguage::tr), "Okunan 1.50 TB · Meşgul 90 dk");
    EXPECT_TRUE(sensorChips(NVMeExtendedTelemetry{}).empty());
}

}  // namespace
}  // namespace drevon::app

// Every display text of the drive-health vocabulary, English and Turkish, letter by letter: a typo in a label
// (a dotless i, an en dash turned hyphen, an "x" for the multiplication sign) would pass every behavioural test.
#include <gtest/gtest.h>

#include <string_view>

#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/ProfilerModels.hpp"
#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "Support/RecordedMac.hpp"

namespace {

using namespace drevon;

// Pins the wording that the vocabulary functions return for given enumerators. One test calls them
// while filling a table of actual and expected pairs, then walks that table and compares each
// pair. The other handles the one telemetry source whose label depends on the machine, so it
// checks the same two calls twice, before and after a recorded Mac is put in place. The order
// inside that second test matters, because the recorded Mac stays alive from its declaration to
// the end of the test body. Nothing here measures a drive or classifies a value; only text is
// compared.
struct LabelCase {
    // A view owns no characters. It is filled while the table is built and read later in the loop,
    // so the text behind it has to outlive the call that returned it. A label function that built
    // a temporary std::string would leave this pointing at freed storage by the time of the
    // comparison.
    std::string_view actual;
    // Views a string literal, which lives for the whole program. Both members have the same type,
    // so swapping the two values in a row still compiles and still compares equal or unequal as
    // before, but a failure message would then present the wanted text as the produced one.
    std::string_view expected;
};

// Runs without a recorded Mac in place, so its rows hold texts expected on the machine running the
// test. That is why diskutilBasic has only its rawValue row here: its English and Turkish labels
// change with the machine and are checked in the next test. Numbers inside a text, such as "5–20
// ms" or "256 Zones", are checked as characters only; changing the threshold or sample count
// behind them does not make a row fail, so the wording has to be updated together with the
// behaviour it describes.
TEST(VocabularyLabels, EveryTextIsExactlyTheOneShown) {
    // The array takes its size from its rows, so adding a row needs no other edit, while a new
    // enumerator is covered only once its rows are added by hand. All label calls run during this
    // initialization, before the first comparison. Rows are independent of each other and their
    // order carries no meaning; they are grouped by enumeration so a gap is easier to spot.
    const LabelCase cases[] = {
        {labelEN(SmartAttributeCategory::reliability), "Reliability"},
        {labelTR(SmartAttributeCategory::reliability), "Güvenilirlik"},
        {labelEN(SmartAttributeCategory::wear), "Endurance / Wear"},
        {labelTR(SmartAttributeCategory::wear), "Ömür / Aşınma"},
        {labelEN(SmartAttributeCategory::temperature), "Thermal"},
        {labelTR(SmartAttributeCategory::temperature), "Sıcaklık"},
        {labelEN(SmartAttributeCategory::interface), "Cable / Bus"},
        {labelTR(SmartAttributeCategory::interface), "Kablo / Veri Yolu"},
        {labelEN(SmartAttributeCategory::usage), "Usage"},
        {labelTR(SmartAttributeCategory::usage), "Kullanım"},
        {labelEN(SmartAttributeCategory::power), "Power"},
        {labelTR(SmartAttributeCategory::power), "Güç"},
        {labelEN(DriveHealthGrade::excellent), "Excellent"},
        {labelTR(DriveHealthGrade::excellent), "Mükemmel"},
        {labelEN(DriveHealthGrade::good), "Good"},
        {labelTR(DriveHealthGrade::good), "İyi"},
        {labelEN(DriveHealthGrade::warning), "Warning"},
        {labelTR(DriveHealthGrade::warning), "Uyarı"},
        {labelEN(DriveHealthGrade::critical), "Critical"},
        {labelTR(DriveHealthGrade::critical), "Kritik Risk"},
        {labelEN(DriveHealthGrade::failing), "Failing"},
        {labelTR(DriveHealthGrade::failing), "Arızalı"},
        {labelEN(DriveHealthGrade::unknown), "S.M.A.R.T. Unavailable"},
        {labelTR(DriveHealthGrade::unknown), "S.M.A.R.T. Desteksiz"},
        {rawValue(DriveMediumKind::nvmeSSD), "NVMe SSD"},
        {labelTR(DriveMediumKind::nvmeSSD), "NVMe SSD"},
        {rawValue(DriveMediumKind::sataSSD), "SATA SSD"},
        {labelTR(DriveMediumKind::sataSSD), "SATA SSD"},
        {rawValue(DriveMediumKind::hdd), "Mechanical HDD"},
        {labelTR(DriveMediumKind::hdd), "Mekanik HDD"},
        {rawValue(DriveMediumKind::usbFlash), "USB / SD Flash"},
        {labelTR(DriveMediumKind::usbFlash), "USB / SD Bellek"},
        {rawValue(DriveMediumKind::virtualImage), "Disk Image"},
        {labelTR(DriveMediumKind::virtualImage), "Disk İmajı"},
        {rawValue(DriveMediumKind::unknown), "Storage"},
        {labelTR(DriveMediumKind::unknown), "Depolama"},
        {rawValue(SmartTelemetrySource::nativeIOKitNVMe), "IOKit NVMe Log 0x02"},
        {labelTR(SmartTelemetrySource::nativeIOKitNVMe), "Yerel IOKit NVMe (0x02)"},
        {rawValue(SmartTelemetrySource::nativeIOKitATA), "IOKit ATA S.M.A.R.T."},
        {labelTR(SmartTelemetrySource::nativeIOKitATA), "Yerel IOKit ATA S.M.A.R.T."},
        {rawValue(SmartTelemetrySource::smartctlJSON), "smartctl SAT/ATA"},
        {labelTR(SmartTelemetrySource::smartctlJSON), "smartctl ATA/SAT"},
        {rawValue(SmartTelemetrySource::diskutilBasic), "macOS diskutil"},
        {rawValue(SmartTelemetrySource::unavailableUSBBridge), "Kernel I/O & USB Telemetry"},
        {labelTR(SmartTelemetrySource::unavailableUSBBridge), "Çekirdek G/Ç & USB Telemetri"},
        {titleEN(SurfaceScanMode::volumeFiles), "Very Fast · File Surface (256 Samples · Zero-Root)"},
        {titleTR(SurfaceScanMode::volumeFiles), "Çok Hızlı · Dosya Yüzeyi (256 Örnek · Sıfır-Root)"},
        {titleEN(SurfaceScanMode::quickZones), "Fast · Raw Zones (256 Zones)"},
        {titleTR(SurfaceScanMode::quickZones), "Hızlı · Ham Bölge Testi (256 Bölge)"},
        {titleEN(SurfaceScanMode::randomSeek), "Fast · Random Seek & Access Time"},
        {titleTR(SurfaceScanMode::randomSeek), "Hızlı · Rastgele Erişim & Arama Gecikmesi"},
        {titleEN(SurfaceScanMode::butterflySeek), "Medium · Butterfly Seek Stress (0%↔100%)"},
        {titleTR(SurfaceScanMode::butterflySeek), "Orta · Kelebek Kafa Stres Testi (0%↔100%)"},
        {titleEN(SurfaceScanMode::deepVolumeFiles), "Slow · Deep File Scan (All Files Byte-by-Byte)"},
        {titleTR(SurfaceScanMode::deepVolumeFiles), "Yavaş · Derin Dosya Taraması (Tüm Dosyalar)"},
        {titleEN(SurfaceScanMode::fullLinear), "Ultra Slow · Full Raw Sector Scan (0→100%)"},
        {titleTR(SurfaceScanMode::fullLinear), "Ultra Yavaş · Tam Ham Sektör Taraması (0→100%)"},
        {titleEN(SurfaceScanMode::reverseLinear), "Ultra Slow · Reverse Raw Sector Scan (100%→0%)"},
        {titleTR(SurfaceScanMode::reverseLinear), "Ultra Yavaş · Sondan Başa Ham Sektör (100%→0%)"},
        {subtitleEN(SurfaceScanMode::volumeFiles), "Fast zero-root O_DIRECT sampling of 256 files on a mounted volume"},
        {subtitleTR(SurfaceScanMode::volumeFiles), "Root/ayırma gerekmeden 256 dosyayı O_DIRECT ile hızlıca örnekler"},
        {subtitleEN(SurfaceScanMode::quickZones), "Samples 256 evenly distributed raw zones across the drive read-only"},
        {subtitleTR(SurfaceScanMode::quickZones), "Disk başından sonuna 256 eşit ham bölgeyi salt-okunur örnekler"},
        {subtitleEN(SurfaceScanMode::randomSeek), "Probes random LBA offsets to measure seek stability and access latency"},
        {subtitleTR(SurfaceScanMode::randomSeek), "Rastgele LBA noktalarında okuma gecikmesini ve kafa arama kararlılığını ölçer"},
        {subtitleEN(SurfaceScanMode::butterflySeek), "Alternates full-stroke seeks between outer and inner tracks (0%↔100%) to stress actuators & controller FTL"},
        {subtitleTR(SurfaceScanMode::butterflySeek), "Diskin en başı ile en sonu arasında (0%↔100%) tam strok kelebek sıçramalarıyla mekanik kafa/FTL stres testi yapar"},
        {subtitleEN(SurfaceScanMode::deepVolumeFiles), "True zero-root deep read verification of EVERY local file byte-by-byte with O_DIRECT (no unmounting)"},
        {subtitleTR(SurfaceScanMode::deepVolumeFiles), "Root/ayırma gerekmeden diskteki TÜM yerel dosyaları bayt-bayt O_DIRECT ile okur (gerçek derin tarama)"},
        {subtitleEN(SurfaceScanMode::fullLinear), "Exhaustive raw sector-by-sector sequential sweep across the entire drive to locate every bad block"},
        {subtitleTR(SurfaceScanMode::fullLinear), "Tüm ham disk sektörlerini 0'dan %100'e kesintisiz bayt-bayt tarayarak her bozuk sektörü bulur"},
        {subtitleEN(SurfaceScanMode::reverseLinear), "Scans every sector backwards from 100%→0% to assess tail media health when LBA 0 outer tracks are damaged"},
        {subtitleTR(SurfaceScanMode::reverseLinear), "Başlangıç sektörleri (LBA 0) hasarlı disklerde sondan başa tüm sektörleri tarayarak arka bölgenin sağlamlığını ölçer"},
        {estimatedDurationEN(SurfaceScanMode::volumeFiles), "~2–10 seconds"},
        {estimatedDurationTR(SurfaceScanMode::volumeFiles), "~2–10 saniye"},
        {estimatedDurationEN(SurfaceScanMode::quickZones), "~5–15 seconds"},
        {estimatedDurationTR(SurfaceScanMode::quickZones), "~5–15 saniye"},
        {estimatedDurationEN(SurfaceScanMode::randomSeek), "~5–20 seconds"},
        {estimatedDurationTR(SurfaceScanMode::randomSeek), "~5–20 saniye"},
        {estimatedDurationEN(SurfaceScanMode::butterflySeek), "~15–45 seconds"},
        {estimatedDurationTR(SurfaceScanMode::butterflySeek), "~15–45 saniye"},
        {estimatedDurationEN(SurfaceScanMode::deepVolumeFiles), "Takes minutes (every local file)"},
        {estimatedDurationTR(SurfaceScanMode::deepVolumeFiles), "Dakikalar sürebilir (tüm dosyalar)"},
        {estimatedDurationEN(SurfaceScanMode::fullLinear), "30 min – 4+ hrs (every raw sector)"},
        {estimatedDurationTR(SurfaceScanMode::fullLinear), "30 dk – 4+ saat (tüm ham sektörler)"},
        {estimatedDurationEN(SurfaceScanMode::reverseLinear), "30 min – 4+ hrs (full reverse sweep)"},
        {estimatedDurationTR(SurfaceScanMode::reverseLinear), "30 dk – 4+ saat (sondan başa tüm disk)"},
        {labelEN(ScanSpeedTier::veryFast), "VERY FAST"},
        {labelTR(ScanSpeedTier::veryFast), "ÇOK HIZLI"},
        {labelEN(ScanSpeedTier::fast), "FAST"},
        {labelTR(ScanSpeedTier::fast), "HIZLI"},
        {labelEN(ScanSpeedTier::medium), "MEDIUM"},
        {labelTR(ScanSpeedTier::medium), "ORTA"},
        {labelEN(ScanSpeedTier::slow), "SLOW"},
        {labelTR(ScanSpeedTier::slow), "YAVAŞ"},
        {labelEN(ScanSpeedTier::ultraSlow), "ULTRA SLOW"},
        {labelTR(ScanSpeedTier::ultraSlow), "ULTRA YAVAŞ"},
        {labelEN(SurfaceLatencyTier::untested), "Untested"},
        {labelTR(SurfaceLatencyTier::untested), "Taranmadı"},
        {labelEN(SurfaceLatencyTier::excellent), "< 5 ms"},
        {labelTR(SurfaceLatencyTier::excellent), "< 5 ms"},
        {labelEN(SurfaceLatencyTier::good), "5–20 ms"},
        {labelTR(SurfaceLatencyTier::good), "5–20 ms"},
        {labelEN(SurfaceLatencyTier::slow), "20–100 ms"},
        {labelTR(SurfaceLatencyTier::slow), "20–100 ms"},
        {labelEN(SurfaceLatencyTier::verySlow), "100–500 ms"},
        {labelTR(SurfaceLatencyTier::verySlow), "100–500 ms"},
        {labelEN(SurfaceLatencyTier::criticalDelay), "> 500 ms"},
        {labelTR(SurfaceLatencyTier::criticalDelay), "> 500 ms"},
        {labelEN(SurfaceLatencyTier::badBlock), "Bad Block"},
        {labelTR(SurfaceLatencyTier::badBlock), "Bozuk Sektör"},
        {rawValue(SystemAuditLetterGrade::aPlus), "A+"},
        {rawValue(SystemAuditLetterGrade::a), "A"},
        {rawValue(SystemAuditLetterGrade::b), "B"},
        {rawValue(SystemAuditLetterGrade::c), "C"},
        {rawValue(SystemAuditLetterGrade::d), "D"},
        {rawValue(SystemAuditLetterGrade::f), "F"},
        {label(USBLinkSpeedTier::lowSpeed), "USB 1.0 (1.5 Mbps)"},
        {label(USBLinkSpeedTier::fullSpeed), "USB 1.1 (12 Mbps)"},
        {label(USBLinkSpeedTier::highSpeedUSB2), "USB 2.0 (480 Mbps)"},
        {label(USBLinkSpeedTier::superSpeed5G), "USB 3.0 (5 Gbps)"},
        {label(USBLinkSpeedTier::superSpeed10G), "USB 3.2 Gen 2 (10 Gbps)"},
        {label(USBLinkSpeedTier::superSpeed20G), "USB 3.2 Gen 2×2 (20 Gbps)"},
        {label(USBLinkSpeedTier::usb4OrTB), "USB4 / Thunderbolt (40 Gbps)"},
        {label(USBLinkSpeedTier::unknown), "USB"},
        {label(FleetHealthGateStatus::healthy), "OK"},
        {label(FleetHealthGateStatus::warning), "WARNING"},
        {label(FleetHealthGateStatus::critical), "CRITICAL"},
        {titleEN(SmartSelfTestKind::short_), "Short Self-Test"},
        {titleTR(SmartSelfTestKind::short_), "Kısa Tanı Self-Test"},
        {titleEN(SmartSelfTestKind::extended), "Extended Deep Self-Test"},
        {titleTR(SmartSelfTestKind::extended), "Uzun Derin Self-Test"},
    };
    // string_view equality compares length and bytes, with no Unicode normalization. In UTF-8
    // "~2–10 seconds" takes 15 bytes because the en dash needs three, while the same text with a
    // hyphen takes 13, so the two differ in length already. Likewise "Güç" is 5 bytes with
    // composed letters and 7 with separate combining marks, so both sides must use the same form.
    // EXPECT_EQ rather than ASSERT_EQ lets the loop go on after a mismatch, so one run reports
    // every wrong label. The message shows the texts, not the row, and some texts occur in two
    // rows, such as "SATA SSD".
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// The disk utility's bare status comes from the kernel's block layer on this machine, and from the recorded
// utility on a simulated one: each label names where a user of that machine finds it.
TEST(VocabularyLabels, TheBareStatusNamesWhereItCameFromOnEachMachine) {
    // These first two checks must stay above the recorded Mac's declaration, since they expect the
    // wording used when none is in place. The same enumerator therefore has a label that depends
    // on more than the argument passed in.
    EXPECT_EQ(labelEN(SmartTelemetrySource::diskutilBasic), "Linux kernel (sysfs)");
    EXPECT_EQ(labelTR(SmartTelemetrySource::diskutilBasic), "Linux çekirdeği (sysfs)");
    // Has to be a named local: an unnamed temporary would be destroyed at its own semicolon,
    // before the checks below run.
    testsupport::OnRecordedMac mac;
    // The same call as at the start of this test now has to give another text, so the label must
    // be chosen on each call. Keeping the first answer in a static would return "Linux kernel
    // (sysfs)" here and fail.
    EXPECT_EQ(labelEN(SmartTelemetrySource::diskutilBasic), "diskutil");
    // The Turkish text is not a word-for-word partner of the English one: it adds "Çekirdek
    // Telemetrisi" around the utility's name, where English has the bare name. Neither can be
    // derived from the other, nor from the rawValue "macOS diskutil", so each is checked
    // separately.
    EXPECT_EQ(labelTR(SmartTelemetrySource::diskutilBasic), "Çekirdek Telemetrisi (diskutil)");
}

}  // namespace

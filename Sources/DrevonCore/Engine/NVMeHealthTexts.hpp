/*
 * Holds the fixed English and Turkish wording for NVMe alerts, attribute rows and general advice,
 * with no logic of its own. Each alert runs from id through title and explanation to the
 * recommended action, and each row from id and code through name and category to description and
 * advice, with English before Turkish in every pair. Names in braces are placeholders to be filled
 * before display, so renaming one also means changing the code that supplies it. Being inline
 * constexpr, the constants can be included in several source files without duplicate definitions.
 */
#pragma once
// Texts of the NVMe health evaluation: its early-failure alerts and its attribute rows.

#include "DrevonCore/Engine/FindingTexts.hpp"

namespace drevon::nvmetexts {

// The suite ships no backup application of its own, so the wear advice names external backups.
inline constexpr AlertTexts criticalWarning{
    "nvme-critical-warning",
    "NVMe Critical Hardware Warning Active (0x{byte:02X})",
    "NVMe Kritik Donanım Uyarısı Aktif (0x{byte:02X})",
    "{flagsEN}",
    "{flagsTR}",
    "Back up your data immediately and avoid heavy writes. If files are unreadable, clone the drive read-only {with}.",
    "Verilerinizi hemen yedekleyin ve yoğun yazmadan kaçının. Okunamayan dosyalar varsa diski {with} salt-okunur "
    "klonlayın."};

// Turkish puts the percent sign before the number, so with p = 92 the titles read "92% Used" and
// "%92 Kullanıldı". The sign belongs to the text and the value must come without one. The id
// differs from the wear row's "nvme-wear" only by its ending, so ids have to be compared whole,
// not by prefix.
inline constexpr AlertTexts wearHigh{
    "nvme-wear-high",
    "SSD Flash Endurance Nearly Exhausted ({p}% Used)",
    "SSD Flash Yazma Ömrü Tükenmek Üzere (%{p} Kullanıldı)",
    "NAND flash cells have consumed {p}% of rated TBW endurance.",
    "NAND flash hücreleri üretici tarafından belirtilen TBW yazma ömrünün %{p} kadarını tüketti.",
    "Keep regular backups (your distribution's backup tool / an external drive) and avoid excessive swap/cache "
    "writes.",
    "Düzenli yedek alın (dağıtımınızın yedekleme aracı / harici disk) ve gereksiz büyük yazma/swap yüklerini "
    "azaltın."};

// Two different percentages are involved: {s} in the titles is the spare that is left, {t} in the
// explanations is the threshold it is measured against. With s = 8 and t = 10 the title shows 8%
// and the explanation 10%; swapping them would still read well but mislead.
inline constexpr AlertTexts spareLow{
    "nvme-spare-low",
    "Available Spare Blocks Below Threshold ({s}%)",
    "Yedek Flash Blokları Kritik Eşiğin Altında (%{s})",
    "Too many bad flash blocks have been retired; spare pool is at or below {t}%.",
    "Çok fazla bozuk flash bloğu devre dışı bırakıldığı için yedek havuzu %{t} eşiğine indi.",
    "Replace drive promptly and clone important volumes.",
    "Diski en kısa sürede değiştirin ve önemli verileri klonlayın."};

// The same count {m} goes into titles and explanations. English writes "error(s)" to suit both 1
// and larger counts, while the Turkish noun stays singular after a number, so neither language
// needs a separate plural text.
inline constexpr AlertTexts mediaErrors{
    "nvme-media-errors",
    "Unrecovered Media & Data Integrity Errors ({m})",
    "Düzeltilemeyen Medya ve Veri Bütünlüğü Hataları ({m})",
    "The SSD controller detected {m} uncorrectable ECC / data integrity error(s).",
    "SSD denetleyicisi ECC ile düzeltilemeyen {m} adet medya/veri bütünlüğü hatası kaydetti.",
    "Run Surface Scan and back up critical data immediately.",
    "Yüzey taraması çalıştırın ve kritik verilerinizi hemen yedekleyin."};

// {temp} is the measured value and {limit} the user's own threshold, so the wording stays right
// when that setting changes. Both must be in Celsius, since the unit is fixed in the text.
inline constexpr AlertTexts overheat{
    "nvme-overheat",
    "Drive Overheating ({temp}°C)",
    "Disk Aşırı Isınıyor ({temp}°C)",
    "Current temperature exceeds your critical alert threshold ({limit}°C), causing thermal throttling and "
    "accelerated NAND wear.",
    "Güncel sıcaklık kritik eşiğinizin ({limit}°C) üzerinde; termal yavaşlama ve hızlı NAND aşınması oluşabilir.",
    "Improve airflow, pause heavy I/O, or check cooling fans.",
    "Hava akışını artırın, yoğun disk işlemlerini duraklatın veya fanları kontrol edin."};

// This row explains the flags in general terms; the alert above carries the actual byte as two hex
// digits, so 4 appears there as 0x04, and its decoded flags in each language.
inline constexpr AttributeRowTexts warningFlagsRow{
    "nvme-00", "NVMe-00", "Critical Warning Flags", "Kritik Uyarı Bayrakları", SmartAttributeCategory::reliability,
    "Hardware-level panic flags raised by the NVMe controller (read-only fallback, spare exhaustion, reliability "
    "loss).",
    "NVMe denetleyicisinin bildirdiği donanım seviyesi acil arıza bayrakları (salt-okunur kilit, yedek tükenmesi, "
    "güvenilirlik kaybı).",
    "If non-zero, back up data immediately and plan drive replacement.",
    "Sıfırdan farklıysa derhal yedek alın ve disk değişimi planlayın."};

// The scale counts upwards: 0% is a new drive and higher is worse, the reverse of the spare row
// below. The 85% in the advice is plain text and does not follow any setting, so a change to an
// alert limit has to be repeated here by hand.
inline constexpr AttributeRowTexts wearRow{
    "nvme-wear", "NVMe-05", "Percentage Used (NAND Wear)", "Kullanılan Ömür (NAND Aşınması)",
    SmartAttributeCategory::wear,
    "Manufacturer estimate of consumed flash write-erase endurance (0% = brand new, 100% = rated TBW reached).",
    "Üreticinin hesapladığı tüketilen NAND flash yazma/silme ömrü (%0 = sıfır, %100 = tasarım TBW sınırına "
    "ulaşıldı).",
    "Above 85%, plan proactive migration before cells transition to read-only.",
    "%85 üzerinde disk salt-okunur moda geçmeden önce yeni diske geçiş planlayın."};

// Here a falling number is the bad sign, which is why the advice speaks of drops and not of a
// limit.
inline constexpr AttributeRowTexts spareRow{
    "nvme-spare", "NVMe-03", "Available Spare Capacity", "Kullanılabilir Yedek Blok Kapasitesi",
    SmartAttributeCategory::reliability,
    "Reserve NAND blocks used automatically to replace failing flash cells.",
    "Bozulan flash hücrelerinin yerine otomatik olarak atanan yedek NAND blok yüzdesi.",
    "Steady drops indicate accelerating flash degradation.",
    "Yüzdedeki düzenli düşüş hızlanan flash aşınmasına işaret eder."};

// Unlike the error log row further down, this one counts damage to data, hence the advice to act
// on any value above zero.
inline constexpr AttributeRowTexts mediaRow{
    "nvme-media", "NVMe-14", "Media & Data Integrity Errors", "Medya ve Veri Bütünlüğü Hataları",
    SmartAttributeCategory::reliability,
    "Count of uncorrectable flash read/write integrity failures. Any non-zero value is serious.",
    "Düzeltilemeyen okuma/yazma veri bütünlüğü hatalarının sayısı. Sıfırdan büyük herhangi bir değer ciddidir.",
    "Verify backups immediately and consider RMA warranty replacement.",
    "Yedeklerinizi hemen doğrulayın ve garanti (RMA) değişimini değerlendirin."};

// The 25–50°C range and the 65°C mark are fixed wording, independent of the {limit} that the
// overheating alert prints.
inline constexpr AttributeRowTexts temperatureRow{
    "nvme-temp", "NVMe-01", "Composite Temperature", "Bileşik Disk Sıcaklığı", SmartAttributeCategory::temperature,
    "Real-time NVMe controller and NAND package temperature. Ideal range: 25–50°C.",
    "Anlık NVMe denetleyici ve NAND sıcaklığı. İdeal aralık: 25–50°C.",
    "Sustained operation above 65°C shortens flash data retention.",
    "65°C üzerinde uzun süreli çalışma veri tutma ömrünü kısaltır."};

// TBW means the amount written so far in this row, but the rated endurance in the wear texts.
inline constexpr AttributeRowTexts writtenRow{
    "nvme-tbw", "NVMe-07", "Total Data Written (TBW)", "Toplam Yazılan Veri (TBW)", SmartAttributeCategory::usage,
    "Cumulative host data written to NAND over the drive's lifetime.",
    "Diskin tüm ömrü boyunca yazılan toplam veri miktarı.",
    "",
    ""};

inline constexpr AttributeRowTexts readRow{
    "nvme-tbr", "NVMe-06", "Total Data Read", "Toplam Okunan Veri", SmartAttributeCategory::usage,
    "Cumulative host data read from the drive.",
    "Diskten bugüne kadar okunan toplam veri miktarı.",
    "",
    ""};

// The id is a named constant instead of a literal as in the neighbouring rows, so code that refers
// to this row by that constant stays in step with it.
inline constexpr AttributeRowTexts powerOnHoursRow{
    kPowerOnHoursRowID, "NVMe-12", "Power-On Hours", "Toplam Çalışma Süresi", SmartAttributeCategory::usage,
    "Total hours the storage controller has been powered on.",
    "Depolama denetleyicisinin toplam aktif çalışma saati.",
    "",
    ""};

inline constexpr AttributeRowTexts powerCyclesRow{
    "nvme-cycles", "NVMe-11", "Power Cycles", "Açılma / Güç Döngüsü", SmartAttributeCategory::power,
    "Number of full power-on cycles.",
    "Diskin toplam açılış/güç döngüsü sayısı.",
    "",
    ""};

// The count covers lost power as well as crashes, so the advice also addresses external drives
// that are unplugged without ejecting.
inline constexpr AttributeRowTexts unsafeShutdownsRow{
    "nvme-unsafe", "NVMe-13", "Unsafe Shutdowns", "Güvenli Olmayan Kapanmalar", SmartAttributeCategory::power,
    "Sudden power losses, kernel panics, or forced shutdowns without clean SSD cache flush.",
    "SSD önbelleği temizlenmeden yaşanan ani güç kesintisi, zorla kapatma veya sistem kilitlenmesi sayısı.",
    "Avoid force-powering off or unplugging external drives without ejecting.",
    "Sistemi zorla kapatmaktan ve harici diskleri çıkartmadan sökmekten kaçının."};

// Entries here may come from commands that merely failed, without lost data, so the text calls
// them non-fatal and must not be worded like the media error row.
inline constexpr AttributeRowTexts errorLogRow{
    "nvme-errlog", "NVMe-15", "Error Information Log Entries", "Denetleyici Hata Günlüğü Kayıtları",
    SmartAttributeCategory::reliability,
    "Non-fatal command or bus errors logged by the NVMe controller since manufacture.",
    "NVMe denetleyicisinin üretimden bu yana kaydettiği komut veya veri yolu hata girdileri.",
    "",
    ""};

// Looks back over accumulated time and throttle activations, where the temperature row shows the
// present reading; a drive that is cool now can still have a long history here.
inline constexpr AttributeRowTexts thermalHistoryRow{
    "nvme-thermal-hist", "NVMe-16", "Thermal Throttle History", "Termal Yavaşlama Geçmişi",
    SmartAttributeCategory::temperature,
    "Cumulative time spent above warning/critical temperatures and hardware thermal throttle activations.",
    "Uyarı/kritik sıcaklık üzerinde geçirilen toplam dakika ve donanımsal hız kısma sayısı.",
    "",
    ""};

// "Zero uncorrectable media errors" is fixed wording and only {s} is filled in, so this advice is
// true only for a drive whose media error count is 0.
inline constexpr std::string_view healthyAdviceEN =
    "NVMe SSD telemetry is healthy with zero uncorrectable media errors and {s}% spare flash capacity.";
inline constexpr std::string_view healthyAdviceTR =
    "NVMe SSD telemetrisi sağlıklı: düzeltilemeyen medya hatası sıfır ve kullanılabilir yedek blok oranı %{s}.";
// The format .0f rounds to whole gigabytes, so 149.6 is shown as ~150. It expects a floating-point
// value; an integer does not fit this format type.
inline constexpr std::string_view heavyWritesAdviceEN =
    "High daily write intensity (~{gb:.0f} GB/day). Check heavy swap/VM workloads to extend SSD longevity.";
inline constexpr std::string_view heavyWritesAdviceTR =
    "Yüksek günlük yazma yoğunluğu (~{gb:.0f} GB/gün). SSD ömrünü uzatmak için yoğun swap/sanal makine "
    "yazımlarını kontrol edin.";
// {h} is the score and {w} the user's warning threshold: 72 and 80 read "Health score (72%) is
// below your warning threshold (80%)". The wording does not fit a score equal to the threshold.
inline constexpr std::string_view belowThresholdAdviceEN =
    "Health score ({h}%) is below your warning threshold ({w}%). Maintain a fresh backup.";
inline constexpr std::string_view belowThresholdAdviceTR =
    "Sağlık puanı (%{h}) uyarı eşiğinizin (%{w}) altında. Güncel yedek bulundurun.";

}  // namespace drevon::nvmetexts

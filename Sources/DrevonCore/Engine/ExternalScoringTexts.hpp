/*
 * Holds bilingual wording as compile-time data; nothing here measures, compares or picks a
 * severity. The alert templates have the form that makeAlert takes, and the row templates first
 * pass through texts(), which picks the remedy, before makeAttributeRow can fill them.
 * Placeholders are matched by name at run time, so renaming one here means renaming the argument
 * where the alert or row is made, or fmt throws a format_error. One set of arguments serves all
 * strings of a template in both languages, and a string may leave some of them unused.
 */
#pragma once
// Texts of what the kernel, USB, container and surface-scan facts add to a drive report: their
// early-failure alerts and the rows that show those facts in the attribute inspector.

#include "DrevonCore/Engine/FindingTexts.hpp"

namespace drevon::externaltexts {

// The title shows only {n}, while the detail splits the errors into {readErrors} and
// {writeErrors}, so all three must be handed in. The action contains {with}, which makes makeAlert
// look up the clone tool for the drive and add that argument itself.
inline constexpr AlertTexts kernelIOErrors{
    "kernel-io-errors",
    "Kernel Recorded {n} Hardware I/O Error(s)!",
    "Çekirdek {n} Donanım G/Ç Hatası Kaydetti!",
    "The kernel's block driver reported {readErrors} read error(s) and {writeErrors} write error(s) in this session — "
    "direct evidence of bad media or failing controller.",
    "Çekirdeğin blok sürücüsü bu oturumda {readErrors} okuma ve {writeErrors} yazma donanım hatası kaydetti — bozuk "
    "sektör veya arızalı denetleyici göstergesidir.",
    "Run Surface Scan immediately and rescue/clone critical files {with}.",
    "Hemen Yüzey Taraması yapın ve kritik dosyalarınızı {with} kurtarın/klonlayın."};

// {n} counts only the requests the medium failed and {events} counts all failed requests, so {n}
// should not exceed {events}. With n=2, events=5 and hours=24, the title tells of 2 failed reads
// or writes, and the detail adds that 5 requests failed in all during the last 24h.
inline constexpr AlertTexts kernelLogMediumErrors{
    "kernel-log-medium-errors",
    "Kernel Log Holds {n} Failed Read/Write(s) of the Medium",
    "Çekirdek Günlüğünde Ortamın {n} Başarısız Okuma/Yazması Var",
    "The kernel logged {n} request(s) of this drive that the medium could not serve in the last {hours}h ({events} "
    "failed request(s) in all) — direct evidence of bad media or a failing controller.",
    "Çekirdek son {hours} saatte bu diskin ortamın karşılayamadığı {n} isteğini kaydetti (toplam {events} başarısız "
    "istek) — bozuk sektör veya arızalı denetleyici göstergesidir.",
    "Clone the drive {with} before any repair, then run Surface Scan.",
    "Herhangi bir onarımdan önce diski {with} klonlayın, sonra Yüzey Taraması yapın."};

// The detail says outright that none of the failures is a medium error, so this text is true only
// when the medium count is zero; otherwise kernelLogMediumErrors is the fitting one. Here {n} is
// the count of all failed requests, and the action has no {with}, so no clone tool is looked up.
inline constexpr AlertTexts kernelLogRequestErrors{
    "kernel-log-request-errors",
    "Kernel Log Holds {n} Failed Request(s)",
    "Çekirdek Günlüğünde {n} Başarısız İstek Var",
    "The kernel logged {n} failed request(s) of this drive in the last {hours}h: time-outs, resets or transport "
    "errors, none of them a medium error.",
    "Çekirdek son {hours} saatte bu diskin {n} başarısız isteğini kaydetti: zaman aşımı, sıfırlama ya da aktarım "
    "hatası; hiçbiri ortam hatası değil.",
    "Check the cable, port and power, then run a Quick Zone Surface Scan.",
    "Kabloyu, portu ve gücü denetleyin, sonra Hızlı Bölge Yüzey Testi çalıştırın."};

// The total in the title is named {r}, not {n} as in the error alerts above; passing it under the
// other name would throw while the title is filled.
inline constexpr AlertTexts kernelIORetries{
    "kernel-io-retries",
    "Kernel Performed {r} Storage I/O Retries",
    "Çekirdek {r} Kez Okuma/Yazma Tekrarı Yaptı",
    "The kernel's block driver retried {readRetries} read(s) and {writeRetries} write(s). Frequent retries indicate weak "
    "sectors, power drops, or an unstable USB cable.",
    "Çekirdeğin blok sürücüsü {readRetries} okuma ve {writeRetries} yazma işlemini tekrarlamak zorunda kaldı. Sık "
    "tekrarlar zayıf sektör veya kararsız USB kablosu belirtisidir.",
    "Try a direct USB port/cable and run a Quick Zone Surface Scan.",
    "Doğrudan başka bir USB port/kablo deneyin ve Hızlı Bölge Yüzey Testi çalıştırın."};

// The speed appears only in the title, as the ready-made text {label}; the detail needs {chipset},
// {vidPid} and {transport}. The MB/s figures are fixed wording and do not follow the measured
// link.
inline constexpr AlertTexts usbSpeedBottleneck{
    "usb-speed-bottleneck",
    "USB Link Bottleneck Detected: Running at {label}",
    "USB Bağlantı Darboğazı: Disk {label} Hızında Çalışıyor",
    "Connected via {chipset} ({vidPid}) using {transport}. A USB 2.0 hub or charging cable caps transfers around "
    "~35–42 MB/s instead of 120–1000+ MB/s.",
    "{chipset} ({vidPid}) üzerinden {transport} modunda bağlı. USB 2.0 hub veya şarj kablosu hızı ~35–42 MB/s ile "
    "sınırlar.",
    "Plug directly into a USB-C / USB 3.x port of the computer with a SuperSpeed data cable for up to 10× faster speeds and "
    "UASP support.",
    "10 kat daha yüksek hız ve UASP desteği için diski doğrudan bilgisayarın USB-C / USB 3.x portuna kaliteli bir veri "
    "kablosuyla bağlayın."};

// {t} is the event total for the title, and the detail lists four counters by name. The row
// usbPortPowerRow shares only {overCurrent} and {enumeration} with it and also needs {connects},
// so the two argument sets cannot simply be swapped.
inline constexpr AlertTexts usbPortBusErrors{
    "usb-port-bus-errors",
    "USB Port Hardware Bus/Power Faults Recorded ({t} events)",
    "USB Portunda Donanım Güç / Hat Hatası Kaydedildi ({t} olay)",
    "The USB port recorded Over-Current={overCurrent}, Enumeration Failures={enumeration}, Address "
    "Failures={address}, EOF2={eof2}.",
    "USB portu sayaçları: Aşırı Akım={overCurrent}, Tanıma Hatası={enumeration}, Adres "
    "Hatası={address}, EOF2={eof2}.",
    "Replace the USB cable or bypass passive hubs — unstable USB power causes sudden disconnects and filesystem "
    "corruption.",
    "USB kablosunu değiştirin veya pasif çoklayıcıyı çıkarın — kararsız USB gücü ani kopma ve dosya sistemi "
    "bozulmasına yol açar."};

// {mA} is used in both title and detail. The wording speaks of a mechanical drive throughout, so
// it fits only a drive known to be one.
inline constexpr AlertTexts usbLowPowerHDD{
    "usb-low-power-hdd",
    "Low USB Port Power Limit ({mA} mA) for Spinning Mechanical HDD",
    "Mekanik HDD İçin Düşük USB Port Güç Limiti ({mA} mA)",
    "This mechanical HDD is connected to a {mA} mA USB port/hub. Mechanical drives spike to 700–900 mA during "
    "spin-up, which can cause head-clicking, brownouts, or silent write dropouts.",
    "Bu mekanik disk {mA} mA limitli bir USB portuna/hub'ına bağlı. Mekanik diskler kalkışta 700–900 mA akım çeker; "
    "yetersiz güç kafa tıklaması, voltaj düşüşü veya sessiz kopma riskine yol açar.",
    "Plug directly into a USB-C / Thunderbolt port of the computer (900–3000 mA) or a self-powered USB hub.",
    "Diski doğrudan bilgisayarın USB-C / Thunderbolt portuna (900–3000 mA) veya adaptörlü bir USB hub'a bağlayın."};

inline constexpr AlertTexts ssdLowFreeSpace{
    "ssd-low-free-space",
    "Low SSD Free Space ({free:.1f}% free) — Accelerated Flash Wear",
    "Düşük SSD Boş Alanı (%{free:.1f} boş) — Hızlanan Flash Aşınması",
    "Keeping less than 10% free space on an SSD increases write amplification and slows down garbage collection.",
    "SSD üzerinde %10'dan az boş alan kalması yazma amplifikasyonunu artırır ve NAND hücrelerinin daha hızlı "
    "aşınmasına yol açar.",
    "Free up at least 10–15% disk space or purge old local APFS snapshots.",
    "En az %10–15 boş alan açın veya eski yerel APFS snapshot'larını temizleyin."};

// {target} names what was scanned and appears only in the detail, while {n} is in title and
// detail. The action asks for {with}, so the drive's id decides which cloning steps are shown.
inline constexpr AlertTexts surfaceBadSectors{
    "surface-bad-sectors",
    "Surface Scan Detected {n} Unreadable Bad Block(s)!",
    "Yüzey Taramasında {n} Okunamayan Bozuk Blok Bulundu!",
    "Direct O_DIRECT read verification failed on {n} block(s) of {target}.",
    "{target} üzerinde {n} blokta önbelleksiz (O_DIRECT) okuma başarısız oldu.",
    "Stop writing immediately and recover/clone important data {with}.",
    "Hemen yazmayı durdurun ve önemli verilerinizi {with} kurtarın/klonlayın."};

// A generated row carries a calm remedy and one for when its value needs attention.
struct GeneratedRowTexts {
    // Holds the whole row, its calm remedy included; the two fields after it replace nothing but
    // that remedy. The initializers below are positional and nearly all fields are string views,
    // so two swapped texts still compile. The order is id, code, names, category, explanations,
    // remedies, each pair with English first.
    AttributeRowTexts calm;
    std::string_view attentionRemediationEN;
    std::string_view attentionRemediationTR;

    // Returns a copy of the calm row, with the remedy exchanged when asked. Id, code, names,
    // category and explanation stay the same in both states, so a row keeps its identity when its
    // value turns bad. The copy holds views of string literals, which live as long as the program,
    // so it may outlast this object.
    constexpr AttributeRowTexts texts(bool needsAttention) const {
        AttributeRowTexts chosen = calm;
        if (needsAttention) {
            // Both languages change together; otherwise one reader would see the calm text and the
            // other the warning.
            chosen.remediationEN = attentionRemediationEN;
            chosen.remediationTR = attentionRemediationTR;
        }
        return chosen;
    }
};

// The calm remedy claims zero errors, so any nonzero count has to ask for the attention text. No
// string here has a placeholder, so the row can be filled without arguments.
inline constexpr GeneratedRowTexts kernelReadErrorsRow{
    {"krn-read-err", "KRN-01", "Kernel Hardware Read Errors", "Çekirdek Donanım Okuma Hataları",
     SmartAttributeCategory::reliability,
     "Unrecoverable block read errors recorded by the kernel's block driver.",
     "Çekirdeğin blok sürücüsünün kaydettiği donanım okuma hataları.",
     "Zero hardware read errors in this session.", "Bu oturumda hiç donanım okuma hatası yok."},
    "Back up data immediately and run Surface Scan.",
    "Verilerinizi hemen yedekleyin ve Yüzey Taraması yapın."};

// As with the read errors, the calm text is true only for a count of zero.
inline constexpr GeneratedRowTexts kernelWriteErrorsRow{
    {"krn-write-err", "KRN-02", "Kernel Hardware Write Errors", "Çekirdek Donanım Yazma Hataları",
     SmartAttributeCategory::reliability,
     "Failed block write commands reported by the kernel's storage driver.",
     "Çekirdeğin depolama sürücüsünün bildirdiği başarısız yazma komutları.",
     "Zero hardware write errors.", "Hiç donanım yazma hatası yok."},
    "Stop writing and check cable/drive health immediately.",
    "Yazmayı durdurun ve kablo/disk sağlığını kontrol edin."};

// One row covers both reads and writes, so the split between them has to be carried by the
// formatted value handed to makeAttributeRow; the explanation has no placeholder for it.
inline constexpr GeneratedRowTexts kernelRetriesRow{
    {"krn-retries", "KRN-03", "Kernel I/O Retries (Read / Write)", "Çekirdek G/Ç Tekrarları (Okuma / Yazma)",
     SmartAttributeCategory::interface,
     "Number of storage requests retried after transient timeout or weak-sector response.",
     "Zayıf sektör veya bağlantı kesintisi sonrası çekirdeğin tekrarlamak zorunda kaldığı G/Ç sayısı.",
     "Clean I/O channel with zero retries.", "Tekrarsız, kararlı veri yolu."},
    "Try another USB cable/port and run Quick Zone Surface Scan.",
    "Farklı bir USB kablosu/portu deneyin ve Yüzey Testi yapın."};

// Filed under usage rather than reliability, since latency is a measurement and not a count of
// failures. The calm text calls the value normal for the drive class, so the limit applied by the
// code that picks the text should depend on that class.
inline constexpr GeneratedRowTexts kernelReadLatencyRow{
    {"krn-read-lat", "KRN-04", "Average Kernel Read Latency", "Ortalama Çekirdek Okuma Gecikmesi",
     SmartAttributeCategory::usage,
     "Mean hardware response time for read operations measured by the kernel's block layer.",
     "Çekirdeğin blok katmanında ölçülen ortalama donanım okuma yanıt süresi.",
     "Normal response latency for this drive class.", "Bu disk sınıfı için normal okuma gecikmesi."},
    "Elevated latency can signal weak sectors or bus congestion.",
    "Yüksek gecikme zayıf sektör veya USB darboğazı gösterebilir."};

// The attention remedy points to the cable and free space, unlike the read row, which names weak
// sectors and bus congestion.
inline constexpr GeneratedRowTexts kernelWriteLatencyRow{
    {"krn-write-lat", "KRN-05", "Average Kernel Write Latency", "Ortalama Çekirdek Yazma Gecikmesi",
     SmartAttributeCategory::usage,
     "Mean hardware response time for write operations measured by the kernel's block driver.",
     "Çekirdeğin blok sürücüsünün ölçtüğü ortalama yazma yanıt süresi.",
     "Normal write latency.", "Normal yazma gecikmesi."},
    "Check cable speed and available free space.",
    "Kablo hızını ve disk boş alanını kontrol edin."};

// The explanation is the same in both states, so {chipset} and {vidPid} must be passed even when
// the link is fast and the calm remedy is shown.
inline constexpr GeneratedRowTexts usbLinkSpeedRow{
    {"usb-link-speed", "USB-01", "USB Hardware Link Speed", "USB Donanım Bağlantı Hızı",
     SmartAttributeCategory::interface,
     "Negotiated USB PHY link speed reported by the kernel's USB device ({chipset}, {vidPid}).",
     "Çekirdeğin USB aygıtının bildirdiği USB bağlantı hızı ({chipset}, {vidPid}).",
     "High-speed SuperSpeed USB link active.", "Yüksek hızlı SuperSpeed USB bağlantısı aktif."},
    "Use a direct USB-C / USB 3.x port and SuperSpeed data cable.",
    "Doğrudan USB-C / USB 3.x portu ve kaliteli veri kablosu kullanın."};

// The calm text states that UASP is active, so a drive on BOT needs the attention text.
inline constexpr GeneratedRowTexts usbTransportRow{
    {"usb-transport", "USB-02", "USB Storage Transport Protocol", "USB Depolama Aktarım Protokolü",
     SmartAttributeCategory::interface,
     "UASP supports parallel queued commands and lower CPU overhead; legacy BOT serializes commands one at a time.",
     "UASP paralel komut kuyruğu ve yüksek hız sunar; eski BOT protokolü komutları tek tek işler.",
     "Optimal UASP driver active.", "En verimli UASP sürücüsü aktif."},
    "Connect via a USB 3.x port/cable that supports UASP if available.",
    "Mümkünse UASP destekleyen bir USB 3.x portu/kablosu kullanın."};

// The calm remedy makes two claims, enough power and no bus faults, so it fits only when both
// hold: a 3000 mA port with one over-current event still needs attention. Adjacent literals are
// joined before formatting, so a placeholder at the start of a continued line works as usual.
inline constexpr GeneratedRowTexts usbPortPowerRow{
    {"usb-port-power", "USB-03", "USB Port Power Budget & Bus Errors", "USB Port Güç Limiti ve Hat Hataları",
     SmartAttributeCategory::power,
     "Hardware power limit and bus error counters of the USB port (Over-Current: {overCurrent}, Enum: "
     "{enumeration}, Connects: {connects}).",
     "USB portunun donanım akım limiti ve hat sayaçları (Aşırı Akım: {overCurrent}, Tanıma Hatası: "
     "{enumeration}, Bağlantı: {connects}).",
     "Ample USB port power and zero bus faults.", "Yeterli USB port gücü ve sıfır hat hatası."},
    "Use a direct USB-C port of the computer (3000 mA) instead of a 500 mA passive USB hub.",
    "500 mA pasif hub yerine doğrudan bilgisayarın USB-C portunu (3000 mA) kullanın."};

// A plain AttributeRowTexts, because geometry has no state that needs attention; it goes to
// makeAttributeRow directly, without texts().
inline constexpr AttributeRowTexts geometryRow{
    "hw-geometry", "HW-01", "Sector Geometry & Partition Table", "Sektör Geometrisi & Bölüm Tablosu",
    SmartAttributeCategory::usage,
    "Physical/logical sector alignment and partition table format of the kernel's block device.",
    "Çekirdeğin blok aygıtından okunan fiziksel/mantıksal sektör boyutu ve bölümleme tablosu.",
    "Informational hardware geometry.", "Bilgilendirme amaçlı donanım geometrisidir."};

// For TRIM the "attention" remedy is the one shown when the controller reports it on.
inline constexpr GeneratedRowTexts trimRow{
    {"hw-trim", "HW-02", "TRIM / UNMAP Garbage Collection", "TRIM / UNMAP Flash Temizleme",
     SmartAttributeCategory::wear,
     "Indicates whether the kernel reports hardware UNMAP/TRIM block reclamation on this controller.",
     "Çekirdeğin bu denetleyicide donanımsal TRIM / UNMAP desteği bildirip bildirmediğini gösterir.",
     "Standard behavior on mechanical HDDs and some USB bridges.",
     "Mekanik HDD'ler ve bazı USB köprülerinde olağan durumdur."},
    "TRIM / UNMAP is enabled by the kernel.",
    "TRIM / UNMAP çekirdek tarafından etkin."};

}  // namespace drevon::externaltexts

/*
 * Turns an ATA attribute number into bilingual text and a category for display. A lookup first
 * asks whether the number is a wear indicator on the given drive model, which can redirect it to
 * the shared life-left entry, then searches a fixed table. Numbers the table lacks get a generic
 * answer built around the name the caller passes in. Nothing here changes at run time, so a result
 * depends on the arguments alone.
 */
#include "DrevonCore/Engine/ATASmartKnowledgeBase.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

// One row of the table. An entry with a single number repeats it, as in {5, 5}: a second element
// left out would become 0, and the row would then also match attribute 0.
struct KnownAttribute {
    // Two identifiers share one entry where vendors report the same thing under either number.
    std::array<std::int64_t, 2> ids;
    // The views point at string literals, which live as long as the program, so the table owns no
    // text; the lookup copies it into strings for the caller.
    std::string_view nameEN;
    std::string_view nameTR;
    // Comes from the row found, so a redirected number takes the category of the entry it is sent
    // to: 177 on a matching model is wear, not the reliability of the generic answer.
    SmartAttributeCategory category;
    std::string_view explanationEN;
    std::string_view explanationTR;
    std::string_view remediationEN;
    std::string_view remediationTR;
};

using C = SmartAttributeCategory;

// The size is written out, so a new entry needs the 15 raised too. A size larger than the list
// would compile and leave blank rows with ids {0, 0}. No number stands in two rows; if one did,
// the search would return the earlier row.
const std::array<KnownAttribute, 15> knownAttributes{{
    {{1, 1}, "Read Error Rate", "Okuma Hata Oranı", C::reliability,
     "Frequency of hardware read errors from the disk surface (Seagate drives encode vendor counters here).",
     "Disk yüzeyinden okuma sırasında oluşan donanım hata sıklığı (Seagate diskler ham sayaç tutar).",
     "Watch normalized value vs threshold.",
     "Normalleştirilmiş değerin eşik altına düşüp düşmediğini izleyin."},
    {{5, 5}, "Reallocated Sectors Count", "Yeniden Atanan Bozuk Sektörler", C::reliability,
     "Damaged sectors permanently remapped to reserve spare sectors. Classic early warning of surface wear.",
     "Hasar görüp yedek alana kalıcı olarak taşınan bozuk sektör sayısı. Yüzey aşınmasının en önemli erken "
     "göstergesidir.",
     "Back up immediately; replace if count increases.",
     "Hemen yedek alın; sayı artıyorsa diski değiştirin."},
    {{9, 9}, "Power-On Hours", "Toplam Çalışma Saati", C::usage,
     "Cumulative hours the drive has been powered on.",
     "Diskin bugüne kadar elektrik altında çalıştığı toplam saat.",
     "Drives over 30,000–40,000 hours warrant proactive backup hygiene.",
     "30.000–40.000 saati aşan disklerde düzenli yedekleme kritik önemdedir."},
    {{10, 10}, "Spin Retry Count", "Motor Kalkış Tekrar Sayısı", C::power,
     "Failed attempts to spin mechanical platters up to full RPM.",
     "Mekanik disk plakalarının hedef devir hızına ulaşamadığı başarısız kalkış denemeleri.",
     "Inspect power supply/USB cable; back up immediately.",
     "Güç beslemesini/USB kablosunu kontrol edin ve hemen yedek alın."},
    {{12, 12}, "Power Cycle Count", "Açılış / Güç Döngüsü", C::power,
     "Total full power-on/off cycles.",
     "Toplam tam açılma/kapanma döngüsü.",
     "Informational metric.",
     "Bilgilendirme amaçlı sayaçtır."},
    {{187, 187}, "Reported Uncorrectable Errors", "Düzeltilemeyen Okuma Hataları", C::reliability,
     "Errors that hardware ECC could not recover.",
     "Donanımsal ECC hata düzeltmesinin kurtaramadığı okuma hataları.",
     "High failure predictor — back up and clone immediately.",
     "Yüksek arıza göstergesi — hemen yedek alın ve klonlayın."},
    {{188, 188}, "Command Timeout", "Komut Zaman Aşımı", C::interface,
     "Aborted I/O operations due to drive unresponsiveness or cable dropouts.",
     "Diskin yanıt verememesi veya kablo kopması nedeniyle iptal edilen I/O komutları.",
     "Check cable and power stability.",
     "Kablo ve güç bağlantısının kararlılığını kontrol edin."},
    {{190, 194}, "Drive Temperature", "Disk Sıcaklığı", C::temperature,
     "Internal chassis or airflow temperature in Celsius.",
     "Disk içi veya hava akışı sıcaklığı (°C).",
     "Keep HDDs below 50°C and SSDs below 65°C.",
     "HDD'leri 50°C, SSD'leri 65°C altında tutmaya çalışın."},
    {{196, 196}, "Reallocation Event Count", "Sektör Taşıma Olay Sayısı", C::reliability,
     "Total attempts (successful or failed) to remap bad sectors.",
     "Bozuk sektörleri yedek alana taşıma girişimlerinin toplam sayısı.",
     "Monitor closely and back up important data.",
     "Yakından takip edin ve önemli verileri yedekleyin."},
    {{197, 197}, "Current Pending Sector Count", "Bekleyen Kararsız Sektör Sayısı", C::reliability,
     "Unstable sectors awaiting remapping due to read failures — strongest short-term disk failure signal.",
     "Okuma hatası verdiği için taşınmayı bekleyen kararsız sektörler — kısa vadeli arızanın en güçlü "
     "habercisidir.",
     "Back up immediately; avoid writing new data to this drive.",
     "Derhal yedek alın; bu diske yeni veri yazmaktan kaçının."},
    {{198, 198}, "Offline Uncorrectable Sectors", "Çevrimdışı Düzeltilemeyen Sektörler", C::reliability,
     "Unrecoverable bad sectors found during background self-checks.",
     "Arka plan taramalarında tespit edilen kurtarılamaz bozuk sektör sayısı.",
     "Active surface damage — migrate data to a healthy disk.",
     "Aktif yüzey hasarı — verileri sağlıklı bir diske aktarın."},
    {{199, 199}, "UDMA CRC Error Count", "UDMA CRC Kablo / Veri Yolu Hatası", C::interface,
     "Data checksum mismatches across the SATA/USB cable, usually a bad cable or loose port rather than bad "
     "platters.",
     "SATA/USB kablosu üzerinden geçen veride bozulma. Genellikle disk değil arızalı kablo veya gevşek port "
     "kaynaklıdır.",
     "Swap SATA/USB cable and check if the count stops rising.",
     "SATA/USB kablosunu değiştirin ve sayacın artmayı durdurduğunu doğrulayın."},
    {{231, 233}, "SSD Life Left / Media Wearout", "Kalan SSD Ömrü / Flash Aşınması", C::wear,
     "Remaining estimated NAND flash erase-cycle endurance.",
     "Tahmini kalan NAND flash yazma/silme ömrü.",
     "Plan replacement when remaining life drops under 15%.",
     "Kalan ömür %15'in altına indiğinde disk değişimi planlayın."},
    {{241, 241}, "Total Host Writes (LBA)", "Toplam Yazılan Veri", C::usage,
     "Lifetime data written to the drive.",
     "Diske ömrü boyunca yazılan toplam veri.",
     "Track write rate over time.",
     "Zaman içindeki yazma hızını takip edin."},
    {{242, 242}, "Total Host Reads (LBA)", "Toplam Okunan Veri", C::usage,
     "Lifetime data read from the drive.",
     "Diskten ömrü boyunca okunan toplam veri.",
     "Informational metric.",
     "Bilgilendirme amaçlı sayaçtır."},
}};

// Must stay one of the ids in the table, or redirected wear attributes would fall through to the
// generic answer.
constexpr std::int64_t kLifeLeftID = 231;

// Samsung's SATA SSDs count their wear in 177, retail ("Samsung SSD 860 EVO 500GB", "Samsung
// Portable SSD T5") and OEM ("SAMSUNG MZ7LN256HCHP-000L7") alike. Other drives use 177 for other
// things (a wear range delta, a vendor counter), so the number alone says nothing.
bool keepsWearIn177(std::string_view modelName) {
    // Lowercasing lets one set of lower-case patterns match both "Samsung SSD" and "SAMSUNG
    // MZ7LN".
    const auto model = host::lowercased(modelName);
    // The brand has to open the name; an empty name or one that only mentions it later gives
    // false.
    if (!model.starts_with("samsung")) return false;
    // Retail names match on "ssd", OEM names on " mz". The space makes "mz" start a word, so those
    // letters inside another word do not count. A Samsung drive with neither, such as a hard disk,
    // is turned down.
    return model.find("ssd") != std::string::npos || model.find(" mz") != std::string::npos;
}

}  // namespace

// Shared by the lookup below and by users of the header, so the explanation shown for an attribute
// and its treatment as wear rest on the same test.
bool isWearIndicator(std::int64_t id, std::string_view modelName) {
    // The model name is examined for 177 only; 231 and 233 are settled before it is read.
    return id == 231 || id == 233 || (id == 177 && keepsWearIn177(modelName));
}

// Searches by the redirected number and falls back to a generic answer. For 177 on "Samsung SSD
// 860 EVO 500GB" it looks up 231 and returns the life-left entry; on a model that fails the test,
// 177 is in no row and keeps its fallback name. That name is used for unlisted numbers only:
// attribute 5 gets the table's name whatever the drive calls it.
ATAAttributeMeta SmartDiagnosticsEngine::ataAttributeKnowledge(std::int64_t id, std::string_view fallbackName,
                                                               std::string_view modelName) {
    // A family's own wear attribute is explained as the common life-left one.
    const auto known = isWearIndicator(id, modelName) ? kLifeLeftID : id;
    for (const auto& entry : knownAttributes) {
        // Compares with the redirected number, not with id, since 177 itself is in no row. Either
        // of a row's two numbers will do, so 190 and 194 both give the temperature entry.
        if (std::find(entry.ids.begin(), entry.ids.end(), known) != entry.ids.end()) {
            // Filled by position, with the category third, between the names and the explanations;
            // the order must follow the fields of ATAAttributeMeta.
            return {std::string(entry.nameEN),        std::string(entry.nameTR),        entry.category,
                    std::string(entry.explanationEN), std::string(entry.explanationTR), std::string(entry.remediationEN),
                    std::string(entry.remediationTR)};
        }
    }
    // Vendor-specific attributes keep the name the drive (or smartctl's database) gave them; the reader's own
    // name for an attribute nobody named is said in each language.
    std::string name(fallbackName);
    // Works on the copy, so "Wear_Leveling_Count" becomes "Wear Leveling Count" while fallbackName
    // keeps its underscores for the comparison that follows.
    std::replace(name.begin(), name.end(), '_', ' ');
    // True only for the exact placeholder, such as "ATA_Attr_177" for 177. The prefix has to agree
    // with the one the reader writes; otherwise the name would count as a real one and appear
    // unchanged in the Turkish text.
    const bool unnamed = fallbackName == "ATA_Attr_" + std::to_string(id);
    // For an unnamed 177 the names are "ATA Attr 177" and "ATA Özniteliği 177"; a real vendor name
    // is the same in both languages, as there is no translation for it. An empty fallback name
    // gives two empty names. The remaining texts claim nothing about the attribute's meaning, and
    // the category is a fixed default.
    return {name,
            unnamed ? "ATA Özniteliği " + std::to_string(id) : name,
            SmartAttributeCategory::reliability,
            "Vendor-reported S.M.A.R.T. telemetry attribute.",
            "Üretici tarafından raporlanan S.M.A.R.T. telemetri özniteliği.",
            "Compare current value against threshold.",
            "Güncel değeri üretici eşiğiyle karşılaştırın."};
}

}  // namespace drevon

#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"

#include "HostPlatform/Iso8601.hpp"

namespace samples {

using namespace drevon;

SmartAttributeItem ataAttribute(SmartAttributeSeverity severity) {
    return SmartAttributeItem{
        .id = "ata-5",
        .attributeID = 5,
        .code = "ID 005",
        .nameEN = "Reallocated Sectors Count",
        .nameTR = "Yeniden Atanan Sektör Sayısı",
        .category = SmartAttributeCategory::reliability,
        .rawValue = 24,
        .formattedValue = "24",
        .normalizedValue = 98,
        .worstValue = 98,
        .threshold = 10,
        .isPreFail = true,
        .severity = severity,
        .explanationEN = "Sectors moved to the spare area after read or write failures.",
        .explanationTR = "Okuma veya yazma hatalarından sonra yedek alana taşınan sektörler.",
        .remediationEN = "Back up the drive and watch whether the count grows.",
        .remediationTR = "Diski yedekleyin ve sayının artıp artmadığını izleyin.",
    };
}

FailurePredictionAlert alert(SmartAttributeSeverity severity) {
    return FailurePredictionAlert{
        .id = "ata-pending-sectors",
        .severity = severity,
        .titleEN = "8 sectors waiting to be remapped",
        .titleTR = "8 sektör yeniden atanmayı bekliyor",
        .detailEN = "The drive could not read these sectors.",
        .detailTR = "Disk bu sektörleri okuyamadı.",
        .actionEN = "Copy your data off this drive now; Pelorin can rescue what is unreadable.",
        .actionTR = "Verilerinizi hemen bu diskten kopyalayın; Pelorin okunamayanları kurtarabilir.",
        .suggestPelorin = true,
    };
}

NVMeExtendedTelemetry nvmeTelemetry() {
    return NVMeExtendedTelemetry("disk0", std::string("disk0"), "APPLE SSD AP1024Z", "0ba0147a2c3e4f01", "1161.100.",
                                 NVMeCriticalWarningFlags{0}, 38, {38, 41}, 100, 99, 3, 48'213'504'000'000.0,
                                 39'870'208'000'000.0, 912'334'005, 640'211'876, 3'412, 1'847, 4'120, 42, 0, 0, 0, 0,
                                 0, 0, *host::iso8601::parse("2026-12-14T04:27:34Z"));
}

}  // namespace samples

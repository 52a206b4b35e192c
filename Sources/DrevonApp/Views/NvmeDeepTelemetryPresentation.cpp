/*
 * Turns NVMe health-log figures into the card's title, its read-and-busy line, the
 * critical-warning pills and the sensor chips. Pills come from a table that pairs a mask bit with
 * its wording in both states and both languages, and chips take their colour from two fixed
 * temperature limits. The functions hold no state, so equal input gives equal output.
 */
#include "DrevonApp/Views/NvmeDeepTelemetryPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <array>

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

namespace {

// Both limits are inclusive: 54 °C keeps the accent colour, 55 and 67 °C are amber, 68 °C is red.
constexpr std::int64_t warmSensorCelsius = 55;
constexpr std::int64_t hotSensorCelsius = 68;

// What each bit's pill reads while the bit is clear, then while it is raised.
struct PillWords {
    std::uint8_t bit;
    const char* clearEN;
    const char* clearTR;
    const char* raisedEN;
    const char* raisedTR;
};

// The order of the rows is the order of the pills. Each row holds a single bit, as it is tested as
// a mask.
constexpr std::array pillWords{
    PillWords{0x01, "Spare OK", "Yedek Blok OK", "Spare Low", "Yedek Blok Az"},
    PillWords{0x02, "Thermal OK", "Sıcaklık OK", "Thermal Alert", "Sıcaklık Uyarısı"},
    PillWords{0x04, "Reliability OK", "Güvenilirlik OK", "Reliability Degraded", "Güvenilirlik Düştü"},
    PillWords{0x08, "Writable Mode", "Yazma Modu OK", "Read-Only Mode", "Salt Okunur Mod"},
};

vyra::VyraColor sensorColor(std::int64_t celsius) {
    // The higher limit is tested first; the other way round, 68 °C would already match the warm
    // limit and never turn red.
    if (celsius >= hotSensorCelsius) return StudioColors::alertRed();
    if (celsius >= warmSensorCelsius) return StudioColors::temperatureAmber();
    return SmartVisualStyle::accent();
}

}  // namespace

std::string nvmeCardTitle(vyra::VyraLanguage language) {
    return studioText("NVMe Log Page 0x02 Hardware Sensors & Bit Flags",
                         "NVMe Log Page 0x02 Donanım Sensörleri ve Kritik Bitler", language);
}

std::string nvmeReadAndBusyText(const NVMeExtendedTelemetry& nvme, vyra::VyraLanguage language) {
    // Both translations must keep the same placeholders in the same order, since they share one
    // argument list. Terabytes are decimal: 1500000000000 bytes and 90 minutes read "Read 1.50 TB
    // · Busy 90 m".
    return fmt::sprintf(studioText("Read %.2f TB · Busy %llu m", "Okunan %.2f TB · Meşgul %llu dk", language),
                        nvme.totalBytesRead / 1e12,
                        static_cast<unsigned long long>(nvme.controllerBusyMinutes));
}

std::vector<CriticalWarningPill> criticalWarningPills(const NVMeCriticalWarningFlags& flags,
                                                      vyra::VyraLanguage language) {
    std::vector<CriticalWarningPill> pills;
    for (const auto& words : pillWords) {
        // A mask of 0x05 raises the spare and reliability pills and leaves the other two clear.
        // Bits without a row in the table have no effect.
        const bool raised = (flags.rawMask & words.bit) != 0;
        pills.push_back({raised ? studioText(words.raisedEN, words.raisedTR, language)
                                : studioText(words.clearEN, words.clearTR, language),
                         raised});
    }
    return pills;
}

std::vector<SensorChip> sensorChips(const NVMeExtendedTelemetry& nvme) {
    std::vector<SensorChip> chips;
    for (std::size_t index = 0; index < nvme.sensorTempsCelsius.size(); ++index) {
        const auto celsius = nvme.sensorTempsCelsius[index];
        // Sensors are numbered from one by their position in the list, so the first reading of 41
        // reads "S1: 41°C".
        chips.push_back({fmt::format("S{}: {}°C", index + 1, celsius), sensorColor(celsius)});
    }
    return chips;
}

}  // namespace drevon::app

#include "DrevonApp/Views/NvmeDeepTelemetryPresentation.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <array>

#include "DrevonApp/Views/SmartVisualStyle.hpp"

namespace drevon::app {

namespace {

constexpr std::int64_t warmSensorCelsius = 55;
constexpr std::int64_t hotSensorCelsius = 68;

struct PillWords {
    std::uint8_t bit;
    const char* en;
    const char* tr;
};

constexpr std::array pillWords{
    PillWords{0x01, "Spare OK", "Yedek Blok OK"},
    PillWords{0x02, "Thermal OK", "Sıcaklık OK"},
    PillWords{0x04, "Reliability OK", "Güvenilirlik OK"},
    PillWords{0x08, "Writable Mode", "Yazma Modu OK"},
};

vyra::VyraColor sensorColor(std::int64_t celsius) {
    if (celsius >= hotSensorCelsius) return StudioColors::alertRed();
    if (celsius >= warmSensorCelsius) return StudioColors::temperatureAmber();
    return SmartVisualStyle::accent();
}

}  // namespace

std::string nvmeCardTitle(vyra::VyraLanguage language) {
    return studioText("NVMe Log Page 0x02 Hardware Sensors & Bit Flags",
                         "NVMe Log Page 0x02 Donanım Sensörleri ve Kritik Bitler", language);
}

std::string nvmeReadAndBusyText(const NVMeExtendedTelemetry& nvme) {
    return fmt::sprintf("Read %.2f TB · Busy %llu m", nvme.totalBytesRead / 1e12,
                        static_cast<unsigned long long>(nvme.controllerBusyMinutes));
}

std::vector<CriticalWarningPill> criticalWarningPills(const NVMeCriticalWarningFlags& flags,
                                                      vyra::VyraLanguage language) {
    std::vector<CriticalWarningPill> pills;
    for (const auto& words : pillWords) {
        pills.push_back({studioText(words.en, words.tr, language), (flags.rawMask & words.bit) != 0});
    }
    return pills;
}

std::vector<SensorChip> sensorChips(const NVMeExtendedTelemetry& nvme) {
    std::vector<SensorChip> chips;
    for (std::size_t index = 0; index < nvme.sensorTempsCelsius.size(); ++index) {
        const auto celsius = nvme.sensorTempsCelsius[index];
        chips.push_back({fmt::format("S{}: {}°C", index + 1, celsius), sensorColor(celsius)});
    }
    return chips;
}

}  // namespace drevon::app

// The bridge chipsets a USB storage device's vendor and product identifiers point to.

#include <algorithm>
#include <optional>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {

namespace {

// One row of the lookup table; the name is a string literal, so it outlives every lookup.
struct ChipsetEntry {
    std::uint16_t vendorID;
    std::optional<std::uint16_t> productID;  // none: any product of the vendor
    const char* name;
};

// Per vendor, the known products come before the vendor's catch-all entry.
constexpr ChipsetEntry kChipsets[] = {
    {0x04E8, std::nullopt, "Samsung Portable SSD Bridge"},
    {0x0634, std::nullopt, "Micron / Crucial SSD Bridge"},
    {0x0781, std::nullopt, "SanDisk / WD Flash Controller"},
    {0x0BC2, std::nullopt, "Seagate USB Bridge"},
    {0x0BDA, 0x9210, "Realtek RTL9210B NVMe/SATA Bridge"},
    {0x0BDA, 0x9201, "Realtek RTL9210B NVMe/SATA Bridge"},
    {0x0BDA, std::nullopt, "Realtek USB Storage Bridge"},
    {0x1058, std::nullopt, "Western Digital USB Bridge"},
    {0x13FD, std::nullopt, "Initio USB-SATA Bridge"},
    {0x152D, 0x0567, "JMicron JMS567/578 SATA Bridge"},
    {0x152D, 0x0578, "JMicron JMS567/578 SATA Bridge"},
    {0x152D, 0x0583, "JMicron JMS583 NVMe Bridge"},
    {0x152D, std::nullopt, "JMicron USB Storage Bridge"},
    {0x174C, 0x1153, "ASMedia ASM1153E SATA Bridge"},
    {0x174C, 0x55AA, "ASMedia ASM1153E SATA Bridge"},
    {0x174C, 0x2362, "ASMedia ASM2362/2364 NVMe Bridge"},
    {0x174C, 0x2364, "ASMedia ASM2362/2364 NVMe Bridge"},
    {0x174C, std::nullopt, "ASMedia USB-SATA/NVMe Bridge"},
    {0x2109, std::nullopt, "VIA Labs USB Storage Bridge"},
    {0x30DE, std::nullopt, "KIOXIA USB-NVMe Controller"},
};

}  // namespace

// Looks the identifiers up in the table first and uses the vendor's name only when no row matches,
// so a listed vendor gets the table's wording whatever name the device reports.
std::string KernelDriverTelemetryReader::identifyUSBBridgeChipset(std::uint16_t vendorID, std::uint16_t productID,
                                                                  std::string_view vendorName) {
    // The first matching row wins. 0x0BDA with 0x9210 stops at the RTL9210B row, while 0x0BDA with
    // 0x1234 passes both product rows and ends at the vendor's catch-all; a catch-all placed first
    // would hide the products after it.
    const auto* match = std::find_if(std::begin(kChipsets), std::end(kChipsets), [&](const ChipsetEntry& entry) {
        return entry.vendorID == vendorID && (!entry.productID || *entry.productID == productID);
    });
    if (match != std::end(kChipsets)) return match->name;
    // A name made only of whitespace becomes empty here and falls through to the generic text,
    // instead of giving a label that starts with blanks.
    const auto vendor = host::trimmingWhitespaceAndNewlines(vendorName);
    if (!vendor.empty()) return vendor + " USB Bridge";
    return "Generic USB Storage Bridge";
}

}  // namespace drevon

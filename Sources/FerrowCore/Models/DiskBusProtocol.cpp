/*
 * Turns the bus text and flags of a disk into one bus kind, and maps each kind to and from its
 * text through a single table. Detection runs from the strongest evidence to the weakest: the
 * image flag, a named bus, the virtual flag, then network file-sharing words.
 */
#include "FerrowCore/Models/DiskBusProtocol.hpp"

#include "HostPlatform/RawEnum.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace ferrow {
namespace {

constexpr auto table = host::makeRawTable<DiskBusProtocol, std::string_view>({
    {DiskBusProtocol::appleFabric, "Apple NVMe"},
    {DiskBusProtocol::thunderbolt, "Thunderbolt"},
    {DiskBusProtocol::usb, "USB"},
    {DiskBusProtocol::sata, "SATA"},
    {DiskBusProtocol::sdCard, "SD Card"},
    {DiskBusProtocol::diskImage, "Disk Image"},
    {DiskBusProtocol::network, "Network"},
    {DiskBusProtocol::unknown, "Storage"},
});
// Kept at namespace scope because allCases hands out a reference to it. A new bus needs an enum
// value, a table row and a larger array size in the header.
constexpr auto cases = table.allCases();

// First hit wins: "nvme" must beat "sd" in texts such as "NVMe SSD".
constexpr std::pair<std::string_view, DiskBusProtocol> knownBuses[] = {
    {"apple fabric", DiskBusProtocol::appleFabric}, {"nvme", DiskBusProtocol::appleFabric},
    {"pci-express", DiskBusProtocol::appleFabric},  {"thunderbolt", DiskBusProtocol::thunderbolt},
    {"usb", DiskBusProtocol::usb},                  {"sata", DiskBusProtocol::sata},
    {"secure digital", DiskBusProtocol::sdCard},    {"sd", DiskBusProtocol::sdCard},
};

constexpr std::string_view networkMarkers[] = {"smb", "nfs", "afp"};

}  // namespace

std::string_view rawValue(DiskBusProtocol bus) { return table.raw(bus); }

std::optional<DiskBusProtocol> fromRawValue(host::Tag<DiskBusProtocol>, std::string_view raw) {
    return table.find(raw);
}

const std::array<DiskBusProtocol, 8>& allCases(host::Tag<DiskBusProtocol>) { return cases; }

DiskBusProtocol detectDiskBusProtocol(std::string_view bus, bool isDiskImage, bool isVirtual) {
    if (isDiskImage) return DiskBusProtocol::diskImage;
    // The markers are all lower case, so the text has to be lowered before the substring searches.
    const std::string text = host::lowercased(bus);
    for (const auto& [marker, result] : knownBuses) {
        if (text.find(marker) != std::string::npos) return result;
    }
    // Tested after the named buses, so a virtual disk reporting "USB" stays usb, yet before the
    // network words, so a virtual disk whose text holds "smb" counts as a disk image.
    if (isVirtual || text.find("disk image") != std::string::npos) return DiskBusProtocol::diskImage;
    for (const auto marker : networkMarkers) {
        if (text.find(marker) != std::string::npos) return DiskBusProtocol::network;
    }
    return DiskBusProtocol::unknown;
}

}  // namespace ferrow

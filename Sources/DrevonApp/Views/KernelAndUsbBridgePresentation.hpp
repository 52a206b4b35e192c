#pragma once
// How the kernel I/O and USB bridge card presents what the system reports about a drive: the four kernel
// counter cells, the link chip's colour and the chips of the USB bridge and of the hardware.

#include <vector>

#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "DrevonCore/Models/DriveReportEnumerations.hpp"
#include "DrevonCore/Models/HardwareAndBaselineModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"

namespace drevon::app {

std::string kernelCardTitle(vyra::VyraLanguage language);
// Errors, retries, mean latency and session traffic, each as read and write.
std::vector<TelemetryCell> kernelCounterCells(const KernelDriverTelemetry& kernel, vyra::VyraLanguage language);
// Orange for a link of USB 2.0 or slower, the accent otherwise.
vyra::VyraColor usbLinkTierColor(USBLinkSpeedTier tier);
// Chipset, identifiers, transport, then port power and serial number when known. A mechanical drive on a port
// that supplies at most 500 mA gets the warning bolt.
std::vector<TelemetryChip> usbBridgeChips(const USBBridgeTelemetry& bridge, DriveMediumKind mediumKind);
// Sector geometry, partition scheme, then one chip per supported feature.
std::vector<TelemetryChip> hardwareChips(const DriveHardwareCapabilities& hardware, vyra::VyraLanguage language);

}  // namespace drevon::app

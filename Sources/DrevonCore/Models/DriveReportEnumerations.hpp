#pragma once
// The enumerations every drive finding is classified by: severity, attribute group, health grade,
// medium, where the health data came from, and the studio tab.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "HostPlatform/JsonFwd.hpp"

namespace drevon {

// Ordered by seriousness, so the most serious of several findings is their maximum.
enum class SmartAttributeSeverity { ok, advisory, warning, critical };

std::string_view rawValue(SmartAttributeSeverity severity);
std::optional<SmartAttributeSeverity> fromRawValue(host::Tag<SmartAttributeSeverity>, std::string_view raw);

enum class SmartAttributeCategory { reliability, wear, temperature, interface, usage, power };

std::string_view rawValue(SmartAttributeCategory category);
std::optional<SmartAttributeCategory> fromRawValue(host::Tag<SmartAttributeCategory>, std::string_view raw);
const std::array<SmartAttributeCategory, 6>& allCases(host::Tag<SmartAttributeCategory>);
std::string_view labelEN(SmartAttributeCategory category);
std::string_view labelTR(SmartAttributeCategory category);

enum class DriveHealthGrade { excellent, good, warning, critical, failing, unknown };

std::string_view rawValue(DriveHealthGrade grade);
std::optional<DriveHealthGrade> fromRawValue(host::Tag<DriveHealthGrade>, std::string_view raw);
const std::array<DriveHealthGrade, 6>& allCases(host::Tag<DriveHealthGrade>);
std::string_view labelEN(DriveHealthGrade grade);
std::string_view labelTR(DriveHealthGrade grade);

// The one grading rule of every scorer. No score is unknown; 0 and anything outside 0…100 is failing.
DriveHealthGrade driveHealthGradeFrom(std::optional<std::int64_t> score);

// The raw value is also the English text.
enum class DriveMediumKind { nvmeSSD, sataSSD, hdd, usbFlash, virtualImage, unknown };

std::string_view rawValue(DriveMediumKind kind);
std::optional<DriveMediumKind> fromRawValue(host::Tag<DriveMediumKind>, std::string_view raw);
std::string_view labelTR(DriveMediumKind kind);

// The raw value is also the English text.
enum class SmartTelemetrySource { nativeIOKitNVMe, nativeIOKitATA, smartctlJSON, diskutilBasic, unavailableUSBBridge };

std::string_view rawValue(SmartTelemetrySource source);
std::optional<SmartTelemetrySource> fromRawValue(host::Tag<SmartTelemetrySource>, std::string_view raw);
// Where the figures came from, as a person reads it: the stored value, except that the disk utility is named
// without the operating system it stood for.
std::string_view labelEN(SmartTelemetrySource source);
std::string_view labelTR(SmartTelemetrySource source);

// The tab of the studio window; the order is the sidebar's.
enum class DrevonTab { healthOverview, surfaceScan, integrityAndStress, historyAndReports, settings };

std::string_view rawValue(DrevonTab tab);
std::optional<DrevonTab> fromRawValue(host::Tag<DrevonTab>, std::string_view raw);
const std::array<DrevonTab, 5>& allCases(host::Tag<DrevonTab>);
inline std::string_view id(DrevonTab tab) { return rawValue(tab); }

}  // namespace drevon

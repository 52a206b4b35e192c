#pragma once
// Dates as the interface's texts write them (a Turkish screen shows Turkish dates whatever the process's locale;
// a language the studio has no texts of reads English texts and English dates), in the system's time zone.

#include <chrono>
#include <string>

#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app {

// The language's short date and short time, "12/15/26 9:30 PM" or "15.12.2026 21:30".
std::string studioShortDateTime(std::chrono::system_clock::time_point date, vyra::VyraLanguage language);
// The abbreviated month and the year, "Dec 2026" or "Ara 2026".
std::string studioMonthAndYear(std::chrono::system_clock::time_point date, vyra::VyraLanguage language);

}  // namespace drevon::app

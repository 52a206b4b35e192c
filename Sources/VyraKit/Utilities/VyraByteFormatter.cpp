#include "VyraKit/Utilities/VyraByteFormatter.hpp"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cmath>
#include <optional>

#include "VyraKit/Utilities/UserCharacters.hpp"

namespace vyra::VyraByteFormatter {
namespace {

// Rounds half away from zero; absent when the value is not finite or does not fit 64 bits.
std::optional<std::int64_t> roundedInteger(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

bool beginsLikeFormula(std::string_view text) {
    if (text.empty()) return false;
    constexpr std::string_view formulaStarts = "=+-@\t\r";
    if (formulaStarts.find(text.front()) == std::string_view::npos) return false;
    // "\r\n", or a sign carrying a combining mark, is a different character from the sign alone.
    return leadingCharacters(text, 1).size() == 1;
}

}  // namespace

std::string format(std::int64_t bytes) {
    const std::int64_t count = bytes < 0 ? 0 : bytes;
    const auto value = static_cast<double>(count);
    if (count < 1'000) return fmt::format("{} B", count);
    if (count < 1'000'000) return fmt::sprintf("%.1f KB", value / 1e3);
    if (count < 1'000'000'000) return fmt::sprintf("%.1f MB", value / 1e6);
    if (count < 1'000'000'000'000) return fmt::sprintf("%.2f GB", value / 1e9);
    return fmt::sprintf("%.2f TB", value / 1e12);
}

std::string formatRate(double bytesPerSecond) {
    const double rate = (std::isnan(bytesPerSecond) || bytesPerSecond < 0) ? 0.0 : bytesPerSecond;
    if (rate < 1e3) return fmt::format("{} B/s", static_cast<std::int64_t>(std::round(rate)));
    if (rate < 1e6) return fmt::sprintf("%.1f KB/s", rate / 1e3);
    if (rate < 1e9) return fmt::sprintf("%.1f MB/s", rate / 1e6);
    return fmt::sprintf("%.2f GB/s", rate / 1e9);
}

std::string formatDuration(double seconds) {
    const std::int64_t rounded = roundedInteger(seconds).value_or(0);
    const std::int64_t total = rounded < 0 ? 0 : rounded;
    const std::int64_t hours = total / 3600;
    const std::int64_t minutes = (total % 3600) / 60;
    const std::int64_t secs = total % 60;
    if (rounded < 3600) return fmt::format("{:02d}:{:02d}", minutes, secs);
    return fmt::format("{:d}:{:02d}:{:02d}", hours, minutes, secs);
}

double savingsPercent(std::int64_t original, std::int64_t optimized) {
    if (original < 1) return 0.0;
    // Subtracting as doubles keeps extreme arguments from overflowing the integer difference.
    const auto before = static_cast<double>(original);
    return (before - static_cast<double>(optimized)) / before * 100.0;
}

std::string csvSafeField(std::string_view text) {
    std::string field = "\"";
    if (beginsLikeFormula(text)) field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    field += '"';
    return field;
}

}  // namespace vyra::VyraByteFormatter

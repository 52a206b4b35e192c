#include "DrevonCLI/OptionRules.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace drevon::cli {
namespace {

using Kind = OptionValueKind;

constexpr double kUnbounded = static_cast<double>(std::numeric_limits<std::int64_t>::max());

// The bounds are the engines' own: a value past them would be moved to them without a word. Not here: "--reset" of
// `baseline`, whose missing value means every drive, and "--out" of `report`, which the command refuses itself.
constexpr std::array kOptions{
    ValuedOption{"panics", "--days", Kind::wholeNumber, 1, 36'500},
    ValuedOption{"scan", "--mode", Kind::text},
    ValuedOption{"scan", "--start", Kind::decimalNumber, 0, 100},
    ValuedOption{"scan", "--end", Kind::decimalNumber, 0, 100},
    ValuedOption{"scan", "--csv-out", Kind::text},
    ValuedOption{"scan", "--mapfile-out", Kind::text},
    ValuedOption{"verify-capacity", "--mb", Kind::wholeNumber, 4, 8192},
    ValuedOption{"consistency", "--mb", Kind::wholeNumber, 4, 2048},
    ValuedOption{"cache-cliff", "--mb", Kind::wholeNumber, 64, 4096},
    ValuedOption{"label", "--name", Kind::text},
    ValuedOption{"label", "--location", Kind::text},
    ValuedOption{"label", "--note", Kind::text},
    ValuedOption{"writers", "--top", Kind::wholeNumber, 1, kUnbounded},
    ValuedOption{"audit", "--hours", Kind::wholeNumber, 1, 72},
    ValuedOption{"audit", "--out", Kind::text},
    ValuedOption{"kernel-errors", "--hours", Kind::wholeNumber, 1, 168},
};

std::string rangeText(const ValuedOption& rule) {
    const auto noun = rule.kind == Kind::wholeNumber ? "a whole number" : "a number";
    if (rule.max >= kUnbounded) return fmt::format("{} of {} or more", noun, rule.min);
    return fmt::format("{} from {} to {}", noun, rule.min, rule.max);
}

// The number the option holds, read as every command reads it; none when it is no number.
std::optional<double> numberOf(const ValuedOption& rule, const CommandArguments& args) {
    // Two different fallbacks tell a value that is no number from any number.
    if (rule.kind == Kind::wholeNumber) {
        const auto low = args.integer(rule.option, 0);
        if (low != args.integer(rule.option, 1)) return std::nullopt;
        return static_cast<double>(low);
    }
    const auto low = args.decimal(rule.option, 0);
    if (low != args.decimal(rule.option, 1)) return std::nullopt;
    return low;
}

std::optional<std::string> refusal(const ValuedOption& rule, const CommandArguments& args) {
    if (std::find(args.all().begin(), args.all().end(), rule.option) == args.all().end()) return std::nullopt;
    const auto value = args.value(rule.option);
    const auto prefix = fmt::format("drevon {}: {} ", rule.command, rule.option);
    if (rule.kind == Kind::text) {
        // An empty text is the command's to judge (a path or an emptied field).
        if (value) return std::nullopt;
        return prefix + "needs a value";
    }
    if (!value) return prefix + "needs " + rangeText(rule);
    const auto number = numberOf(rule, args);
    if (number && *number >= rule.min && *number <= rule.max) return std::nullopt;
    return fmt::format("{}takes {}, not \"{}\"", prefix, rangeText(rule), *value);
}

// A range given by its two ends must start before it ends.
std::optional<std::string> rangeRefusal(std::string_view command, const CommandArguments& args) {
    if (command != "scan") return std::nullopt;
    const auto start = args.decimal("--start", 0);
    const auto end = args.decimal("--end", 100);
    if (start < end) return std::nullopt;
    return fmt::format("drevon scan: --start ({}) must be below --end ({}): the range to scan runs from start to end "
                       "in percent of the disk",
                       start, end);
}

}  // namespace

std::span<const ValuedOption> valuedOptions() { return kOptions; }

std::optional<std::string> optionRefusal(std::string_view command, const CommandArguments& args) {
    for (const auto& rule : kOptions) {
        if (rule.command != command) continue;
        if (auto line = refusal(rule, args)) return line;
    }
    return rangeRefusal(command, args);
}

}  // namespace drevon::cli

#pragma once
// The valued options of each command and the values they take. A value outside them (a number out of its range
// or not a number, a missing value, a range that ends before it starts) is refused with what would be taken,
// never bent to a bound or the default: a run on other figures than the ones typed would report on something
// nobody asked about.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "DrevonCLI/CommandArguments.hpp"

namespace drevon::cli {

enum class OptionValueKind { text, wholeNumber, decimalNumber };

struct ValuedOption {
    std::string_view command;
    std::string_view option;
    OptionValueKind kind = OptionValueKind::text;
    double min = 0;  // numbers only, both bounds included
    double max = 0;
};

// One row per command and option, in the order of the command table.
std::span<const ValuedOption> valuedOptions();

// The line that refuses the first unusable option `args` gives `command`; none when every one is usable.
std::optional<std::string> optionRefusal(std::string_view command, const CommandArguments& args);

}  // namespace drevon::cli

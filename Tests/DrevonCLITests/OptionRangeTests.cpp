// Every valued option of every command, given a value it does not take, is refused with what it takes: the
// command does nothing else and ends with status 2. A number is never bent to a bound or to the default.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "DrevonCLI/CommandTable.hpp"
#include "DrevonCLI/OptionRules.hpp"
#include "Support/BundleProgram.hpp"

namespace {

using drevon::cli::OptionValueKind;
using drevon::cli::ValuedOption;

const std::string kMacMini = "mac-mini-usb-ssd-failing-hdd";

// Values outside what the option takes, the option's name last when it is given no value at all.
std::vector<std::vector<std::string>> refusedValues(const ValuedOption& rule) {
    const std::string option(rule.option);
    std::vector<std::vector<std::string>> cases{{option}};
    if (rule.kind == OptionValueKind::text) return cases;
    const auto step = rule.kind == OptionValueKind::wholeNumber ? 1.0 : 0.5;
    cases.push_back({option, fmt::format("{}", rule.min - step)});
    if (rule.max < static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        cases.push_back({option, fmt::format("{}", rule.max + step)});
    }
    cases.push_back({option, "abc"});
    cases.push_back({option, "--json"});
    return cases;
}

TEST(OptionRanges, EveryValuedOptionOutsideItsRangeIsRefusedWithItsRange) {
    for (const auto& rule : drevon::cli::valuedOptions()) {
        ASSERT_NE(drevon::cli::findCommand(rule.command), nullptr) << rule.command;
        for (const auto& given : refusedValues(rule)) {
            std::vector<std::string> arguments{std::string(rule.command), "disk0"};
            arguments.insert(arguments.end(), given.begin(), given.end());
            SCOPED_TRACE(::testing::PrintToString(arguments));
            const auto run = testsupport::drevonOn(kMacMini, arguments);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.standardOutput, "");
            const auto prefix = fmt::format("drevon {}: {} ", rule.command, rule.option);
            EXPECT_TRUE(run.standardError.starts_with(prefix)) << run.standardError;
            // The refusal says what would be taken.
            const bool bounded = rule.max < static_cast<double>(std::numeric_limits<std::int64_t>::max());
            const auto range = rule.kind == OptionValueKind::text ? std::string("needs a value")
                               : bounded ? fmt::format("from {} to {}", rule.min, rule.max)
                                         : fmt::format("of {} or more", rule.min);
            EXPECT_NE(run.standardError.find(range), std::string::npos) << run.standardError;
        }
    }
}

TEST(OptionRanges, ValuesAtTheBoundsAreTaken) {
    for (const auto& rule : drevon::cli::valuedOptions()) {
        if (rule.kind == OptionValueKind::text) continue;
        for (const double bound : {rule.min, rule.max}) {
            if (bound >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) continue;
            const auto rules = drevon::cli::optionRefusal(
                rule.command, drevon::cli::CommandArguments({"disk0", std::string(rule.option), fmt::format("{}", bound)}));
            // A range's two ends are checked against each other as well: a bound is only ever refused for that.
            if (rules) {
                EXPECT_NE(rules->find("must be below"), std::string::npos) << *rules;
            }
        }
    }
}

TEST(OptionRanges, AScanRangeMustStartBeforeItEnds) {
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"--start", "50", "--end", "10"}, false},
        {{"--start", "50", "--end", "50"}, false},
        {{"--start", "100"}, false},
        {{"--end", "0"}, false},
        {{"--start", "25.5", "--end", "25.75"}, true},
        {{"--end", "100"}, true},
    };
    for (const auto& [options, taken] : cases) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> arguments{"/dev/rdisk3"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const auto refusal = drevon::cli::optionRefusal("scan", drevon::cli::CommandArguments(arguments));
        EXPECT_EQ(!refusal.has_value(), taken);
    }
    const auto run = testsupport::drevonOn(kMacMini, {"scan", "/dev/rdisk3", "--start", "50", "--end", "10"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_EQ(run.standardError, "drevon scan: --start (50) must be below --end (10): the range to scan runs from start "
                                 "to end in percent of the disk\n");
}

}  // namespace

#pragma once
// What a "ferrow:" command link asks the disk-tools application to do.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ferrow {

struct DiskURLCommand {
    struct InspectLocks {
        std::optional<std::string> path;
        bool operator==(const InspectLocks&) const = default;
    };
    struct OpenBenchmark {
        std::optional<std::string> path;
        bool operator==(const OpenBenchmark&) const = default;
    };
    struct OpenFlasher {
        std::optional<std::string> imagePath;
        bool operator==(const OpenFlasher&) const = default;
    };
    struct EjectAll {
        bool operator==(const EjectAll&) const = default;
    };
    struct OpenVaults {
        bool operator==(const OpenVaults&) const = default;
    };
    struct Refresh {
        bool operator==(const Refresh&) const = default;
    };
    using Case = std::variant<InspectLocks, OpenBenchmark, OpenFlasher, EjectAll, OpenVaults, Refresh>;

    Case command;

    // Nothing for a link of another scheme, without a scheme, or naming no known command.
    static std::optional<DiskURLCommand> parse(std::string_view link);

    bool operator==(const DiskURLCommand&) const = default;
};

}  // namespace ferrow

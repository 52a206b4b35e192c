#pragma once
// A command link of the rescue application ("pelorin://scan?path=…"): the screen or task it names
// and its one parameter.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace pelorin {

class RescueURLCommand {
public:
    struct Scan {
        std::optional<std::string> path;
        bool operator==(const Scan&) const = default;
    };
    struct Snapshots {
        std::optional<std::string> volume;
        bool operator==(const Snapshots&) const = default;
    };
    struct Repair {
        std::optional<std::string> filePath;
        bool operator==(const Repair&) const = default;
    };
    struct Image {
        std::optional<std::string> diskID;
        bool operator==(const Image&) const = default;
    };
    struct Open {
        bool operator==(const Open&) const = default;
    };
    struct Scavenge {
        bool operator==(const Scavenge&) const = default;
    };
    using Case = std::variant<Scan, Snapshots, Repair, Image, Open, Scavenge>;

    explicit RescueURLCommand(Case commandCase) : case_(std::move(commandCase)) {}

    // Absent only for a link of another scheme or without one; an unknown host opens the application.
    static std::optional<RescueURLCommand> parse(std::string_view url);

    const Case& commandCase() const { return case_; }
    template <class C>
    const C* as() const {
        return std::get_if<C>(&case_);
    }

    bool operator==(const RescueURLCommand&) const = default;

private:
    Case case_;
};

}  // namespace pelorin

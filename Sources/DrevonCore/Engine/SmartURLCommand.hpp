#pragma once
// What a "drevon:" link asks the studio to do. The parser only reads the link; whether a disk or a
// path it names may be used is decided where the command is carried out, since links come from
// anyone.

#include <optional>
#include <string>
#include <string_view>

namespace drevon {

class SmartURLCommand {
public:
    enum class Kind { openHealth, openSurface, openIntegrity, openHistory, openSettings, runAudit };

    static SmartURLCommand openHealth(std::optional<std::string> diskID) {
        return {Kind::openHealth, std::move(diskID)};
    }
    static SmartURLCommand openSurface(std::optional<std::string> path) {
        return {Kind::openSurface, std::move(path)};
    }
    static SmartURLCommand openIntegrity() { return {Kind::openIntegrity, std::nullopt}; }
    static SmartURLCommand openHistory() { return {Kind::openHistory, std::nullopt}; }
    static SmartURLCommand openSettings() { return {Kind::openSettings, std::nullopt}; }
    static SmartURLCommand runAudit() { return {Kind::runAudit, std::nullopt}; }

    // The command a link of our scheme (in any letter case) stands for; none for any other link.
    // A host we do not know opens the health overview.
    static std::optional<SmartURLCommand> parse(std::string_view url);

    Kind kind() const { return kind_; }
    // The drive to select; always absent for commands other than openHealth.
    std::optional<std::string> diskID() const { return kind_ == Kind::openHealth ? payload_ : std::nullopt; }
    // The surface-scan target; always absent for commands other than openSurface.
    std::optional<std::string> path() const { return kind_ == Kind::openSurface ? payload_ : std::nullopt; }

    bool operator==(const SmartURLCommand&) const = default;

private:
    SmartURLCommand(Kind kind, std::optional<std::string> payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::optional<std::string> payload_;
};

}  // namespace drevon

/*
 * Answers disk lookups from a map that is filled at construction and not changed afterwards, keyed
 * by BSD name; a name not in it yields no description.
 */
#pragma once
// A DiskArbitration session of hand-made descriptions that never reports any disk coming or going.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"

namespace testsupport {

class DescribedDisks final : public host::DiskArbitration {
public:
    explicit DescribedDisks(std::map<std::string, host::DiskDescription> descriptions)
        : descriptions_(std::move(descriptions)) {}
    std::optional<host::DiskDescription> copyDescription(std::string_view bsdName) override {
        const auto it = descriptions_.find(std::string(bsdName));
        return it == descriptions_.end() ? std::nullopt : std::optional(it->second);
    }
    // Both callbacks are dropped, which leaves `unschedule()` nothing to undo.
    void schedule(Callback, Callback) override {}
    void unschedule() override {}

private:
    std::map<std::string, host::DiskDescription> descriptions_;
};

}  // namespace testsupport

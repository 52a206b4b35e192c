#pragma once
// The desktop's view of running applications, and starting one: what the suite catalogue asks when it looks for a
// sibling or brings one up. The system workspace reads this user's processes; tests pass a fake.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vyra {

struct VyraRunningApplication {
    std::int32_t pid = 0;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> localizedName;
};

class VyraWorkspace {
public:
    virtual ~VyraWorkspace() = default;

    // The applications this user runs, in the order the system lists them.
    virtual std::vector<VyraRunningApplication> runningApplications() = 0;
    // Brings a running application to the front.
    virtual void activate(const VyraRunningApplication& application) = 0;
    // Starts the program at `launcher` on its own, not as a child of this process; false when it could not be
    // started. `activates` asks for its window to come to the front.
    virtual bool openApplication(const std::filesystem::path& launcher, bool activates) = 0;

    // The workspace of this machine.
    static VyraWorkspace& system();
};

}  // namespace vyra

#pragma once
// Notifications between the suite's applications: a name and an optional text travel to every observer of that
// name in any process of the user's session. The default centre uses the session bus; tests and programs without
// a session bus use the in-process centre, which reaches observers of its own process only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "HostPlatform/NotificationCenter.hpp"

namespace vyra {

class VyraDistributedNotificationCenter {
public:
    using Handler = std::function<void(const std::optional<std::string>& object)>;

    virtual ~VyraDistributedNotificationCenter() = default;

    // Sends at once, without waiting for the observers.
    virtual void post(const std::string& name, const std::optional<std::string>& object) = 0;
    // The handler runs on a thread of the centre's choosing; keep the observation to stay registered.
    [[nodiscard]] virtual host::NotificationCenter::Observation addObserver(const std::string& name,
                                                                          Handler handler) = 0;

    // The session bus, connected on first use; the in-process centre when no session bus answers.
    static VyraDistributedNotificationCenter& defaultCenter();
};

// Delivers each post synchronously on the posting thread to the observers of this process.
class VyraInProcessNotificationCenter final : public VyraDistributedNotificationCenter {
public:
    void post(const std::string& name, const std::optional<std::string>& object) override;
    [[nodiscard]] host::NotificationCenter::Observation addObserver(const std::string& name,
                                                                  Handler handler) override;

private:
    host::NotificationCenter centre_;
};

// Connects to the user's session bus; absent when there is none.
std::unique_ptr<VyraDistributedNotificationCenter> connectSessionBusNotificationCenter();

}  // namespace vyra

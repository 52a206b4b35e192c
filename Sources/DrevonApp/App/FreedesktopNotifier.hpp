#pragma once
// Alerts through the session bus's notification service (org.freedesktop.Notifications). The service asks for no
// permission, so authorization only wakes it; texts are sent as plain text, escaped where the service reads markup.

#include <optional>
#include <string>

#include "DrevonApp/App/DesktopNotifier.hpp"

namespace drevon::app {

class FreedesktopNotifier final : public DesktopNotifier {
public:
    explicit FreedesktopNotifier(std::string applicationName = "Drevon");

    void requestAuthorization() override;
    void deliver(const std::string& identifier, const std::string& title, const std::string& body) override;

private:
    bool serviceReadsMarkup();

    std::string applicationName_;
    std::optional<bool> readsMarkup_;  // asked once
};

}  // namespace drevon::app

#pragma once
// Alerts through the session bus's notification service (org.freedesktop.Notifications). The service asks for no
// permission, so authorization only learns what it can show. Texts are plain text to us: where the service reads
// markup they are escaped. Nothing here waits for the bus.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrevonApp/App/DesktopNotifier.hpp"

class QObject;

namespace drevon::app {

class FreedesktopNotifier final : public DesktopNotifier {
public:
    explicit FreedesktopNotifier(std::string applicationName = "Drevon");
    ~FreedesktopNotifier() override;
    FreedesktopNotifier(const FreedesktopNotifier&) = delete;
    FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

    void requestAuthorization() override;
    void deliver(const std::string& identifier, const std::string& title, const std::string& body) override;

private:
    struct Alert {
        std::string title;
        std::string body;
    };

    void askCapabilities();
    void send(const Alert& alert) const;

    std::string applicationName_;
    std::unique_ptr<QObject> context_;  // owns the pending question, so no answer outlives the notifier
    bool asking_ = false;
    std::optional<bool> readsMarkup_;
    std::vector<Alert> waiting_;  // until the service said whether it reads markup
};

}  // namespace drevon::app

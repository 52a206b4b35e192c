#pragma once
// System notifications of the desktop session: the critical-drive alerts of the studio.

#include <string>

namespace drevon::app {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;

    // Asks the user to allow alerts with sound; the answer is not awaited.
    virtual void requestAuthorization() = 0;
    // Shows one alert at once, with the default sound. `identifier` names the alert; a failed delivery is not
    // reported.
    virtual void deliver(const std::string& identifier, const std::string& title, const std::string& body) = 0;
};

}  // namespace drevon::app

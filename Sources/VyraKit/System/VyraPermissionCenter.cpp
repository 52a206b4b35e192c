/*
 * Answers both permission questions from the kind of display session alone: granted under X11,
 * otherwise not. The free functions only forward to a service, which callers can replace with
 * their own.
 */
#include "VyraKit/System/VyraPermissionCenter.hpp"

#include "VyraKit/System/VyraDisplaySession.hpp"

namespace vyra {
namespace {

class DisplaySessionPrivacyServices final : public VyraPrivacyServices {
public:
    // The prompt flag is ignored, so asking for a prompt changes nothing here.
    bool isProcessTrusted(bool) override { return currentDisplaySession() == VyraDisplaySession::x11; }
    bool preflightScreenCaptureAccess() override { return currentDisplaySession() == VyraDisplaySession::x11; }
    void open(const std::string&) override {}
};

}  // namespace

VyraPrivacyServices& systemPrivacyServices() {
    // Built on the first call and shared by all later ones.
    static DisplaySessionPrivacyServices services;
    return services;
}

namespace VyraPermissionCenter {

bool isAccessibilityGranted(bool prompt, VyraPrivacyServices& services) { return services.isProcessTrusted(prompt); }

bool isScreenRecordingGranted(VyraPrivacyServices& services) { return services.preflightScreenCaptureAccess(); }

void openSystemSettings(VyraSystemPermissionKind kind, VyraPrivacyServices& services) {
    if (const auto url = settingsURL(kind)) services.open(*url);
}

}  // namespace VyraPermissionCenter

}  // namespace vyra

#pragma once
// Checks of the privacy permissions and the way to their settings pages.
//
// An X11 server lets every client read the screen and watch the keyboard, so both permissions count as granted in
// an X11 session; a Wayland compositor decides per request through portals the kit does not use, so there (and
// without any display) they count as not granted. There are no system settings pages to open: the links open
// nothing here.

#include <string>

#include "VyraKit/System/VyraSystemPermissionKind.hpp"

namespace vyra {

class VyraPrivacyServices {
public:
    virtual ~VyraPrivacyServices() = default;
    // With `prompt`, the system may ask the user to grant access; the answer is the state at the time of the call.
    virtual bool isProcessTrusted(bool prompt) = 0;
    // Never asks the user.
    virtual bool preflightScreenCaptureAccess() = 0;
    // Hands the link to whatever opens it; whether that worked is not reported.
    virtual void open(const std::string& url) = 0;
};

// The services of this session (see above).
VyraPrivacyServices& systemPrivacyServices();

namespace VyraPermissionCenter {

bool isAccessibilityGranted(bool prompt, VyraPrivacyServices& services = systemPrivacyServices());
bool isScreenRecordingGranted(VyraPrivacyServices& services = systemPrivacyServices());
// Opens the kind's settings link; a link that does not parse opens nothing. There is no status check for
// system audio, only its link.
void openSystemSettings(VyraSystemPermissionKind kind, VyraPrivacyServices& services = systemPrivacyServices());

}  // namespace VyraPermissionCenter

}  // namespace vyra

/*
 * Pins the text values, order and settings links of the permission kinds, and the answers the
 * permission center gives. The kinds are checked as a round trip from id to kind and then to link.
 * The center is checked twice: once against the session described by three environment variables,
 * and once against a recording double passed in as the services. The double shows what reaches the
 * platform without opening anything.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/JsonFwd.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/System/VyraPermissionCenter.hpp"

namespace {

using vyra::VyraSystemPermissionKind;
using Tag = host::Tag<VyraSystemPermissionKind>;

TEST(VyraSystemPermissionKind, IsBuiltFromItsExactTextValue) {
    EXPECT_EQ(fromRawValue(Tag{}, "screenRecording"), VyraSystemPermissionKind::screenRecording);
    // Wrong case, another separator and empty text all give nullopt, so matching is exact.
    for (const char* text : {"ScreenRecording", "screen_recording", "screenrecording", ""}) {
        EXPECT_EQ(fromRawValue(Tag{}, text), std::nullopt) << text;
    }
    // The arrays are compared position by position, so reordering the kinds fails here too.
    EXPECT_EQ(allCases(Tag{}), (std::array{VyraSystemPermissionKind::accessibility,
                                           VyraSystemPermissionKind::screenRecording,
                                           VyraSystemPermissionKind::systemAudio}));
    for (const auto kind : allCases(Tag{})) {
        EXPECT_EQ(fromRawValue(Tag{}, vyra::id(kind)), kind);
        const auto url = vyra::settingsURL(kind);
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(url);
        EXPECT_TRUE(url->starts_with("x-apple.systempreferences:com.apple.preference.security?Privacy_")) << *url;
    }
    EXPECT_TRUE(vyra::settingsURL(VyraSystemPermissionKind::systemAudio)->ends_with("?Privacy_AudioCapture"));
}

TEST(VyraPermissionCenter, PermissionsAreGrantedInAnX11SessionOnly) {
    struct Case {
        const char* what;
        std::optional<std::string> display, waylandDisplay, sessionType;
        bool granted;
    };
    // DISPLAY alone is enough, as ":1" shows, but a Wayland session refuses even with ":0" set
    // beside it.
    const Case cases[] = {
        {"x11", ":0", std::nullopt, "x11", true},
        {"display without session type", ":1", std::nullopt, std::nullopt, true},
        {"wayland with an X11 display beside it", ":0", "wayland-0", "wayland", false},
        {"wayland session", std::nullopt, std::nullopt, "wayland", false},
        {"no display", std::nullopt, std::nullopt, "tty", false},
    };
    for (const auto& c : cases) {
        // The three guards live for one pass of the loop, so a case's settings end with it.
        testsupport::ScopedEnv display("DISPLAY", c.display);
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        testsupport::ScopedEnv session("XDG_SESSION_TYPE", c.sessionType);
        // Asking with a prompt must give the same answer as asking without one.
        for (const bool prompt : {false, true}) {
            EXPECT_EQ(vyra::VyraPermissionCenter::isAccessibilityGranted(prompt), c.granted) << c.what;
        }
        EXPECT_EQ(vyra::VyraPermissionCenter::isScreenRecordingGranted(), c.granted) << c.what;
    }
}

TEST(VyraPermissionCenter, PassesThePromptFlagAndOpensTheKindsLink) {
    // The two queries answer differently, false for trust and true for capture, so a center that
    // mixed them up would be noticed.
    struct RecordingServices final : vyra::VyraPrivacyServices {
        std::vector<bool> prompts;
        std::vector<std::string> opened;
        bool isProcessTrusted(bool prompt) override {
            prompts.push_back(prompt);
            return false;
        }
        bool preflightScreenCaptureAccess() override { return true; }
        void open(const std::string& url) override { opened.push_back(url); }
    } services;

    EXPECT_FALSE(vyra::VyraPermissionCenter::isAccessibilityGranted(false, services));
    // The result is ignored here; the call exists to add the second recorded flag, giving false
    // then true.
    vyra::VyraPermissionCenter::isAccessibilityGranted(true, services);
    EXPECT_EQ(services.prompts, (std::vector<bool>{false, true}));
    EXPECT_TRUE(vyra::VyraPermissionCenter::isScreenRecordingGranted(services));

    vyra::VyraPermissionCenter::openSystemSettings(VyraSystemPermissionKind::screenRecording, services);
    EXPECT_EQ(services.opened, std::vector<std::string>{
                                   "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"});
}

}  // namespace

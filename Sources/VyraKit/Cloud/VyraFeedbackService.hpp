#pragma once
// Feedback to the maker's web service, two ways: the pre-filled feedback page opened in the browser, or an
// in-app submission of a validated message with up to five screenshots as a multipart form. The operations
// that need the desktop (the browser, the clipboard) live with the kit's visual side in VyraFeedbackDesktop.hpp.
//
// Every address must be https, or http to a loopback host; anything else counts as an address that does not parse.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "HostPlatform/Bundle.hpp"
#include "VyraKit/Cloud/VyraFeedbackKind.hpp"
#include "VyraKit/Cloud/VyraFeedbackReceipt.hpp"
#include "VyraKit/Cloud/VyraFeedbackScreenshot.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"
#include "VyraKit/System/VyraAppVersion.hpp"

namespace vyra::VyraFeedbackService {

inline constexpr std::string_view defaultBaseURL = "https://feedback.brantovel.com";
inline constexpr std::string_view baseURLDefaultsKey = "com.brantovel.feedbackBaseURL";
inline constexpr const char* baseURLEnvironmentVariable = "BRANTOVEL_FEEDBACK_BASE_URL";
inline constexpr std::int64_t maxScreenshots = 5;
inline constexpr std::int64_t maxScreenshotBytes = 5'242'880;

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The first of the override, the environment variable and the user default that is not blank, trimmed of
// white space and then of "/" at both ends; else the built-in address.
std::string resolvedBaseURL(const std::optional<std::string>& override);

// The feedback page, pre-filled with the kind, source, system, application slug and version; absent when no
// valid address can be formed.
std::optional<std::string> webFeedbackURL(std::string_view appName, const VyraAppVersion& version,
                                          VyraFeedbackKind kind, VyraLanguage language,
                                          const std::optional<std::string>& baseURL);

// Validates, frames and posts one submission through `session` and returns the service's receipt. Every check
// runs before anything is sent. Throws VyraFeedbackError.
VyraFeedbackReceipt submit(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                           std::string_view email, std::string_view senderName, std::string_view subject,
                           std::string_view message, const std::vector<VyraFeedbackScreenshot>& screenshots,
                           VyraLanguage language, const std::optional<std::string>& baseURL,
                           VyraHttpSession& session);

// multipart/form-data: the non-empty fields in order, then each screenshot as "screenshots[]", then the closing
// line. Names and values go as they are; only quotes and line breaks are taken out of file names.
std::vector<std::uint8_t> buildMultipartBody(std::string_view boundary, const FormFields& fields,
                                             const std::vector<VyraFeedbackScreenshot>& screenshots);

// The name lower-cased, letters, marks and numbers only; may be empty.
std::string normalizedAppSlug(std::string_view name);

// The bundle's display name, its name or the process name, first one not blank (trimmed); else `fallback`.
std::string resolvedCurrentAppName(const std::optional<host::Bundle>& bundle, std::string_view fallback);

// The host's operating system and architecture, as feedback and logs name it.
std::string currentOSDescription();

}  // namespace vyra::VyraFeedbackService

/*
 * Builds the address of the pre-filled feedback page and sends in-app submissions. Both start from
 * `resolvedBaseURL`, add their own path and check the resulting address. `submit` then validates
 * its input, frames the fields and images as one multipart body, posts it through the caller's
 * session and lets `feedbackReceiptFromReply` turn the reply into a receipt or an error. Transport
 * failures are converted on the way, so callers see them as `VyraFeedbackError`.
 */
#include "VyraKit/Cloud/VyraFeedbackService.hpp"

#include "HostPlatform/HostFacts.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/Uuid.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"
#include "VyraKit/Localization/Utf8Characters.hpp"

namespace vyra::VyraFeedbackService {
namespace {

constexpr std::string_view crlf = "\r\n";
constexpr double requestTimeoutSeconds = 25;
// Goes into the request as the limit for the reply, which needs room for a short JSON receipt and
// not for the images.
constexpr std::size_t receiptLimitBytes = 1024 * 1024;

bool isBlank(const std::optional<std::string>& text) {
    return !text || host::trimmingWhitespaceAndNewlines(*text).empty();
}

// Query values as URL components encode them: what a query may hold stays, "&", "=" and "#" do not.
std::string encodedQueryValue(std::string_view text) {
    static constexpr std::string_view kept = "-._~!$'()*+,;:@/?";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are taken as unsigned so that the shift and mask below give indexes from 0 to 15 even
    // above 0x7F. Each byte of a UTF-8 character is escaped by itself: "ü" becomes "%C3%BC", and a
    // space becomes "%20".
    for (const unsigned char c : text) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric || kept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

void append(std::vector<std::uint8_t>& body, std::string_view text) { body.insert(body.end(), text.begin(), text.end()); }

// The name is placed between quotes in a header line, where a quote would end it early and a line
// break would end the header.
std::string sanitizedFileName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        if (c != '"' && c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Throws at the first rule that fails, in the order email, message, number of screenshots, size of
// each.
void validate(std::string_view email, std::string_view message, const std::vector<VyraFeedbackScreenshot>& shots) {
    const auto address = host::trimmingWhitespaceAndNewlines(email);
    if (address.find('@') == std::string::npos || address.find('.') == std::string::npos ||
        characterCount(address) < 5) {
        throw VyraFeedbackError(VyraFeedbackError::InvalidEmail{});
    }
    // Counted after trimming, so spaces around a short note do not help it reach ten.
    if (characterCount(host::trimmingWhitespaceAndNewlines(message)) < 10) {
        throw VyraFeedbackError(VyraFeedbackError::MessageTooShort{});
    }
    if (static_cast<std::int64_t>(shots.size()) > maxScreenshots) {
        throw VyraFeedbackError(VyraFeedbackError::TooManyScreenshots{maxScreenshots});
    }
    for (const auto& shot : shots) {
        // A screenshot of exactly 5242880 bytes is accepted. The error takes whole megabytes, here
        // 5, so the limit should stay a multiple of 1024 * 1024 for the text to be exact.
        if (static_cast<std::int64_t>(shot.data.size()) > maxScreenshotBytes) {
            throw VyraFeedbackError(VyraFeedbackError::ScreenshotTooLarge{maxScreenshotBytes / (1024 * 1024)});
        }
    }
}

}  // namespace

std::string resolvedBaseURL(const std::optional<std::string>& override) {
    const auto configured = configuredServiceAddress(override, baseURLEnvironmentVariable, baseURLDefaultsKey);
    // The paths added by the callers begin with "/", so a slash left at the end would be doubled.
    return configured ? trimmingSlashes(*configured) : std::string(defaultBaseURL);
}

std::optional<std::string> webFeedbackURL(std::string_view appName, const VyraAppVersion& version,
                                          VyraFeedbackKind kind, VyraLanguage language,
                                          const std::optional<std::string>& baseURL) {
    const std::string path =
        language == VyraLanguage::tr ? "/tr/geri-bildirim" : "/" + std::string(language.rawValue()) + "/feedback";
    const auto page = resolvedBaseURL(baseURL) + path;
    if (!isServiceAddress(page)) return std::nullopt;

    FormFields items = {{"type", std::string(rawValue(kind))},
                        {"source", "desktop_app"},
                        {"os", currentOSDescription()}};
    // An empty slug or version is left out instead of being sent as a parameter without a value.
    if (auto slug = normalizedAppSlug(appName); !slug.empty()) items.emplace_back("app", std::move(slug));
    if (!version.shortVersion.empty()) items.emplace_back("version", version.shortVersion);
    std::string url = page;
    // The first parameter follows "?" and later ones "&", as in "?type=bug&source=desktop_app".
    // Names are fixed words that need no encoding; values do.
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator + name + "=" + encodedQueryValue(value);
        separator = '&';
    }
    return url;
}

VyraFeedbackReceipt submit(std::string_view appName, const VyraAppVersion& version, VyraFeedbackKind kind,
                           std::string_view email, std::string_view senderName, std::string_view subject,
                           std::string_view message, const std::vector<VyraFeedbackScreenshot>& screenshots,
                           VyraLanguage language, const std::optional<std::string>& baseURL,
                           VyraHttpSession& session) {
    validate(email, message, screenshots);
    const auto endpoint = resolvedBaseURL(baseURL) + "/api/v1/feedback";
    // Tested before the general address check so that plain http to another machine gets its own
    // explanation and not the one for an invalid address.
    if (isPlainHttpToAnotherMachine(endpoint)) {
        throw VyraFeedbackError(VyraFeedbackError::InsecureEndpoint{resolvedBaseURL(baseURL)});
    }
    if (!isServiceAddress(endpoint)) throw VyraFeedbackError(VyraFeedbackError::InvalidEndpoint{});

    // The same boundary must appear in the Content-Type header and in the body. The body is not
    // searched for it; the random UUID is what makes a clash with the content very unlikely.
    const auto boundary = "VyraFeedback-" + host::Uuid::random().uuidString();
    auto trimmedSubject = host::trimmingWhitespaceAndNewlines(subject);
    // A subject such as "Hi" is too short and gives way to the application name and the kind's
    // title in the chosen language, joined by a dash.
    if (characterCount(trimmedSubject) < 3) {
        trimmedSubject = std::string(appName) + " \u2014 " + title(kind, language);
    }
    // Optional entries such as the sender's name may be empty here, because `buildMultipartBody`
    // drops empty values. A new app idea is not about the running application, so its slug is the
    // fixed "new_app".
    const FormFields fields = {
        {"type", std::string(rawValue(kind))},
        {"program_slug", kind == VyraFeedbackKind::newApp ? "new_app" : normalizedAppSlug(appName)},
        {"program_name", std::string(appName)},
        {"email", host::trimmingWhitespaceAndNewlines(email)},
        {"sender_name", host::trimmingWhitespaceAndNewlines(senderName)},
        {"subject", trimmedSubject},
        {"message", host::trimmingWhitespaceAndNewlines(message)},
        {"app_version", version.shortVersion},
        {"os_info", currentOSDescription()},
        {"locale", std::string(language.rawValue())},
        {"source", "desktop_app"},
    };
    const VyraHttpRequest request{"POST",
                                  endpoint,
                                  {{"Content-Type", "multipart/form-data; boundary=" + boundary},
                                   {"Accept", "application/json"},
                                   {"User-Agent", "Brantovel/" + std::string(appName) + " VyraKit"}},
                                  buildMultipartBody(boundary, fields, screenshots),
                                  requestTimeoutSeconds,
                                  receiptLimitBytes};
    VyraHttpResponse response;
    try {
        response = session.send(request);
    } catch (const VyraHttpTransportError& error) {
        throw VyraFeedbackError(VyraFeedbackError::NetworkFailure{error.what()});
    }
    // Without this check, status 0 would be reported as a rejection by the server reading "HTTP
    // 0".
    if (response.status == 0) throw VyraFeedbackError(VyraFeedbackError::NetworkFailure{"Invalid HTTP response"});
    return feedbackReceiptFromReply(response.status, response.body, static_cast<std::int64_t>(screenshots.size()),
                                    language);
}

std::vector<std::uint8_t> buildMultipartBody(std::string_view boundary, const FormFields& fields,
                                             const std::vector<VyraFeedbackScreenshot>& screenshots) {
    std::vector<std::uint8_t> body;
    // Starts a part with "--", the boundary and a line break; the closing line at the end differs
    // by a second "--" after the boundary.
    const auto openPart = [&] {
        append(body, "--");
        append(body, boundary);
        append(body, crlf);
    };
    for (const auto& [name, value] : fields) {
        if (value.empty()) continue;
        openPart();
        append(body, "Content-Disposition: form-data; name=\"" + name + "\"");
        append(body, crlf);
        // The second line break makes the empty line that separates a part's headers from its
        // content.
        append(body, crlf);
        append(body, value);
        append(body, crlf);
    }
    for (const auto& shot : screenshots) {
        openPart();
        append(body, "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"" +
                         sanitizedFileName(shot.filename) + "\"");
        append(body, crlf);
        append(body, "Content-Type: " + shot.mimeType);
        append(body, crlf);
        append(body, crlf);
        // Image bytes go in raw, without base64, so the body is binary and must not be handled as
        // text.
        body.insert(body.end(), shot.data.begin(), shot.data.end());
        // This line break belongs to the next boundary line, not to the image, so the received
        // file keeps its exact size.
        append(body, crlf);
    }
    append(body, "--");
    append(body, boundary);
    append(body, "--");
    append(body, crlf);
    return body;
}

std::string normalizedAppSlug(std::string_view name) { return host::keepingAlphanumerics(host::lowercased(name)); }

std::string resolvedCurrentAppName(const std::optional<host::Bundle>& bundle, std::string_view fallback) {
    // The order of the array is the order of preference. All three names are fetched up front,
    // even if the first one is used.
    std::optional<std::string> names[] = {bundle ? bundle->infoString("CFBundleDisplayName") : std::nullopt,
                                          bundle ? bundle->infoString("CFBundleName") : std::nullopt,
                                          host::processName()};
    for (const auto& name : names) {
        if (!isBlank(name)) return host::trimmingWhitespaceAndNewlines(*name);
    }
    return std::string(fallback);
}

std::string currentOSDescription() { return host::operatingSystemText(); }

}  // namespace vyra::VyraFeedbackService

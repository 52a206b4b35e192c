/*
 * Decides whether an HTTP request may follow a redirect and whether two addresses share an origin.
 * Both address checks go through `originOf`, which splits an address into scheme, host and port
 * with libcurl's URL parser and gives nothing if it can't.
 */
#include "VyraKit/Cloud/VyraHttpRedirects.hpp"

#include <curl/curl.h>

#include <memory>

#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

namespace vyra {
namespace {

struct Origin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const Origin&) const = default;
};

// The address as libcurl reads it, so the check sees the host libcurl would connect to.
std::optional<Origin> originOf(std::string_view url) {
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
    // The view need not end in a null character, so it is copied into a string for libcurl.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const auto part = [&](CURLUPart which, unsigned int flags) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
        std::string value(text);
        // libcurl allocates the text it returns, so it is copied first and then released with
        // `curl_free`.
        curl_free(text);
        return value;
    };
    auto scheme = part(CURLUPART_SCHEME, 0);
    auto host = part(CURLUPART_HOST, 0);
    auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return Origin{host::lowercased(*scheme), host::lowercased(*host), std::move(*port)};
}

}  // namespace

bool followsRedirect(std::string_view method, long status) {
    if (status == 307 || status == 308) return true;
    return method == "GET" && (status == 301 || status == 302 || status == 303);
}

std::optional<std::string> redirectRefusal(std::string_view from, std::string_view to) {
    const auto source = originOf(from);
    const auto target = originOf(to);
    const std::string refused = "Redirect to " + std::string(to) + " refused: ";
    if (!target || (target->scheme != "https" && target->scheme != "http")) {
        return refused + "only http and https are followed";
    }
    // Even a loopback target is refused here if it would leave https.
    if (source && source->scheme == "https" && target->scheme != "https") {
        return refused + "a request sent over https stays on https";
    }
    if (target->scheme == "http" && !isLoopbackHost(target->host)) {
        return refused + "plain http is only followed to this machine";
    }
    return std::nullopt;
}

bool sameOrigin(std::string_view first, std::string_view second) {
    // Testing `a` first matters: two unreadable addresses would otherwise compare equal as two
    // empty optionals.
    const auto a = originOf(first);
    return a && a == originOf(second);
}

}  // namespace vyra

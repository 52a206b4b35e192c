#pragma once
// The HTTP session the kit's web services send through: one request, one reply, synchronously (call it off the
// main thread). Tests hand the services a loopback server or a fake session.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vyra {

struct VyraHttpRequest {
    std::string method;  // "POST" or "GET"
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::uint8_t> body;
    double timeoutSeconds = 60;  // for the whole request, redirects included
    // The most the reply may bring, header lines and body together; past it the transfer stops and send() throws
    // an error naming the limit.
    std::size_t replyLimitBytes = 1024 * 1024;
};

struct VyraHttpResponse {
    long status = 0;  // 0 when the reply was no HTTP response
    std::string body;
    // The final reply's header fields as received, names as the server wrote them.
    std::vector<std::pair<std::string, std::string>> headers = {};

    // The value of the first header field of that name, compared without regard to letter case.
    std::optional<std::string> header(std::string_view name) const;
};

// The request could not be sent or its reply not received; what() is the detail to show.
class VyraHttpTransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class VyraHttpSession {
public:
    virtual ~VyraHttpSession() = default;
    // Throws VyraHttpTransportError.
    virtual VyraHttpResponse send(const VyraHttpRequest& request) = 0;
};

// libcurl, limited to http and https. Redirects are followed as VyraHttpRedirects.hpp describes, each target
// checked before it is connected to, and an "Authorization" header goes no further than the origin it was given
// for. Header values holding control characters are refused before anything is sent, and so is an
// "Authorization" header bound for plain http to any host but this machine. `trustedCertificates`, when given,
// is the certificate file trusted in place of the system's (a test's own https server).
std::unique_ptr<VyraHttpSession> makeCurlHttpSession(
    std::optional<std::filesystem::path> trustedCertificates = std::nullopt);

// The process-wide session: one libcurl session shared by every service that is given none.
const std::shared_ptr<VyraHttpSession>& sharedHttpSession();

}  // namespace vyra

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

namespace vyra {
namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

bool hasControlCharacters(std::string_view text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::size_t appendReply(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

// Header lines of every reply on the way, redirects included; a status line starts the list afresh, so only the
// final reply's fields remain.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* fields) {
    auto& headers = *static_cast<std::vector<std::pair<std::string, std::string>>*>(fields);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers.emplace_back(std::string(line.substr(0, colon)),
                             host::trimmingWhitespaceAndNewlines(line.substr(colon + 1)));
    }
    return size * count;
}

// A credential travels encrypted, except to this machine where nothing crosses a wire.
bool sendsCredentialInClear(const VyraHttpRequest& request) {
    bool authorizes = false;
    for (const auto& [name, value] : request.headers) {
        if (host::lowercased(name) == "authorization") authorizes = true;
    }
    if (!authorizes) return false;
    const auto parts = host::UrlComponents::parse(request.url);
    return parts && host::lowercased(parts->scheme) == "http" && !(parts->host && isLoopbackHost(*parts->host));
}

void check(CURLcode code, const char* errorText) {
    if (code == CURLE_OK) return;
    const std::string_view detail(errorText);
    throw VyraHttpTransportError(detail.empty() ? curl_easy_strerror(code) : std::string(detail));
}

class CurlHttpSession final : public VyraHttpSession {
public:
    VyraHttpResponse send(const VyraHttpRequest& request) override {
        static std::once_flag globalInit;
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        EasyHandle easy(curl_easy_init(), &curl_easy_cleanup);
        if (!easy) throw VyraHttpTransportError("Could not start an HTTP request");
        HeaderList headers(nullptr, &curl_slist_free_all);
        for (const auto& [name, value] : request.headers) {
            if (hasControlCharacters(name) || hasControlCharacters(value)) {
                throw VyraHttpTransportError("Invalid header value");
            }
            appendHeader(headers, name + ": " + value);
        }
        if (sendsCredentialInClear(request)) {
            throw VyraHttpTransportError("A credential is only sent over https or to this machine");
        }
        // The whole body goes at once; no waiting for a "100 Continue".
        appendHeader(headers, "Expect:");

        const bool secure = request.url.rfind("https:", 0) == 0;
        char errorText[CURL_ERROR_SIZE] = {};
        VyraHttpResponse response;
        CURL* h = easy.get();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::lround(request.timeoutSeconds * 1000)));
        if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendReply);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collectHeader);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);

        check(curl_easy_perform(h), errorText);
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
        return response;
    }

private:
    static void appendHeader(HeaderList& headers, const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown) throw VyraHttpTransportError("Could not start an HTTP request");
        headers.release();
        headers.reset(grown);
    }
};

}  // namespace

std::unique_ptr<VyraHttpSession> makeCurlHttpSession() { return std::make_unique<CurlHttpSession>(); }

const std::shared_ptr<VyraHttpSession>& sharedHttpSession() {
    static const std::shared_ptr<VyraHttpSession> session = makeCurlHttpSession();
    return session;
}

}  // namespace vyra

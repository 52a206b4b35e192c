#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "VyraKit/Cloud/VyraHttpSession.hpp"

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
        // The whole body goes at once; no waiting for a "100 Continue".
        appendHeader(headers, "Expect:");

        const bool secure = request.url.rfind("https:", 0) == 0;
        char errorText[CURL_ERROR_SIZE] = {};
        std::string reply;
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
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);

        check(curl_easy_perform(h), errorText);
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        return {status, std::move(reply)};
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

}  // namespace vyra

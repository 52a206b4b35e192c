/*
 * Sends HTTP requests through libcurl and follows redirects itself, one hop at a time. A session
 * first checks the headers, then builds one Transfer that keeps the handle, size limit and
 * deadline for the whole request. Each hop collects its reply through two callbacks into a fresh
 * buffer, and the session decides whether to return it, refuse the redirect or go on. Failures
 * surface as VyraHttpTransportError, whereas an HTTP error status is an ordinary reply.
 */
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string_view>

#include "HostPlatform/UnicodeText.hpp"
#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/Cloud/VyraHttpRedirects.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"
#include "VyraKit/Cloud/VyraServiceAddress.hpp"

namespace vyra {
namespace {

using EasyHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// Ten redirects are followed, so at most eleven requests go out.
constexpr int maxRedirects = 10;

bool hasControlCharacters(std::string_view text) {
    // Read as unsigned, since with a signed char the bytes of non-ASCII UTF-8 text would be
    // negative and pass for control characters. Tab is refused too.
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

bool isCredential(std::string_view headerName) { return host::lowercased(headerName) == "authorization"; }

// A credential travels encrypted, except to this machine where nothing crosses a wire.
bool sendsCredentialInClear(const VyraHttpRequest& request) {
    bool authorizes = false;
    for (const auto& [name, value] : request.headers) {
        if (isCredential(name)) authorizes = true;
    }
    if (!authorizes) return false;
    const auto parts = host::UrlComponents::parse(request.url);
    // An http address without a host counts as in clear, because it cannot be shown to be this
    // machine.
    return parts && host::lowercased(parts->scheme) == "http" && !(parts->host && isLoopbackHost(*parts->host));
}

// Picks the largest unit that divides evenly: 2097152 gives "2 MiB", 65536 gives "64 KiB" and 1536
// stays "1536 bytes".
std::string limitText(std::size_t bytes) {
    constexpr std::size_t kib = 1024;
    if (bytes % (kib * kib) == 0) return fmt::format("{} MiB", bytes / (kib * kib));
    if (bytes % kib == 0) return fmt::format("{} KiB", bytes / kib);
    return fmt::format("{} bytes", bytes);
}

// One reply as it arrives. Header lines and body count together against the request's limit; past it the
// callbacks refuse the bytes, which ends the transfer.
struct ReplyBuffer {
    std::size_t limit;
    std::size_t received = 0;
    bool overflowed = false;
    VyraHttpResponse response = {};

    // Reaching the limit exactly is allowed: with a limit of 1000, 600 header bytes and 400 body
    // bytes pass and one more is refused. Once set, the flag stays set.
    bool admit(std::size_t count) {
        received += count;
        overflowed = overflowed || received > limit;
        return !overflowed;
    }
};

std::size_t appendReply(char* data, std::size_t size, std::size_t count, void* buffer) {
    auto& reply = *static_cast<ReplyBuffer*>(buffer);
    // Returning fewer bytes than were offered is how a callback tells libcurl to abort.
    if (!reply.admit(size * count)) return 0;
    reply.response.body.append(data, size * count);
    return size * count;
}

// A status line starts the list afresh, so an interim reply ("100 Continue") leaves no fields behind.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* buffer) {
    auto& reply = *static_cast<ReplyBuffer*>(buffer);
    if (!reply.admit(size * count)) return 0;
    const std::string_view line(data, size * count);
    auto& headers = reply.response.headers;
    if (line.starts_with("HTTP/")) {
        // Only the fields are dropped; the bytes of the earlier reply still count against the
        // limit.
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Splits at the first colon, so a value may contain more of them. Repeated names stay as
        // separate entries, and lines without a colon, such as the blank one ending the headers,
        // are skipped.
        headers.emplace_back(std::string(line.substr(0, colon)),
                             host::trimmingWhitespaceAndNewlines(line.substr(colon + 1)));
    }
    return size * count;
}

HeaderList headerList(const HeaderFields& fields) {
    HeaderList list(nullptr, &curl_slist_free_all);
    const auto append = [&](const std::string& line) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        // The old list is still owned at this point, so the throw frees it.
        if (!grown) throw VyraHttpTransportError("Could not start an HTTP request");
        // The grown list contains the old nodes, so ownership is given up before the reset;
        // otherwise the reset would free what it is about to hold.
        list.release();
        list.reset(grown);
    };
    for (const auto& [name, value] : fields) append(name + ": " + value);
    // The whole body goes at once; no waiting for a "100 Continue".
    append("Expect:");
    return list;
}

// One request on one libcurl handle, sent again to each redirect target the session lets it go on to.
class Transfer {
public:
    struct Hop {
        VyraHttpResponse response;
        std::optional<std::string> location;  // where a redirect points, resolved against the address asked
    };

    // The deadline starts here, not at the first send; a time-out of 2.5 seconds becomes 2500 ms.
    Transfer(const VyraHttpRequest& request, const std::optional<std::filesystem::path>& trustedCertificates)
        : easy_(curl_easy_init(), &curl_easy_cleanup),
          limit_(request.replyLimitBytes),
          deadline_(std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(std::lround(request.timeoutSeconds * 1000))) {
        if (!easy_) throw VyraHttpTransportError("Could not start an HTTP request");
        CURL* h = easy_.get();
        curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText_);
        // Keeps libcurl from using signals for time-outs, which would disturb a process with
        // several threads.
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
        // The session follows redirects itself, so that each target is checked before anything connects to it.
        curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
        if (trustedCertificates) curl_easy_setopt(h, CURLOPT_CAINFO, trustedCertificates->c_str());
        if (request.method == "POST") {
            curl_easy_setopt(h, CURLOPT_POST, 1L);
            // libcurl keeps this pointer without copying the body, so the request must outlive the
            // transfer.
            curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        } else if (request.method != "GET") {
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &appendReply);
        curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &collectHeader);
    }
    // The handle holds the address of errorText_, so the object must stay where it was built.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Throws VyraHttpTransportError.
    Hop send(const std::string& url, const HeaderFields& fields) {
        CURL* h = easy_.get();
        // libcurl does not copy the list, so it has to live until the request has run; each send
        // sets a new one.
        const auto headers = headerList(fields);
        // A new buffer for each hop, so the size limit applies to each reply separately, unlike
        // the deadline.
        ReplyBuffer reply{limit_};
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
        curl_easy_setopt(h, CURLOPT_HEADERDATA, &reply);
        // The time-out covers the whole request, redirects included.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        // Zero would mean no time limit to libcurl. When the deadline has passed, 1 ms is set
        // instead and the hop soon times out.
        curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(left.count(), 1)));

        // Clears what an earlier hop may have left, so the message below belongs to this one.
        errorText_[0] = '\0';
        const CURLcode code = curl_easy_perform(h);
        // Checked before the result code, because the refused bytes also make libcurl report a
        // write error, which would hide the real reason.
        if (reply.overflowed) {
            throw VyraHttpTransportError("The reply exceeded its limit of " + limitText(limit_));
        }
        if (code != CURLE_OK) {
            throw VyraHttpTransportError(errorText_[0] ? std::string(errorText_) : curl_easy_strerror(code));
        }
        Hop hop{std::move(reply.response), std::nullopt};
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &hop.response.status);
        const char* location = nullptr;
        curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location);
        // The text belongs to the handle, so it is copied before the handle is used again.
        if (location) hop.location = location;
        return hop;
    }

private:
    EasyHandle easy_;
    std::size_t limit_;
    std::chrono::steady_clock::time_point deadline_;
    char errorText_[CURL_ERROR_SIZE] = {};
};

// Each call builds its own handle and only reads the certificate path, so overlapping calls share
// no transfer state.
class CurlHttpSession final : public VyraHttpSession {
public:
    explicit CurlHttpSession(std::optional<std::filesystem::path> trustedCertificates)
        : trustedCertificates_(std::move(trustedCertificates)) {}

    VyraHttpResponse send(const VyraHttpRequest& request) override {
        static std::once_flag globalInit;
        // libcurl's global set-up runs once for the process, however many sessions exist, and
        // before the first handle is made.
        std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

        for (const auto& [name, value] : request.headers) {
            // A line break in a name or value would otherwise begin another header line in the
            // request.
            if (hasControlCharacters(name) || hasControlCharacters(value)) {
                throw VyraHttpTransportError("Invalid header value");
            }
        }
        if (sendsCredentialInClear(request)) {
            throw VyraHttpTransportError("A credential is only sent over https or to this machine");
        }
        Transfer transfer(request, trustedCertificates_);
        std::string url = request.url;
        HeaderFields fields = request.headers;
        for (int redirects = 0;; ++redirects) {
            auto hop = transfer.send(url, fields);
            // A redirect that is not to be followed goes back to the caller as a normal reply,
            // with its status and headers.
            if (!hop.location || !followsRedirect(request.method, hop.response.status)) return std::move(hop.response);
            if (auto refusal = redirectRefusal(url, *hop.location)) throw VyraHttpTransportError(*refusal);
            if (redirects == maxRedirects) throw VyraHttpTransportError("Too many redirects");
            if (!sameOrigin(url, *hop.location)) {
                // The list is shared by the remaining hops, so a credential dropped here is not
                // sent again, even if a later redirect returns to the first origin.
                std::erase_if(fields, [](const auto& field) { return isCredential(field.first); });
            }
            url = std::move(*hop.location);
        }
    }

private:
    std::optional<std::filesystem::path> trustedCertificates_;
};

}  // namespace

std::unique_ptr<VyraHttpSession> makeCurlHttpSession(std::optional<std::filesystem::path> trustedCertificates) {
    return std::make_unique<CurlHttpSession>(std::move(trustedCertificates));
}

const std::shared_ptr<VyraHttpSession>& sharedHttpSession() {
    // Created on the first call; the language makes that initialization happen once even when
    // threads race.
    static const std::shared_ptr<VyraHttpSession> session = makeCurlHttpSession();
    return session;
}

}  // namespace vyra

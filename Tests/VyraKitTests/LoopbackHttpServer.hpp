#pragma once
// An HTTP server on 127.0.0.1 for the web-service tests: it answers each path with the reply it was given (404
// for any other path) and keeps every request it saw. Over https it shows a certificate made for the test.

#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Support/TempDir.hpp"

namespace testsupport {

// A self-signed certificate for 127.0.0.1 and localhost with its key, made by openssl in a temporary folder. A
// session that trusts certificate() reaches a server that shows it.
class LoopbackCertificate {
public:
    LoopbackCertificate();  // throws std::runtime_error when openssl makes none
    std::filesystem::path certificate() const { return folder_ / "certificate.pem"; }
    std::filesystem::path key() const { return folder_ / "key.pem"; }

private:
    TempDir folder_{"loopback-tls"};
};

struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    httplib::MultipartFormDataMap files;  // the parts of a multipart form

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    // The form part of that name; an empty one when the form has none.
    httplib::MultipartFormData file(const std::string& name) const;
};

// More than a loopback connection's buffers take in: a reader that stops an endless reply at its limit has been
// sent no more than that limit and this.
constexpr std::size_t connectionBufferSlack = 16 * 1024 * 1024;

struct CannedReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    // Over https, showing that certificate.
    explicit LoopbackHttpServer(const LoopbackCertificate& tls);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>", or "https://" for a server over https
    std::string baseURL() const;
    void answer(const std::string& path, CannedReply reply);
    // Answers the path with a chunked reply that never ends: it stops only when the reader hangs up.
    void answerEndlessly(const std::string& path);
    // The body bytes all endless replies have handed to the connection so far.
    std::size_t endlessBytesSent() const { return endlessBytesSent_; }
    std::vector<SeenRequest> seen();

private:
    explicit LoopbackHttpServer(std::unique_ptr<httplib::Server> server, std::string scheme);
    void handle(const httplib::Request& request, httplib::Response& response);

    std::mutex mutex_;
    std::map<std::string, CannedReply> replies_;
    std::set<std::string> endless_;
    std::atomic<std::size_t> endlessBytesSent_ = 0;
    std::vector<SeenRequest> seen_;
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port that refuses connections: bound for the object's lifetime, never listened on.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace testsupport

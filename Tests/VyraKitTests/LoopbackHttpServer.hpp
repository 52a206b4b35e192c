#pragma once
// An HTTP server on 127.0.0.1 for the web-service tests: it answers each path with the reply it was given (404
// for any other path) and keeps every request it saw.

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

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

struct CannedReply {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers = {};
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>"
    std::string baseURL() const;
    void answer(const std::string& path, CannedReply reply);
    std::vector<SeenRequest> seen();

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    std::mutex mutex_;
    std::map<std::string, CannedReply> replies_;
    std::vector<SeenRequest> seen_;
    httplib::Server server_;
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

#include "LoopbackHttpServer.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

std::string SeenRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

httplib::MultipartFormData SeenRequest::file(const std::string& name) const {
    const auto found = files.find(name);
    return found == files.end() ? httplib::MultipartFormData() : found->second;
}

LoopbackHttpServer::LoopbackHttpServer() {
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port for the test server");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    server_.stop();
    thread_.join();
}

std::string LoopbackHttpServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::answer(const std::string& path, CannedReply reply) {
    const std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<SeenRequest> LoopbackHttpServer::seen() {
    const std::lock_guard lock(mutex_);
    return seen_;
}

void LoopbackHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex_);
    seen_.push_back({request.method, request.path, request.headers, request.body, request.files});
    const auto found = replies_.find(request.path);
    if (found == replies_.end()) {
        response.status = 404;
        return;
    }
    response.status = found->second.status;
    for (const auto& [name, value] : found->second.headers) response.set_header(name, value);
    if (found->second.status != 304) response.set_content(found->second.body, "application/json");
}

RefusingPort::RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("no loopback port");
    }
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { close(fd_); }

}  // namespace testsupport

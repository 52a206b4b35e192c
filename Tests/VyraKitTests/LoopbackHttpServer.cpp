/*
 * Runs an httplib server on its own thread while the test sets replies and reads back requests
 * from another. The replies, the endless paths and the request log are shared under mutex_. The
 * constructor binds the port, starts the thread and waits until the server runs, so baseURL() is
 * usable at once. Each GET or POST is logged first and then answered endlessly, from the canned
 * replies or with 404.
 */
#include "LoopbackHttpServer.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "Support/ChildProcess.hpp"

namespace testsupport {

// A missing header and an empty one both give an empty string; hasHeader tells them apart.
std::string SeenRequest::header(const std::string& name) const {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

httplib::MultipartFormData SeenRequest::file(const std::string& name) const {
    const auto found = files.find(name);
    return found == files.end() ? httplib::MultipartFormData() : found->second;
}

LoopbackCertificate::LoopbackCertificate() {
    // openssl reports its progress on its error stream; the test output has no use for it.
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet < 0) throw std::runtime_error("no /dev/null");
    // -nodes leaves the key unencrypted, so the server can load it without a passphrase. The
    // alternative names cover both the address and the host name, since clients check the one they
    // connected to.
    ChildProcess openssl("/usr/bin/openssl",
                         {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                          "-days", "2", "-subj", "/CN=localhost", "-addext",
                          "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key().string(), "-out",
                          certificate().string()},
                         {std::nullopt, quiet, quiet, std::nullopt, std::nullopt});
    const auto ending = openssl.wait();
    close(quiet);
    if (ending.exitCode != 0) throw std::runtime_error("openssl made no test certificate");
}

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(std::make_unique<httplib::Server>(), "http") {}

LoopbackHttpServer::LoopbackHttpServer(const LoopbackCertificate& tls)
    : LoopbackHttpServer(
          std::make_unique<httplib::SSLServer>(tls.certificate().c_str(), tls.key().c_str()), "https") {}

LoopbackHttpServer::LoopbackHttpServer(std::unique_ptr<httplib::Server> server, std::string scheme)
    : server_(std::move(server)), scheme_(std::move(scheme)) {
    // An https server is invalid when its certificate or key could not be loaded.
    if (!server_->is_valid()) throw std::runtime_error("the test server could not be set up");
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    // Binding happens before the thread starts, so port_ is set once and needs no lock.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port for the test server");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // stop() makes listen_after_bind return. The join must follow, as destroying a joinable
    // std::thread ends the program.
    server_->stop();
    thread_.join();
}

std::string LoopbackHttpServer::baseURL() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }

void LoopbackHttpServer::answerEndlessly(const std::string& path) {
    const std::lock_guard lock(mutex_);
    endless_.insert(path);
}

void LoopbackHttpServer::answer(const std::string& path, CannedReply reply) {
    const std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
}

std::vector<SeenRequest> LoopbackHttpServer::seen() {
    const std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while requests still arrive.
    return seen_;
}

void LoopbackHttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex_);
    seen_.push_back({request.method, request.path, request.headers, request.body, request.files});
    if (endless_.contains(request.path)) {
        // The provider runs after handle() has returned and released the lock, which is why the
        // byte counter is atomic. It never marks the reply as done; only a failed write ends it.
        response.set_chunked_content_provider("application/json", [this](std::size_t, httplib::DataSink& sink) {
            static const std::string chunk(64 * 1024, ' ');
            if (!sink.write(chunk.data(), chunk.size())) return false;
            endlessBytesSent_ += chunk.size();
            return true;
        });
        return;
    }
    const auto found = replies_.find(request.path);
    if (found == replies_.end()) {
        response.status = 404;
        return;
    }
    response.status = found->second.status;
    for (const auto& [name, value] : found->second.headers) response.set_header(name, value);
    // A 304 reply carries no body in HTTP.
    if (found->second.status != 304) response.set_content(found->second.body, "application/json");
}

RefusingPort::RefusingPort() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel choose a free port, and getsockname reads back which one.
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (fd_ >= 0) close(fd_);
        throw std::runtime_error("no loopback port");
    }
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { close(fd_); }

}  // namespace testsupport

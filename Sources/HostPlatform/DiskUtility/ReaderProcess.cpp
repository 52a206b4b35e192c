#include "HostPlatform/DiskUtility/ReaderProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include <fmt/format.h>

namespace host {
namespace {

constexpr char kBytes = 'b';
constexpr char kFirstFailure = 'f';

// How long a read of `length` bytes is waited on: a medium that answers at all, however slowly, gives them in far
// less.
std::chrono::seconds timeLimit(std::uint64_t length) {
    constexpr std::chrono::seconds kLeast{20};
    constexpr std::uint64_t kSlowestBytesPerSecond = 8ULL << 20;
    return kLeast + std::chrono::seconds(length / kSlowestBytesPerSecond);
}

std::string unanswered(DeviceByteRange range) {
    return fmt::format("byte {}: the medium gave no answer within {} s", range.offset, timeLimit(range.length).count());
}

struct Request {
    char kind = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
        // Not a signal that ends this process when the other side has gone.
        const auto put = ::send(fd, at, size, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// Reads `size` bytes, waiting until `deadline` at most (none: for ever); false at the end, an error or the deadline.
bool readAll(int fd, void* data, std::size_t size, std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd ready{fd, POLLIN, 0};
            const auto polled = ::poll(&ready, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
            if (polled < 0 && errno == EINTR) continue;
            if (polled <= 0) return false;
        }
        const auto got = ::read(fd, at, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        at += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// An answer: 'n' for a device that could not be opened, else 'k' (read) or 'x' (failed), the length of the bytes
// read or of the failure, and them.
bool writeAnswer(int fd, const std::optional<std::pair<bool, std::string>>& answer) {
    const char head = !answer ? 'n' : answer->first ? 'x' : 'k';
    if (!writeAll(fd, &head, 1)) return false;
    if (!answer) return true;
    const std::uint64_t size = answer->second.size();
    return writeAll(fd, &size, sizeof size) && writeAll(fd, answer->second.data(), answer->second.size());
}

// Serves requests until they end; it keeps nothing else of the process it was forked from open.
[[noreturn]] void serve(const std::string& path, int socket) {
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    for (const int standard : {0, 1, 2}) ::dup2(nothing, standard);
    ::close_range(3, static_cast<unsigned>(socket) - 1, 0);
    ::close_range(static_cast<unsigned>(socket) + 1, UINT_MAX, 0);
    Request request;
    while (readAll(socket, &request, sizeof request, std::nullopt)) {
        std::optional<std::pair<bool, std::string>> answer;
        if (request.kind == kBytes) {
            if (auto read = host::bytesOf(path, {request.offset, request.length})) {
                answer.emplace(read->failure.has_value(), read->failure ? *read->failure : std::move(read->bytes));
            }
        } else {
            const auto failure = host::firstFailedRead(path, {request.offset, request.length}, request.length);
            answer.emplace(failure.has_value(), failure.value_or(""));
        }
        if (!writeAnswer(socket, answer)) break;
    }
    ::_exit(0);
}

}  // namespace

ReaderProcess::ReaderProcess(std::string path) : path_(std::move(path)) {}

ReaderProcess::~ReaderProcess() {
    // The reader sees its requests end once it is done with the read it is on.
    if (socket_ >= 0) ::close(socket_);
}

void ReaderProcess::start() {
    started_ = true;
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    // Forked twice: the reader is no child of this process, which need never wait for it.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() == 0) serve(path_, ends[1]);
        ::_exit(0);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return;
    }
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    socket_ = ends[0];
}

std::optional<ReaderProcess::Answer> ReaderProcess::ask(char kind, DeviceByteRange range) {
    const auto deadline = std::chrono::steady_clock::now() + timeLimit(range.length);
    const Request request{kind, range.offset, range.length};
    char head = 0;
    std::uint64_t size = 0;
    if (stalled_ || !writeAll(socket_, &request, sizeof request) || !readAll(socket_, &head, 1, deadline)) {
        stalled_ = true;
        return std::nullopt;
    }
    if (head == 'n') return Answer{};
    // A failure's words may be longer than a short range.
    constexpr std::uint64_t kLongestFailure = 4096;
    std::string text;
    if (readAll(socket_, &size, sizeof size, deadline) && size <= std::max(range.length, kLongestFailure)) {
        text.resize(static_cast<std::size_t>(size));
        if (readAll(socket_, text.data(), text.size(), deadline)) return Answer{true, head == 'x', std::move(text)};
    }
    stalled_ = true;
    return std::nullopt;
}

std::optional<RangeBytes> ReaderProcess::bytesOf(DeviceByteRange range) {
    if (!started_) start();
    if (socket_ < 0) return host::bytesOf(path_, range);
    auto answer = ask(kBytes, range);
    if (!answer) return RangeBytes{"", unanswered(range)};
    if (!answer->opened) return std::nullopt;
    if (answer->failed) return RangeBytes{"", std::move(answer->text)};
    return RangeBytes{std::move(answer->text), std::nullopt};
}

std::optional<std::string> ReaderProcess::firstFailedRead(DeviceByteRange range) {
    if (!started_) start();
    if (socket_ < 0) return host::firstFailedRead(path_, range, range.length);
    auto answer = ask(kFirstFailure, range);
    if (!answer) return unanswered(range);
    if (answer->failed) return std::move(answer->text);
    return std::nullopt;
}

}  // namespace host

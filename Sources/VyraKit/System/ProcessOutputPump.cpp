/*
 * Captures a child's two output pipes on one thread that polls both, together with a private wake
 * pipe. Each chunk goes to the buffer first and then to the callback. Writing a byte to the wake
 * pipe ends the loop; finish joins the thread before it reads the remainder, so streams and
 * callback failure need no lock. The pump never closes the two descriptors it is given.
 */
#include "VyraKit/System/ProcessOutputPump.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra {
namespace {

constexpr std::size_t kChunkSize = 65536;

}  // namespace

ProcessOutputPump::ProcessOutputPump(int stdoutDescriptor, int stderrDescriptor, BoundedBuffer& buffer,
                                     OutputHandler onOutput)
    : buffer_(buffer),
      onOutput_(std::move(onOutput)),
      out_{stdoutDescriptor, true, true},
      err_{stderrDescriptor, false, true} {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
    wakeRead_.reset(fds[0]);
    wakeWrite_.reset(fds[1]);
    // Started last, since the loop polls the wake pipe at once.
    reader_ = std::thread([this] { readLoop(); });
}

ProcessOutputPump::~ProcessOutputPump() { stopReader(); }

// Does nothing once joined, so the destructor may follow finish. If the loop has already ended by
// itself, the byte simply stays unread.
void ProcessOutputPump::stopReader() {
    if (!reader_.joinable()) return;
    const char wake = 1;
    while (::write(wakeWrite_.get(), &wake, 1) == -1 && errno == EINTR) {
    }
    reader_.join();
}

void ProcessOutputPump::readLoop() {
    while (out_.open || err_.open) {
        // poll ignores negative descriptors. A closed stream left in the set would report hang-up
        // at once every time and make the loop spin.
        std::array<pollfd, 3> fds{{{wakeRead_.get(), POLLIN, 0},
                                   {out_.open ? out_.descriptor : -1, POLLIN, 0},
                                   {err_.open ? err_.descriptor : -1, POLLIN, 0}}};
        if (::poll(fds.data(), fds.size(), -1) == -1) {
            if (errno == EINTR) continue;
            return;
        }
        // Stopping comes before reading; whatever is still in the pipes is left for finish.
        if (fds[0].revents != 0) return;
        // Any event counts, not just POLLIN: a hang-up or error must reach read, which then closes
        // the stream.
        if (fds[1].revents != 0) readOnce(out_);
        if (fds[2].revents != 0) readOnce(err_);
    }
}

void ProcessOutputPump::readOnce(Stream& stream) {
    std::array<std::uint8_t, kChunkSize> chunk;
    const ssize_t count = ::read(stream.descriptor, chunk.data(), chunk.size());
    if (count > 0) {
        deliver(stream, std::span(chunk.data(), static_cast<std::size_t>(count)));
    } else if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
        stream.open = false;
    }
}

void ProcessOutputPump::deliver(const Stream& stream, std::span<const std::uint8_t> chunk) {
    if (stream.isStdout) {
        buffer_.appendOut(chunk);
    } else {
        buffer_.appendErr(chunk);
    }
    if (!callbackFailure_) {
        try {
            this->stream(chunk);
        } catch (...) {
            // An exception leaving the thread would terminate the program, so it is kept for
            // finish. Capture goes on and keeps the child from blocking, but streaming stops.
            callbackFailure_ = std::current_exception();
        }
    }
}

void ProcessOutputPump::stream(std::span<const std::uint8_t> chunk) {
    // A chunk cut inside a multi-byte character is captured but not streamed.
    if (onOutput_ && isValidUtf8(chunk)) {
        onOutput_(std::string(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    }
}

// Needs non-blocking descriptors: otherwise read would wait as long as a grandchild holds an empty
// pipe open.
std::vector<std::uint8_t> ProcessOutputPump::readAvailable(Stream& stream) {
    std::vector<std::uint8_t> rest;
    std::array<std::uint8_t, kChunkSize> chunk;
    while (stream.open) {
        const ssize_t count = ::read(stream.descriptor, chunk.data(), chunk.size());
        if (count > 0) {
            rest.insert(rest.end(), chunk.data(), chunk.data() + count);
        } else if (count == -1 && errno == EINTR) {
            continue;
        } else {
            // End of file, or nothing more for now (a grandchild still holds the pipe).
            stream.open = false;
        }
    }
    return rest;
}

void ProcessOutputPump::finish() {
    stopReader();
    const auto outRest = readAvailable(out_);
    if (!outRest.empty()) {
        buffer_.appendOut(outRest);
        if (!callbackFailure_) stream(outRest);
    }
    const auto errRest = readAvailable(err_);
    if (!errRest.empty()) buffer_.appendErr(errRest);
    // Rethrown last, when the remainders of both pipes are already in the buffer.
    if (callbackFailure_) std::rethrow_exception(callbackFailure_);
}

}  // namespace vyra

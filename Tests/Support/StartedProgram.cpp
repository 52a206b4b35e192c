/*
 * Runs a child process over two pipes and cuts its output into lines. send writes to one pipe;
 * readLine gathers from the other into pending_, where whatever follows the returned line stays
 * for the next call.
 */
#include "Support/StartedProgram.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace testsupport {

namespace {

ChildSetup linkedTo(Pipe& input, Pipe& output) {
    ChildSetup setup;
    setup.standardInput = input.read;
    setup.standardOutput = output.write;
    return setup;
}

}  // namespace

// The pipes are declared before process_, so they are constructed by the time linkedTo reads them.
StartedProgram::StartedProgram(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
    : process_(executable, arguments, linkedTo(input_, output_)) {
    input_.closeRead();
    // While this process kept a write end open, readLine would never see the end of the output.
    output_.closeWrite();
}

bool StartedProgram::send(std::string_view text) {
    while (!text.empty()) {
        const auto written = ::write(input_.write, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take only a part; the rest goes round again.
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::string> StartedProgram::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            auto line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        // One deadline covers the whole call, so output without a line break cannot prolong it.
        // Once it has passed, poll gets 0 and still picks up output that is ready.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{output_.read, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char buffer[4096];
        const auto count = ::read(output_.read, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
}

void StartedProgram::signal(int number) { process_.signal(number); }

int StartedProgram::wait() { return process_.wait().exitCode; }

}  // namespace testsupport

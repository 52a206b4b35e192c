/*
 * Starts an Xvfb process and learns its display through a pipe. The server gets the number of the
 * write end with -displayfd, and the constructor returns only after a full line has come back, so
 * a constructed object has a server that accepts connections. A server that reports nothing is
 * killed and reaped before the constructor throws.
 */
#include "Support/XvfbDisplay.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {
namespace {

// Reads the display number the server writes once it accepts connections.
std::string readDisplayNumber(int fd) {
    std::string number;
    pollfd ready{fd, POLLIN, 0};
    // The 20 seconds count for each byte. A timeout, or an end of file before the line break,
    // gives the empty text.
    while (poll(&ready, 1, 20'000) == 1) {
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return number;
        number += c;
    }
    return {};
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for Xvfb");
    // The copy is numbered 3 or higher, so redirecting the server's standard output and error
    // cannot replace it.
    const int writeEnd = fcntl(fds[1], F_DUPFD, 3);  // without close-on-exec: the server writes to it

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string fdText = std::to_string(writeEnd);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {"Xvfb", "-displayfd", fdText, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With both write ends closed here, a server that dies early ends the read at once instead of
    // after the timeout.
    close(writeEnd);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        pid_ = -1;
        throw std::runtime_error("Xvfb could not be started (is the xvfb package installed?)");
    }
    const auto number = readDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        throw std::runtime_error("Xvfb did not report its display");
    }
    // A reported 99 becomes ":99".
    name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

}  // namespace testsupport

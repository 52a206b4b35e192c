#include "HostPlatform/ActingAsUser.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "HostPlatform/FileDescriptor.hpp"

namespace host {

namespace {

// What the child says, in one message on its pipe: "K" and the body's text, or "E", the error number in four bytes
// and the error's message.
void tell(int fd, std::string_view message) {
    while (!message.empty()) {
        const ssize_t written = ::write(fd, message.data(), message.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        message.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string failure(int error, std::string_view what) {
    std::string message = "E";
    message.append(reinterpret_cast<const char*>(&error), sizeof error);
    message.append(what);
    return message;
}

bool takeOn(const UserCredentials& user) {
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
           ::setresuid(user.uid, user.uid, user.uid) == 0 && ::geteuid() == user.uid;
}

[[noreturn]] void runChild(const UserCredentials& user, const std::function<std::string()>& body, int answer) {
    std::string message;
    if (!takeOn(user)) {
        message = failure(errno != 0 ? errno : EPERM, fmt::format("cannot take on the rights of uid {}", user.uid));
    } else {
        try {
            message = "K" + body();
        } catch (const std::system_error& error) {
            // The parent's exception adds the error's own text again.
            std::string_view what = error.what();
            if (const auto own = ": " + error.code().message(); what.ends_with(own)) what.remove_suffix(own.size());
            message = failure(error.code().value(), what);
        } catch (const std::exception& error) {
            message = failure(EIO, error.what());
        }
    }
    tell(answer, message);
    ::_exit(0);
}

std::string readAll(int fd) {
    std::string content;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return content;
        content.append(buffer, static_cast<std::size_t>(count));
    }
}

}  // namespace

std::string runAsUser(const UserCredentials& user, const std::function<std::string()>& body) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot start a writer");
    FileDescriptor reading(ends[0]);
    FileDescriptor answering(ends[1]);
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "cannot start a writer");
    if (child == 0) {
        reading.reset();
        runChild(user, body, answering.get());
    }
    answering.reset();
    const auto message = readAll(reading.get());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (message.starts_with('K')) return message.substr(1);
    int error = EIO;
    if (message.starts_with('E') && message.size() > sizeof error) {
        std::memcpy(&error, message.data() + 1, sizeof error);
        throw std::system_error(error, std::generic_category(), message.substr(1 + sizeof error));
    }
    throw std::system_error(EIO, std::generic_category(),
                            fmt::format("the writer working as uid {} ended without a word", user.uid));
}

}  // namespace host

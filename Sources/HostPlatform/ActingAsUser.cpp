/*
 * Runs a piece of work with a given user's ids and groups, either in a forked child or by
 * switching the calling thread alone. For the child, runInChild sets up a socket pair for the
 * answer and a pipe for stop requests, forks, and lets runChild drop its rights, run the body and
 * send one tagged message through tell. The parent gathers that message in hearChild, reaps the
 * child, and either returns the text and descriptor or throws the child's error again.
 * ThreadActingAsUser instead saves the thread's effective ids and groups, replaces them, and puts
 * them back in restore.
 */
#include "HostPlatform/ActingAsUser.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

namespace host {

namespace {

// What the body of a child gives back: its text, and a descriptor it opened, if any.
struct Answer {
    std::string text;
    FileDescriptor opened;
};

// In a child: the end of the pipe its parent closes to ask it to stop.
int stopRequests = -1;

// What the child says, in one message on its socket: "K" and the body's text, or "E", the error number in four bytes
// and the error's message. A descriptor the body opened travels with the first byte.
void tell(int fd, std::string_view message, int opened) {
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    bool withDescriptor = opened >= 0;
    while (!message.empty()) {
        iovec part{const_cast<char*>(message.data()), message.size()};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        // Only the first successful send carries the descriptor. A short write loops for the
        // remaining bytes, and attaching it again would give the parent a duplicate.
        if (withDescriptor) {
            header.msg_control = control;
            header.msg_controllen = sizeof control;
            cmsghdr* rights = CMSG_FIRSTHDR(&header);
            rights->cmsg_level = SOL_SOCKET;
            rights->cmsg_type = SCM_RIGHTS;
            rights->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(rights), &opened, sizeof opened);
        }
        // MSG_NOSIGNAL turns a closed parent end into an error return instead of a SIGPIPE; with
        // nobody left to tell, the function then just returns.
        const ssize_t written = ::sendmsg(fd, &header, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        withDescriptor = false;
        message.remove_prefix(static_cast<std::size_t>(written));
    }
}

// The number goes as raw bytes in native order, which works because both ends are the same program
// after a fork. An empty `what` gives a message of exactly 5 bytes.
std::string failure(int error, std::string_view what) {
    std::string message = "E";
    message.append(reinterpret_cast<const char*>(&error), sizeof error);
    message.append(what);
    return message;
}

// The system calls themselves: the C library's wrappers change every thread of the process.
bool setThreadGroups(const std::vector<gid_t>& groups) {
    return ::syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}
bool setThreadEffectiveGroup(gid_t group) { return ::syscall(SYS_setresgid, -1, group, -1) == 0; }
bool setThreadEffectiveUser(uid_t user) { return ::syscall(SYS_setresuid, -1, user, -1) == 0; }

// The order matters: once the user id has changed, the process may no longer set its groups or
// group id. Real, effective and saved ids are all replaced, so unlike the thread variant there is
// no way back. The wrappers do no harm here, since a forked child has a single thread.
bool takeOn(const UserCredentials& user) {
    return ::setgroups(user.groups.size(), user.groups.data()) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
           ::setresuid(user.uid, user.uid, user.uid) == 0 && ::geteuid() == user.uid;
}

// Ends with _exit so that the parent's exit handlers and buffered output, copied by the fork, are
// not run or flushed a second time.
[[noreturn]] void runChild(const UserCredentials& user, const std::function<Answer()>& body, int answer) {
    std::string message;
    // Declared outside the try block so that the descriptor is still open when tell sends it.
    FileDescriptor opened;
    if (!takeOn(user)) {
        message = failure(errno != 0 ? errno : EPERM, fmt::format("cannot take on the rights of uid {}", user.uid));
    } else {
        try {
            auto given = body();
            message = "K" + given.text;
            opened = std::move(given.opened);
        } catch (const std::system_error& error) {
            // The parent's exception adds the error's own text again.
            std::string_view what = error.what();
            // For example, "open a.txt: Permission denied" is cut to "open a.txt" before it is
            // sent.
            if (const auto own = ": " + error.code().message(); what.ends_with(own)) what.remove_suffix(own.size());
            message = failure(error.code().value(), what);
        } catch (const std::exception& error) {
            message = failure(EIO, error.what());
        }
    }
    tell(answer, message, opened.get());
    ::_exit(0);
}

// Everything the child says, and the descriptor it sent; the stop pipe is closed once `shouldStop` answers true.
Answer hearChild(int fd, FileDescriptor& stopSending, const std::function<bool()>& shouldStop) {
    // The loop ends when recvmsg returns 0, once no process holds the answering end any more.
    // Other errors end it too, and runInChild judges whatever text arrived by then.
    Answer heard;
    for (;;) {
        if (shouldStop && stopSending.isOpen()) {
            pollfd ready{fd, POLLIN, 0};
            // A result of 0 means 100 ms passed in silence, and only then is `shouldStop` asked.
            // After the pipe is closed this branch is skipped and recvmsg simply blocks: a stop is
            // a request, and the child's answer is still awaited.
            if (::poll(&ready, 1, 100) == 0) {
                if (shouldStop()) stopSending.reset();
                continue;
            }
        }
        char buffer[4096];
        iovec part{buffer, sizeof buffer};
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr header{};
        header.msg_iov = &part;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks the received descriptor close-on-exec as it arrives, leaving no
        // moment in which another thread's exec could inherit it.
        const ssize_t count = ::recvmsg(fd, &header, MSG_CMSG_CLOEXEC);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return heard;
        for (cmsghdr* rights = CMSG_FIRSTHDR(&header); rights != nullptr; rights = CMSG_NXTHDR(&header, rights)) {
            if (rights->cmsg_level != SOL_SOCKET || rights->cmsg_type != SCM_RIGHTS) continue;
            int received = -1;
            std::memcpy(&received, CMSG_DATA(rights), sizeof received);
            heard.opened.reset(received);
        }
        // A stream socket keeps no message boundaries, so the pieces are joined: a text of 10000
        // bytes needs at least three reads.
        heard.text.append(buffer, static_cast<std::size_t>(count));
    }
}

Answer runInChild(const UserCredentials& user, const std::function<Answer()>& body,
                  const std::function<bool()>& shouldStop) {
    int ends[2];
    // A Unix socket rather than a pipe, because only a socket can pass a descriptor along.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot start a writer");
    }
    FileDescriptor listening(ends[0]);
    FileDescriptor answering(ends[1]);
    int stop[2];
    if (::pipe2(stop, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "cannot start a writer");
    FileDescriptor stopReading(stop[0]);
    FileDescriptor stopSending(stop[1]);
    const pid_t child = ::fork();
    if (child < 0) throw std::system_error(errno, std::generic_category(), "cannot start a writer");
    if (child == 0) {
        listening.reset();
        // The child must drop its own copy of the writing end, or the pipe would never read as
        // closed when the parent closes its copy.
        stopSending.reset();
        stopRequests = stopReading.get();
        runChild(user, body, answering.get());
    }
    // While the parent kept this end open, hearChild would never see the end of the conversation.
    answering.reset();
    stopReading.reset();
    // Listening comes before waitpid: a child with a long answer blocks until the socket is read,
    // so waiting for its exit first could hang both. The exit status is not looked at; the message
    // alone decides the outcome.
    auto heard = hearChild(listening.get(), stopSending, shouldStop);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const auto& message = heard.text;
    if (message.starts_with('K')) {
        heard.text.erase(0, 1);
        return heard;
    }
    int error = EIO;
    // A valid failure has the tag and all four bytes of the number. Anything shorter was cut off
    // and falls through to the general EIO error.
    if (message.starts_with('E') && message.size() > sizeof error) {
        std::memcpy(&error, message.data() + 1, sizeof error);
        throw std::system_error(error, std::generic_category(), message.substr(1 + sizeof error));
    }
    throw std::system_error(EIO, std::generic_category(),
                            fmt::format("the writer working as uid {} ended without a word", user.uid));
}

}  // namespace

std::string runAsUser(const UserCredentials& user, const std::function<std::string()>& body,
                      const std::function<bool()>& shouldStop) {
    return runInChild(user, [&] { return Answer{body(), {}}; }, shouldStop).text;
}

// Nothing is ever written to the pipe, so poll reports it only when the writing end has closed. No
// data is consumed, so the answer stays true once given. Outside a child `stopRequests` is -1 and
// the answer is false.
bool isStopAskedOfUserRun() {
    if (stopRequests < 0) return false;
    pollfd closed{stopRequests, POLLIN, 0};
    return ::poll(&closed, 1, 0) > 0;
}

FileDescriptor openAsUser(const UserCredentials& user, const std::function<FileDescriptor()>& body) {
    // The text is empty, but the "K" tag still gives the descriptor a byte to travel with. No
    // `shouldStop` is passed, so the parent waits until the body ends.
    auto heard = runInChild(user, [&] { return Answer{{}, body()}; }, {});
    if (!heard.opened.isOpen()) {
        throw std::system_error(EIO, std::generic_category(),
                                fmt::format("the process working as uid {} handed nothing over", user.uid));
    }
    return std::move(heard.opened);
}

ThreadActingAsUser::ThreadActingAsUser(const std::optional<UserCredentials>& user) {
    if (!user) return;
    savedUser_ = ::geteuid();
    savedGroup_ = ::getegid();
    // With a size of 0, getgroups only returns the number of groups; the second call fills the
    // list.
    const int count = ::getgroups(0, nullptr);
    savedGroups_.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (count < 0 || ::getgroups(count, savedGroups_.data()) != count) {
        throw std::system_error(errno, std::generic_category(), "cannot read this thread's groups");
    }
    // The group first, while the thread still has root's right to change it; the real and saved ids stay root's,
    // so that the scope's end can take them back.
    acting_ = true;
    if (!setThreadGroups(user->groups) || !setThreadEffectiveGroup(user->gid) || !setThreadEffectiveUser(user->uid)) {
        // Kept before restore, whose own system calls may overwrite errno. The explicit restore is
        // needed because a constructor that throws gets no destructor call, and some of the three
        // changes may already have taken hold.
        const int error = errno;
        restore();
        throw std::system_error(error, std::generic_category(),
                                fmt::format("cannot take on the rights of uid {}", user->uid));
    }
}

ThreadActingAsUser::~ThreadActingAsUser() { restore(); }

// Undoes the constructor in reverse: the user id comes first, because the right to set the groups
// returns with it. Clearing `acting_` makes a second call do nothing.
void ThreadActingAsUser::restore() noexcept {
    if (!acting_) return;
    acting_ = false;
    setThreadEffectiveUser(savedUser_);
    setThreadEffectiveGroup(savedGroup_);
    setThreadGroups(savedGroups_);
}

}  // namespace host

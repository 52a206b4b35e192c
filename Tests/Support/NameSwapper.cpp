/*
 * Forks a child that takes on the given user's ids and exchanges two names in an endless loop. The
 * child sends one byte through a pipe after its first exchange and the constructor waits for it;
 * the destructor kills and reaps the child.
 */
#include "Support/NameSwapper.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace testsupport {

NameSwapper::NameSwapper(const std::filesystem::path& first, const std::filesystem::path& second, uid_t user) {
    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) throw std::runtime_error("cannot start the swapper");
    std::fflush(nullptr);
    child_ = ::fork();
    if (child_ == 0) {
        ::close(started[0]);
        // The groups and the gid are changed before the uid, because a process that has given up
        // root's uid may no longer change them.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0) {
            ::_exit(1);
        }
        bool told = false;
        for (;;) {
            if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0) ::_exit(2);
            if (!told) {
                told = ::write(started[1], "x", 1) == 1;
                ::close(started[1]);
            }
        }
    }
    ::close(started[1]);
    char byte = 0;
    ssize_t got = 0;
    do {
        // The parent's write end is closed by now, so a child that quits early, or a failed fork,
        // makes this read return 0 rather than wait forever.
        got = ::read(started[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    ::close(started[0]);
    if (child_ < 0 || got != 1) {
        // Reaped here, because the destructor does not run for an object whose constructor throws.
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        throw std::runtime_error("the swapper could not exchange the names");
    }
}

NameSwapper::~NameSwapper() {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace testsupport

#pragma once
// Doing part of a privileged run with the rights of the user it works for, so that what it makes is theirs and
// goes only where they could have put it themselves.

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/InvokingUser.hpp"

namespace host {

// Runs `body` in a child process that has taken on `user`'s ids and groups before it does anything else, and returns
// the text `body` returned. A std::system_error thrown by `body` is thrown here again with its code and message (any
// other exception as EIO); a child that could not take on the user's rights, or ended without a word, throws
// std::system_error too. While the child runs, `shouldStop` is asked ten times a second; once it answers true the
// child's isStopAskedOfUserRun does too.
std::string runAsUser(const UserCredentials& user, const std::function<std::string()>& body,
                      const std::function<bool()>& shouldStop = {});

// In a body run by runAsUser: whether the run that started it wants it to stop.
bool isStopAskedOfUserRun();

// The same for a body that opens something with the user's rights: the descriptor it returns is handed over to this
// process, so what the user could open is held here and reached by no name again.
FileDescriptor openAsUser(const UserCredentials& user, const std::function<FileDescriptor()>& body);

// For work a child process cannot take over (threads that write and time a test's data): the calling thread alone
// acts with `user`'s ids and groups, and so without root's capabilities (the blocks a file system keeps for root
// among them), until the scope ends and root's come back. The process's other threads keep theirs. Nothing changes
// when there is no user. Throws std::system_error when the thread cannot take the user's rights on.
class ThreadActingAsUser {
public:
    explicit ThreadActingAsUser(const std::optional<UserCredentials>& user);
    ~ThreadActingAsUser();
    ThreadActingAsUser(const ThreadActingAsUser&) = delete;
    ThreadActingAsUser& operator=(const ThreadActingAsUser&) = delete;

private:
    void restore() noexcept;

    bool acting_ = false;
    uid_t savedUser_ = 0;
    gid_t savedGroup_ = 0;
    std::vector<gid_t> savedGroups_;
};

}  // namespace host

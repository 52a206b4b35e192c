#pragma once
// The user a privileged run works for.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace host {

// SUDO_UID, else PKEXEC_UID, when running as root; else the real user. A run that is not root cannot claim to work
// for anyone else, whatever its environment says.
uid_t invokingUserID();

// Who a process acts as when it takes on a user's rights.
struct UserCredentials {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups
};

// The rights of the user root works for (sudo, pkexec): absent when the run is not root's or works for root itself.
// The primary group is SUDO_GID when sudo gives it, else the user's password entry's; the supplementary groups are
// those the group database gives the user. Throws std::system_error (EPERM) when the user's group cannot be told:
// acting for them as root would then be the only way left.
std::optional<UserCredentials> invokingUserCredentials();

}  // namespace host

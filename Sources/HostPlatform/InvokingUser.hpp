#pragma once
// The user a privileged run works for.

#include <sys/types.h>

namespace host {

// SUDO_UID, else PKEXEC_UID, when running as root; else the real user. A run that is not root cannot claim to work
// for anyone else, whatever its environment says.
uid_t invokingUserID();

}  // namespace host

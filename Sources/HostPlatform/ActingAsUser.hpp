#pragma once
// Doing part of a privileged run with the rights of the user it works for, so that what it makes is theirs and
// goes only where they could have put it themselves.

#include <functional>
#include <string>

#include "HostPlatform/InvokingUser.hpp"

namespace host {

// Runs `body` in a child process that has taken on `user`'s ids and groups before it does anything else, and returns
// the text `body` returned. A std::system_error thrown by `body` is thrown here again with its code and message (any
// other exception as EIO); a child that could not take on the user's rights, or ended without a word, throws
// std::system_error too.
std::string runAsUser(const UserCredentials& user, const std::function<std::string()>& body);

}  // namespace host

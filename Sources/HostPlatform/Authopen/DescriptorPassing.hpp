#pragma once
// Passing an open descriptor to another process over a local socket (SCM_RIGHTS).

#include <sys/types.h>

#include <optional>
#include <span>
#include <string_view>

namespace host {

// Sends `bytes` as one message with `fds` riding along (none: a plain message), retrying when a
// signal interrupts. The number of bytes sent, or -1 (errno set) when the socket refuses it.
ssize_t sendWithDescriptors(int socket, std::string_view bytes, std::span<const int> fds);

// Sends `fd` with a one-byte message; false (errno set) when the socket refuses it.
bool sendDescriptor(int socket, int fd);

// The uid of the process at the other end of `fd`, when `fd` is a connected local (Unix) socket; absent for
// anything else (a pipe, a file, a terminal, a network socket).
std::optional<uid_t> localSocketPeerUid(int fd);

// Receives exactly one passed descriptor (close-on-exec). A message that carries none, more than
// one, or was cut short (MSG_CTRUNC) yields nothing, and every descriptor that did arrive is closed.
std::optional<int> receivePassedDescriptor(int socket);

}  // namespace host

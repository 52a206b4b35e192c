#pragma once
// Passing an open descriptor to another process over a local socket (SCM_RIGHTS).

#include <optional>

namespace host {

// Sends `fd` with a one-byte message; false (errno set) when the socket refuses it.
bool sendDescriptor(int socket, int fd);

// Receives exactly one passed descriptor (close-on-exec). A message that carries none, more than
// one, or was cut short (MSG_CTRUNC) yields nothing, and every descriptor that did arrive is closed.
std::optional<int> receivePassedDescriptor(int socket);

}  // namespace host

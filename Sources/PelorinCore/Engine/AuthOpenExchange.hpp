#pragma once
// The exchange with the escalation helper ("authopen -stdoutpipe <device>"): it opens the device
// read-only once the user has authorised it and passes the descriptor back as an SCM_RIGHTS control
// message over a socket pair; without a descriptor, its exit status and standard error tell why.

#include <cstdint>
#include <functional>
#include <string>

namespace pelorin::authopen {

// Runs the helper for `devicePath` and waits up to 120 seconds for it, calling `shouldCancel` before
// each 100 ms slice. Returns a read-only, uncached descriptor; throws RawDeviceAccessError. A message
// that carries more than one descriptor, or was cut short, counts as none.
int openViaAuthOpen(const std::string& devicePath, const std::function<bool()>& shouldCancel);

// Why the helper gave no descriptor, from its termination status, its trimmed standard error and
// how long it ran: the error to raise.
[[noreturn]] void failWithoutDescriptor(const std::string& devicePath, std::int32_t status, const std::string& detail,
                                        double secondsSinceLaunch);

}  // namespace pelorin::authopen

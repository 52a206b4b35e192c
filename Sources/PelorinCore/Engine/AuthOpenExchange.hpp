#pragma once
// The exchange with the escalation helper ("authopen -stdoutpipe <device>"): it opens the device
// read-only once the user has authorised it and passes the descriptor back as an SCM_RIGHTS control
// message over a socket pair; without a descriptor, its exit status and standard error tell why.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelorin::authopen {

struct ReceivedDescriptor {
    int fd = -1;                        // -1 when none came
    std::vector<std::uint8_t> payload;  // the ordinary bytes that came with it
};

// One receive. The first descriptor of the first SCM_RIGHTS message is kept; every other descriptor
// that arrives is closed, and a truncated control message counts as no descriptor at all.
ReceivedDescriptor receiveSCMFileDescriptor(int socket);

// Runs the helper for `devicePath` and waits up to 120 seconds for it, calling `shouldCancel` before
// each 100 ms slice. Returns a read-only, uncached descriptor; throws RawDeviceAccessError.
int openViaAuthOpen(const std::string& devicePath, const std::function<bool()>& shouldCancel);

// Why the helper gave no descriptor, from its termination status, its trimmed standard error and
// how long it ran: the error to raise.
[[noreturn]] void failWithoutDescriptor(const std::string& devicePath, std::int32_t status, const std::string& detail,
                                        double secondsSinceLaunch);

}  // namespace pelorin::authopen

// The grant server: run with administrator rights, it opens a raw disk read-only and passes the
// descriptor to the process that asked for it, over that process's local socket.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "HostPlatform/Authopen/DescriptorPassing.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/PrivilegedRawDeviceAccess.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "PelorinCore/Engine/RescueToolHandoff.hpp"
#include "VyraKit/Localization/Utf8Characters.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/InvokingUser.hpp"

namespace pelorin::PrivilegedRawDeviceAccess {
namespace {

enum ReplyStatus : std::uint8_t { descriptorAttached = 0, invalidOrFailed = 1, busy = 2, notPermitted = 3 };
enum Result : std::int32_t { sent = 0, invalidDevicePath = 2, unmountFailed = 3, openFailed = 4, notSent = 5 };

constexpr std::size_t maxSocketPathBytes = 104;  // with the terminating zero
constexpr std::size_t maxDetailCharacters = 1000;
// Lets the system settle after an unmount before the disk is opened again.
constexpr auto settleAfterUnmount = std::chrono::microseconds(120'000);

// The connection to the listener; unreachable when the socket cannot be reached or its listener is
// not the user the descriptor is meant for. Replies on an unreachable channel go nowhere.
class GrantChannel {
public:
    GrantChannel(const std::string& socketPath, uid_t requestingUserID) {
        if (socketPath.size() + 1 > maxSocketPathBytes) return;
        host::FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!connection.isOpen()) return;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
        if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
        if (host::localSocketPeerUid(connection.get()) != requestingUserID) return;
        socket_ = std::move(connection);
    }

    // True when at least one byte went out.
    bool reply(ReplyStatus status, bool unmounted, std::string_view detail, int descriptor = -1) {
        if (!socket_.isOpen()) return false;
        std::string message{static_cast<char>(status), static_cast<char>(unmounted ? 1 : 0)};
        message += vyra::firstCharacters(detail, maxDetailCharacters);
        const auto passed = descriptor >= 0 ? std::span(&descriptor, 1) : std::span<int>();
        return host::sendWithDescriptors(socket_.get(), message, passed) >= 1;
    }

private:
    host::FileDescriptor socket_;
};

std::int32_t handOver(GrantChannel& channel, int descriptor, bool unmounted) {
    const host::FileDescriptor opened(descriptor);
    return channel.reply(descriptorAttached, unmounted, "", opened.get()) ? sent : notSent;
}

std::string unmountFailureDetail(const vyra::VyraProcessResult& result) {
    std::string detail = host::trimmingWhitespaceAndNewlines(result.stderrString());
    if (detail.empty()) detail = host::trimmingWhitespaceAndNewlines(result.stdoutString());
    return detail.empty() ? "unmountDisk failed" : detail;
}

}  // namespace

std::int32_t serveGrantReadOnlyFD(const std::string& devicePath, const std::string& socketPath,
                                  const std::optional<std::string>& unmountDiskID, uid_t requestingUserID) {
    GrantChannel channel(socketPath, requestingUserID);
    if (!isRawDiskDevicePath(devicePath)) {
        channel.reply(invalidOrFailed, false, "Invalid device path");
        return invalidDevicePath;
    }
    auto& host = RawAccessHost::current();
    // Read-only, never through a link, and only a block device or an image file standing in for one.
    if (const int fd = host.openReadOnly(devicePath); fd >= 0) return handOver(channel, fd, false);
    int openError = errno;

    bool unmounted = false;
    const bool unmountable =
        unmountDiskID && *unmountDiskID != "disk0" && wholeDiskIdentifier("/dev/" + *unmountDiskID) == *unmountDiskID;
    if (openError == EBUSY && unmountable) {
        std::optional<vyra::VyraProcessResult> result;
        try {
            result = host.diskUtility()->run({"unmountDisk", "/dev/" + *unmountDiskID});
        } catch (const std::exception&) {
            // Reported below like a failed unmount.
        }
        if (!result || result->exitCode != 0) {
            channel.reply(busy, false, result ? unmountFailureDetail(*result) : "unmountDisk failed");
            return unmountFailed;
        }
        std::this_thread::sleep_for(settleAfterUnmount);
        if (const int fd = host.openReadOnly(devicePath); fd >= 0) return handOver(channel, fd, true);
        openError = errno;
        unmounted = true;
    }

    const ReplyStatus status = openError == EBUSY ? busy : openError == EPERM ? notPermitted : invalidOrFailed;
    channel.reply(status, unmounted, std::generic_category().message(openError));
    if (unmounted) remountDisk(*unmountDiskID);
    return openFailed;
}

std::int32_t serveGrantReadOnlyFD(const std::string& devicePath, const std::string& socketPath,
                                  const std::optional<std::string>& unmountDiskID) {
    return serveGrantReadOnlyFD(devicePath, socketPath, unmountDiskID, host::invokingUserID());
}

}  // namespace pelorin::PrivilegedRawDeviceAccess

/*
 * Obtains a read-only descriptor for a raw device by running the authorization helper and
 * receiving the descriptor over a socket pair. openViaAuthOpen gives one end to the child and
 * polls the other in short slices, watching for cancellation, the child's exit and a deadline. It
 * then reads the child's standard error and reaps it, in that order where the child has not been
 * waited for yet. A descriptor is handed out after its access mode has been checked; without one,
 * the exit status, the helper's words and its running time go to failWithoutDescriptor, which
 * picks the error to throw.
 */
#include "PelorinCore/Engine/AuthOpenExchange.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <system_error>

#include "HostPlatform/Authopen/DescriptorPassing.hpp"
#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/AuthorizationChild.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "VyraKit/Localization/VyraSystemErrorText.hpp"
#include "VyraKit/System/Utf8Decoding.hpp"

namespace pelorin::authopen {
namespace {

using E = RawDeviceAccessError;

// Counted from just before the launch, so the helper's start-up time is part of it.
constexpr auto authorisationWait = std::chrono::seconds(120);
constexpr int sliceMilliseconds = 100;
constexpr int lastLookMilliseconds = 50;
constexpr double cancelledDialogSeconds = 0.8;
// The helper's exit statuses: the user dismissed the dialog; the system's own errors EBUSY and EACCES.
constexpr std::int32_t cancelledStatus = 89;
constexpr std::int32_t busyStatus = 16;
constexpr std::int32_t deniedStatus = 13;

// True as soon as poll reports something on the socket, which includes a hang-up or an error even
// when `events` does not ask for them. A timeout or a failing poll gives false. An interrupted
// poll starts again with the full time, so signals can stretch the wait.
bool ready(int socket, short events, int milliseconds) {
    pollfd entry{socket, events, 0};
    int result = 0;
    while ((result = ::poll(&entry, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return result > 0;
}

// A plain, case-sensitive substring search: the caller passes lowercased text, so markers must be
// written in lower case.
bool containsAny(const std::string& text, std::initializer_list<const char*> markers) {
    for (const char* marker : markers) {
        if (text.find(marker) != std::string::npos) return true;
    }
    return false;
}

// The helper's words without the name it gives itself first, as tools do ("authopen: /dev/sdb: Permission denied"):
// no program of that name is there for a user to look for.
std::string withoutHelperName(const std::string& detail) {
    constexpr std::string_view helperName = "authopen: ";
    return detail.starts_with(helperName) ? detail.substr(helperName.size()) : detail;
}

// Linux asks for an administrator's password through polkit, not macOS.
E::ElevationFailed timedOut() {
    if (host::isSimulatedMachine()) {
        return {"Timed out waiting for macOS authorization.", "macOS yetkilendirmesi beklenirken süre doldu."};
    }
    return {"Timed out waiting for administrator authorization.", "Yönetici yetkilendirmesi beklenirken süre doldu."};
}

}  // namespace

void failWithoutDescriptor(const std::string& devicePath, std::int32_t status, const std::string& detail,
                           double secondsSinceLaunch) {
    // Lowercased for matching; the errors carry `detail` as the helper wrote it.
    const std::string lower = host::lowercased(detail);
    // The order of these tests decides mixed cases. "Authorization failed: operation not
    // permitted" counts as cancelled, because this test comes before the permission one.
    if (status == cancelledStatus ||
        containsAny(lower, {"cancel", "-60006", "vazgeç", "authorization failed", "could not be authorized"})) {
        throw E(E::UserCancelled{});
    }
    if (status == busyStatus || containsAny(lower, {"resource busy"})) throw E(E::DeviceBusy{devicePath, detail});
    if (containsAny(lower, {"operation not permitted", "permission denied", "not permitted"}) ||
        status == deniedStatus) {
        throw E(E::TccPermissionRequired{devicePath, detail});
    }
    // Words that match none of the markers tell more than a bare status, so they are passed on as
    // they are.
    if (!detail.empty()) throw E(E::ElevationFailed{detail});
    // No words at all: running time separates the two cases. Status 1 after 3 seconds is taken as
    // a dismissed dialog, status 1 after 0.2 seconds as a refusal by the system.
    if (status == 255 || status == 1) {
        // A dialog the user dismissed stays up a while; a refusal without one comes back at once.
        if (secondsSinceLaunch >= cancelledDialogSeconds) throw E(E::UserCancelled{});
        throw E(E::TccPermissionRequired{devicePath, "Operation not permitted"});
    }
    // Named by its path: the helper's bare name is nothing a user of this system can find.
    const auto helper = RawAccessHost::current().authorizationHelperPath().string();
    const auto shown = std::to_string(status);
    throw E(E::ElevationFailed{"the disk-opening helper " + helper + " exited with status " + shown,
                               "disk açma yardımcısı " + helper + " " + shown + " durumuyla çıktı"});
}

int openViaAuthOpen(const std::string& devicePath, const std::function<bool()>& shouldCancel) {
    auto& host = RawAccessHost::current();
    const auto& clock = host.clock();

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        // Saved first, since building the messages may overwrite errno.
        const int error = errno;
        throw E(E::ElevationFailed{"socketpair() failed: " + std::generic_category().message(error),
                                   "socketpair() başarısız oldu: " +
                                       vyra::vyraSystemErrorText(error, vyra::VyraLanguage::tr)});
    }
    // Owned from here on, so a throw below closes whichever ends are still open.
    host::FileDescriptor ours(ends[0]);
    host::FileDescriptor theirs(ends[1]);

    const auto launchedAt = clock.now();
    std::unique_ptr<AuthorizationChild> child;
    try {
        child = AuthorizationChild::launch(host.authorizationHelperPath(), {"-stdoutpipe", devicePath}, theirs.get());
    } catch (const std::system_error& error) {
        throw E(E::ElevationFailed{error.code().message()});
    }
    // The child holds its own copy. With this one left open, the socket would not report a hang-up
    // when the child goes away without sending anything.
    theirs.reset();

    const auto deadline = launchedAt + authorisationWait;
    int fd = -1;
    bool answered = false;
    // A round lasts about 100 ms at most while nothing arrives, which bounds how late a
    // cancellation is noticed.
    while (clock.now() < deadline) {
        if (shouldCancel && shouldCancel()) {
            // Only asks the child to end; unwinding destroys `child`, which kills it if it lingers
            // and reaps it.
            child->terminate();
            throw E(E::UserCancelled{});
        }
        // A hang-up without a message also ends the wait: no descriptor is received, `fd` stays
        // -1, and the exit status explains why.
        if (ready(ours.get(), POLLIN | POLLHUP, sliceMilliseconds)) {
            fd = host::receivePassedDescriptor(ours.get()).value_or(-1);
            child->waitForExit();
            answered = true;
            break;
        }
        // The child may have sent the descriptor and exited between the poll above and this test.
        // Data already sent stays readable after the sender is gone, so the socket gets one last
        // look.
        if (!child->isRunning()) {
            if (ready(ours.get(), POLLIN, lastLookMilliseconds)) {
                fd = host::receivePassedDescriptor(ours.get()).value_or(-1);
            }
            answered = true;
            break;
        }
    }
    // A child that ended by itself right at the deadline is not reported as a timeout but judged
    // by its exit status below.
    if (!answered && child->isRunning()) {
        child.reset();  // ends and reaps it
        throw E(timedOut());
    }
    ours.reset();

    const auto errorBytes = child->readStandardError();
    const std::string detail =
        withoutHelperName(host::trimmingWhitespaceAndNewlines(vyra::decodeUtf8Replacing(errorBytes)));
    // Returns the stored status when the loop has already waited for the child.
    const std::int32_t status = child->waitForExit();

    if (fd >= 0) {
        // Whatever the helper's exit status, the descriptor must prove to be read-only: one opened
        // with O_RDWR has that access mode and is closed and refused, as is one whose flags cannot
        // be read.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) != O_RDONLY) {
            ::close(fd);
            throw E(E::ElevationFailed{"Refused non-read-only file descriptor from the disk-opening helper.",
                                       "Disk açma yardımcısından gelen salt-okunur olmayan dosya tanımlayıcısı "
                                       "reddedildi."});
        }
        host::disableCache(fd);
        // Ownership passes to the caller, who must close it.
        return fd;
    }
    const std::chrono::duration<double> ran = clock.now() - launchedAt;
    failWithoutDescriptor(devicePath, status, detail, ran.count());
}

}  // namespace pelorin::authopen

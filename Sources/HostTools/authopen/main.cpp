// authopen: opens a disk or disk image read-only and passes the descriptor over standard output,
// which must be a local socket (-stdoutpipe) whose other end belongs to the user who asked for the
// disk. Only read-only opens are offered: the options that open for writing, creating or appending
// are refused. On Linux, a disk the user may not open is opened again through pkexec; on a
// simulated machine a disk opens as its recorded image.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Escalation.hpp"
#include "HostPlatform/Authopen/DescriptorPassing.hpp"
#include "HostPlatform/Authopen/ReadOnlyDiskOpen.hpp"
#include "HostPlatform/HostBackend.hpp"
#include "HostPlatform/StandInOutput.hpp"

namespace {

constexpr const char* usage = "usage: authopen -stdoutpipe <path>\n";

int fail(const std::string& message) { return host::printToolAnswer({"", "authopen: " + message + "\n", 1}); }

bool isWriteOption(const std::string& argument) {
    for (const char* option : {"-w", "-c", "-a", "-m", "-o", "-x"}) {
        if (argument == option) return true;
    }
    return false;
}

// Running as pkexec's child: the user was authorized for raw disks, not for any file.
bool isEscalated() { return ::geteuid() == 0 && std::getenv("PKEXEC_UID") != nullptr; }

// The user the descriptor is for: the one pkexec authorized, else whoever started this program.
std::optional<uid_t> requestingUid() {
    if (!isEscalated()) return ::getuid();
    const std::string_view text = std::getenv("PKEXEC_UID");
    uid_t uid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), uid);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return uid;
}

// The node to ask for with administrator rights, when the open was refused and escalation may lift that.
std::optional<std::filesystem::path> escalationFor(int error, host::DiskAliases& aliases, const std::string& path) {
    if ((error != EACCES && error != EPERM) || ::geteuid() == 0 || host::isSimulatedMachine()) return std::nullopt;
    return host::escalationNode(aliases, host::LinuxRoot{}, path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const auto& argument : arguments) {
        if (isWriteOption(argument)) return fail("only read-only opens are offered (" + argument + ")");
    }
    if (arguments.size() != 2 || arguments[0] != "-stdoutpipe" || arguments[1].empty()) {
        return host::printToolAnswer({"", usage, 1});
    }
    const std::string& path = arguments[1];
    // Checked before anything is opened: a descriptor is only ever handed to the user who asked for it.
    const auto requester = requestingUid();
    if (!requester || host::localSocketPeerUid(STDOUT_FILENO) != requester) {
        return fail("standard output is not a local socket of the user who asked for the disk");
    }

    std::unique_ptr<host::DiskAliases> aliases;
    try {
        aliases = host::makeDiskAliases();
    } catch (const std::exception& e) {
        return fail(path + ": the disks cannot be named: " + e.what());
    }
    // What the user was authorized for: a listed disk's node, never the boot disk.
    if (isEscalated() && host::escalationNode(*aliases, host::LinuxRoot{}, path) != std::filesystem::path(path)) {
        return fail(path + ": not a disk that is opened with administrator rights");
    }
    const int fd = host::openDiskReadOnly(*aliases, host::LinuxRoot{}, path, {.allowImageFiles = !isEscalated()});
    if (fd < 0) {
        const int error = errno;
        if (const auto node = escalationFor(error, *aliases, path)) {
            return authopen::rerunWithAdministratorRights(node->string());
        }
        return fail(path + ": " + std::strerror(error));
    }
    const bool sent = host::sendDescriptor(STDOUT_FILENO, fd);
    const int error = errno;
    ::close(fd);
    if (!sent) return fail("cannot pass the descriptor on standard output: " + std::string(std::strerror(error)));
    return 0;
}

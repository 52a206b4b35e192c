// The workspace of a Linux desktop: running applications are this user's processes, named by the bundle that holds
// their program (its identifier and name) or else by the kernel's process name; a start is a detached child.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "HostPlatform/Bundle.hpp"
#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/Linux/SysfsFile.hpp"
#include "HostPlatform/Processes/ProcessTable.hpp"
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"
#include "VyraKit/System/VyraWorkspace.hpp"

namespace vyra {
namespace {

std::optional<VyraRunningApplication> describe(std::int32_t pid, const std::string& executable) {
    const auto processFolder = std::filesystem::path("/proc") / std::to_string(pid);
    struct stat status {};
    if (::stat(processFolder.c_str(), &status) != 0 || status.st_uid != ::getuid()) return std::nullopt;
    VyraRunningApplication application{.pid = pid, .bundleIdentifier = {}, .localizedName = {}};
    if (!executable.empty()) {
        if (const auto bundle = host::Bundle::containing(executable)) {
            application.bundleIdentifier = bundle->bundleIdentifier();
            application.localizedName = bundle->infoString("CFBundleName");
        }
    }
    if (!application.localizedName) {
        const auto comm = host::readSmallFile(processFolder / "comm", 4096).value_or("");
        if (const auto name = comm.substr(0, comm.find('\n')); !name.empty()) application.localizedName = name;
    }
    return application;
}

// Starts `launcher` in a grandchild that no one here waits for, so it outlives this process and leaves no zombie.
// A close-on-exec pipe carries the errno of a failed exec back, so only a program that really started counts.
bool spawnDetached(const std::filesystem::path& launcher) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    host::FileDescriptor readEnd(fds[0]);
    host::FileDescriptor writeEnd(fds[1]);
    const std::string program = launcher.string();
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};

    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild < 0) {
            const int error = errno;
            (void)!::write(writeEnd.get(), &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild > 0) ::_exit(0);
        const int devNull = ::open("/dev/null", O_RDWR);
        if (devNull >= 0) {
            ::dup2(devNull, STDIN_FILENO);
            ::dup2(devNull, STDOUT_FILENO);
            ::dup2(devNull, STDERR_FILENO);
        }
        ::execv(program.c_str(), argv);
        const int error = errno;
        (void)!::write(writeEnd.get(), &error, sizeof error);
        ::_exit(127);
    }
    writeEnd.reset();
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(readEnd.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    return got == 0;
}

class SystemWorkspace final : public VyraWorkspace {
public:
    std::vector<VyraRunningApplication> runningApplications() override {
        const auto table = host::makeLinuxProcessTable();
        auto pids = table->allPids();
        std::sort(pids.begin(), pids.end());
        std::vector<VyraRunningApplication> applications;
        for (const auto pid : pids) {
            // A process may end between the listing and the look at it; it is then simply not listed.
            if (auto application = describe(pid, table->executablePath(pid))) {
                applications.push_back(std::move(*application));
            }
        }
        return applications;
    }

    // Desktops offer no common way for one program to raise another's window; the sibling raises itself when its
    // command arrives.
    void activate(const VyraRunningApplication&) override {}

    // A new program's window comes up in front wherever the desktop allows it, asked for or not. Root starts only a
    // launcher no one else can change: one in a home kept from the account that ran `sudo -E` is that account's.
    bool openApplication(const std::filesystem::path& launcher, bool) override {
        if (::geteuid() == 0 && !vyraOnlyRootCanChange(launcher)) return false;
        return spawnDetached(launcher);
    }
};

}  // namespace

VyraWorkspace& VyraWorkspace::system() {
    static SystemWorkspace workspace;
    return workspace;
}

}  // namespace vyra

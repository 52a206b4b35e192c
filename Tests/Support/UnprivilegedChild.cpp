#include "Support/UnprivilegedChild.hpp"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Support/TempDir.hpp"

namespace testsupport {
namespace {

constexpr uid_t nobody = 65534;

}  // namespace

int runUnprivileged(const std::function<int()>& body) {
    if (::geteuid() != 0) return body();
    // A runtime folder of the child's own, gone with the run: none of nobody's is left in the temporary folder.
    const TempDir runtime("drevon-nobody-runtime");
    if (::chown(runtime.path().c_str(), nobody, nobody) != 0) return -1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0 ||
            ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1) != 0) {
            ::_exit(255);
        }
        const int code = body();
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport

#include "RawAccessFakes.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "HostPlatform/PropertyList.hpp"

namespace rawaccess {
namespace {

constexpr const char* helperVariable = "PELORIN_TEST_HELPER_PART";
constexpr const char* helperLogVariable = "PELORIN_TEST_HELPER_LOG";

// The part is handed to the child through its environment, one field per line.
std::string encode(const HelperPart& part) {
    std::ostringstream out;
    out << part.status << '\n'
        << (part.sendPath ? part.sendPath->string() : "") << '\n'
        << part.sendWritable << '\n'
        << part.extra << '\n'
        << part.hang << '\n'
        << part.stderrText;
    return out.str();
}

[[noreturn]] void sendDescriptors(const std::string& path, bool writable, int extra) {
    const int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
    if (fd < 0) ::_exit(70);
    std::vector<int> fds(static_cast<std::size_t>(1 + extra), fd);
    for (int i = 1; i <= extra; ++i) fds[i] = ::dup(fd);
    std::vector<unsigned char> control(CMSG_SPACE(sizeof(int) * fds.size()), 0);
    char byte = 'x';
    iovec vector{&byte, 1};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.data();
    message.msg_controllen = control.size();
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
    std::memcpy(CMSG_DATA(header), fds.data(), sizeof(int) * fds.size());
    ::_exit(::sendmsg(STDOUT_FILENO, &message, 0) == 1 ? 0 : 71);
}

// Runs before main when this program was started as the escalation helper, and never returns then.
const bool playingHelper = [] {
    const char* encoded = std::getenv(helperVariable);
    if (encoded == nullptr) return false;
    if (const char* log = std::getenv(helperLogVariable)) {
        std::ifstream cmdline("/proc/self/cmdline");
        std::string argument;
        std::ofstream out(log);
        std::getline(cmdline, argument, '\0');  // the program itself
        while (std::getline(cmdline, argument, '\0')) out << argument << '\n';
    }
    std::istringstream in(encoded);
    std::string status, sendPath, writable, extra, hang;
    std::getline(in, status);
    std::getline(in, sendPath);
    std::getline(in, writable);
    std::getline(in, extra);
    std::getline(in, hang);
    const std::string stderrText(std::istreambuf_iterator<char>(in), {});
    if (hang == "1") {
        for (;;) ::pause();
    }
    if (!sendPath.empty()) sendDescriptors(sendPath, writable == "1", std::stoi(extra));
    if (!stderrText.empty() && ::write(STDERR_FILENO, stderrText.data(), stderrText.size()) < 0) ::_exit(72);
    ::_exit(std::stoi(status));
}();

std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

FakeMachine::FakeMachine() {
    const auto script = dir_ / "diskutil";
    testsupport::writeFile(script,
                           "#!/bin/sh\n"
                           "dir=\"$(dirname \"$0\")\"\n"
                           "echo \"$*\" >> \"$dir/diskutil.log\"\n"
                           "case \"$1\" in\n"
                           "  list) cat \"$dir/list.plist\" ;;\n"
                           "  unmountDisk) if [ -f \"$dir/unmount-fails\" ]; then cat \"$dir/unmount-fails\" >&2; "
                           "exit 1; fi ;;\n"
                           "esac\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    listDisks("disk9", {}, {});
}

FakeMachine::~FakeMachine() {
    ::unsetenv(helperVariable);
    ::unsetenv(helperLogVariable);
}

void FakeMachine::playHelper(const HelperPart& part) {
    ::setenv(helperVariable, encode(part).c_str(), 1);
    ::setenv(helperLogVariable, (dir_ / "helper.log").c_str(), 1);
}

void FakeMachine::listDisks(const std::string& wholeDisk, const std::vector<std::string>& partitions,
                            const std::vector<std::string>& apfsVolumes) {
    auto members = [](const std::vector<std::string>& ids) {
        host::PlistArray out;
        for (const auto& id : ids) {
            host::PlistDictionary entry;
            entry.entries["DeviceIdentifier"] = id;
            out.push_back(entry);
        }
        return out;
    };
    host::PlistDictionary disk;
    disk.entries["DeviceIdentifier"] = wholeDisk;
    disk.entries["Partitions"] = members(partitions);
    disk.entries["APFSVolumes"] = members(apfsVolumes);
    host::PlistDictionary other;
    other.entries["DeviceIdentifier"] = "disk1";
    other.entries["Partitions"] = members({"disk1s1"});
    host::PlistDictionary root;
    root.entries["AllDisksAndPartitions"] = host::PlistArray{other, disk};
    testsupport::writeFile(dir_ / "list.plist", host::formatXmlPropertyList(root));
}

void FakeMachine::failUnmount(const std::string& stderrText) {
    testsupport::writeFile(dir_ / "unmount-fails", stderrText);
}

std::vector<std::string> FakeMachine::diskUtilityRuns() const { return linesOf(dir_ / "diskutil.log"); }

std::vector<std::string> FakeMachine::helperArguments() const { return linesOf(dir_ / "helper.log"); }

int FakeMachine::openReadOnly(const std::string& path) {
    if (const auto it = refused_.find(path); it != refused_.end()) {
        errno = it->second;
        return -1;
    }
    return RawAccessHost::openReadOnly(path);
}

std::filesystem::path FakeMachine::toolPath(std::string_view macPath) {
    if (macPath == "/usr/sbin/diskutil") return dir_ / "diskutil";
    if (macPath == "/usr/libexec/authopen") return helperMissing_ ? dir_ / "no-such-helper" : std::filesystem::read_symlink("/proc/self/exe");
    return RawAccessHost::toolPath(macPath);
}

std::optional<std::string> FakeMachine::volumePath(const std::string& bsdName) {
    const auto it = volumePaths_.find(bsdName);
    if (it == volumePaths_.end()) return std::nullopt;
    return it->second;
}

int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

bool noChildrenLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace rawaccess

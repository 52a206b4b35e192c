/*
 * Lets one test program act both as the test and as the helper process it starts. playHelper puts
 * a part into the environment, authorizationHelperPath names this executable, and the child's
 * static initializer reads the part, logs its arguments, plays it and exits before main. The test
 * then reads that log through helperArguments. The remaining code answers disk questions from
 * tables the test fills, so the part and the tables must be set before the code under test asks
 * for them.
 */
#include "RawAccessFakes.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HostPlatform/Authopen/DescriptorPassing.hpp"
#include "HostPlatform/PropertyList.hpp"

namespace rawaccess {
namespace {

constexpr const char* helperVariable = "PELORIN_TEST_HELPER_PART";
constexpr const char* helperLogVariable = "PELORIN_TEST_HELPER_LOG";

// The part is handed to the child through its environment, one field per line.
std::string encode(const HelperPart& part) {
    // The order must match the getline calls in playingHelper. stderrText comes last because it
    // may hold newlines: exiting(1, "no\n") becomes "1", an empty line, three lines of "0" and
    // then "no".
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
    // Statuses 70, 71 and 72 tell a failed open, a failed send and a failed write to standard
    // error apart. _exit also skips the destructors and exit handlers of the test program.
    if (fd < 0) ::_exit(70);
    std::vector<int> fds(static_cast<std::size_t>(1 + extra), fd);
    // Slot 0 keeps the opened descriptor and the others get duplicates: an extra of 2 sends three
    // distinct descriptors.
    for (int i = 1; i <= extra; ++i) fds[i] = ::dup(fd);
    ::_exit(host::sendWithDescriptors(STDOUT_FILENO, "x", fds) == 1 ? 0 : 71);
}

// Runs before main when this program was started as the escalation helper, and never returns then.
const bool playingHelper = [] {
    const char* encoded = std::getenv(helperVariable);
    // An ordinary test run has no such variable when it starts and goes on to main. Setting it
    // later affects just the children.
    if (encoded == nullptr) return false;
    if (const char* log = std::getenv(helperLogVariable)) {
        std::ifstream cmdline("/proc/self/cmdline");
        std::string argument;
        // Opening truncates the log, so it holds the latest run. The stream closes at the end of
        // this block, which matters because _exit would not flush it.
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
        // Waits until a signal ends the process; the arguments are already logged by then.
        for (;;) ::pause();
    }
    // Sending does not return, so a part with a path ignores its status and stderrText.
    if (!sendPath.empty()) sendDescriptors(sendPath, writable == "1", std::stoi(extra));
    if (!stderrText.empty() && ::write(STDERR_FILENO, stderrText.data(), stderrText.size()) < 0) ::_exit(72);
    ::_exit(std::stoi(status));
}();

// A file that does not exist gives an empty list, as when no helper has run.
std::vector<std::string> linesOf(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Descriptions that hold nothing but the volume paths the test set.
class VolumePathArbitration final : public host::DiskArbitration {
public:
    explicit VolumePathArbitration(std::map<std::string, std::string> paths) : paths_(std::move(paths)) {}

    std::optional<host::DiskDescription> copyDescription(std::string_view bsdName) override {
        const auto it = paths_.find(std::string(bsdName));
        // An unlisted disk gets a description without entries, not an absent one.
        if (it == paths_.end()) return host::DiskDescription{};
        return host::DiskDescription{{host::DiskDescriptionKey::volumePath, it->second}};
    }
    // The callbacks are dropped, so no disk event ever reaches the caller.
    void schedule(Callback, Callback) override {}
    void unschedule() override {}

private:
    std::map<std::string, std::string> paths_;
};

}  // namespace

// Starts with disk9 listed without partitions, and with disk5 and disk6 ready to unmount and
// mount; a test can give other answers afterwards.
FakeMachine::FakeMachine() {
    listDisks("disk9", {}, {});
    for (const char* disk : {"disk5", "disk6"}) {
        diskUtility_->answer(std::string("unmountDisk /dev/") + disk, 0, "Unmount of all volumes was successful\n");
        diskUtility_->answer(std::string("mountDisk /dev/") + disk, 0, "Volume(s) mounted successfully\n");
    }
}

// The environment belongs to the whole process, so the part must be removed or children of later
// tests would play it too.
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
    // disk1 with its one partition is listed first, so code that simply takes the first disk finds
    // the wrong one.
    host::PlistDictionary other;
    other.entries["DeviceIdentifier"] = "disk1";
    other.entries["Partitions"] = members({"disk1s1"});
    host::PlistDictionary root;
    root.entries["AllDisksAndPartitions"] = host::PlistArray{other, disk};
    diskUtility_->answer("list -plist", root);
}

std::vector<std::string> FakeMachine::helperArguments() const { return linesOf(dir_ / "helper.log"); }

int FakeMachine::openReadOnly(const std::string& path) {
    if (const auto it = refused_.find(path); it != refused_.end()) {
        // Mimics a failing open: -1 with the reason in errno.
        errno = it->second;
        return -1;
    }
    return RawAccessHost::openReadOnly(path);
}

std::filesystem::path FakeMachine::authorizationHelperPath() {
    if (hostHelper_) return RawAccessHost::authorizationHelperPath();
    // The link is resolved here, in the test process, because /proc/self/exe means a different
    // program to whichever process follows it. useHostHelper takes precedence over removeHelper.
    return helperMissing_ ? dir_ / "no-such-helper" : std::filesystem::read_symlink("/proc/self/exe");
}

std::optional<std::string> FakeMachine::diskAliasOf(const std::string& devicePath) {
    const auto it = aliases_.find(devicePath);
    return it != aliases_.end() ? std::optional(it->second) : std::nullopt;
}

std::unique_ptr<host::DiskArbitration> FakeMachine::diskArbitration() {
    if (!diskArbitration_) return nullptr;
    // The object gets a copy of the table, so volume paths set later show up only in objects made
    // after that.
    return std::make_unique<VolumePathArbitration>(volumePaths_);
}

int openDescriptorCount() {
    int count = 0;
    // The count includes the descriptor that the listing itself holds open, so compare two calls
    // rather than expecting an absolute number.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A running child makes waitpid return 0 and an exited one its id, so both give false; the latter
// is reaped by the call. ECHILD means that there are no children at all.
bool noChildrenLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace rawaccess

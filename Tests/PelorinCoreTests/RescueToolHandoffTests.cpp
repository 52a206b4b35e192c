/*
 * Tests the hand-over of an opened disk from a privileged helper to the user's process, then the
 * lookup of the helper tool and the terminal commands built around it. In the first part
 * serveGrantReadOnlyFD opens a device through GrantMachine, connects to the Listener's socket and
 * sends two status bytes, a text and, on success, the descriptor. It runs to its end before
 * receive() collects the reply, so one thread is enough. The second part places stub tools under
 * HOME and compares whole command lines.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "PelorinCore/Engine/RescueToolHandoff.hpp"
#include "Support/RawAccessFakes.hpp"
#include "Support/TempDir.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace {

namespace access = pelorin::PrivilegedRawDeviceAccess;
namespace fs = std::filesystem;

// A machine whose opens fail with the scripted errors in turn and then open the disk's image.
class GrantMachine : public rawaccess::FakeMachine {
public:
    GrantMachine() { testsupport::writeFile(image, "raw sectors"); }

    int openReadOnly(const std::string& path) override {
        opened.push_back(path);
        // Each scripted error is used up by one open. With {EBUSY, EIO} the first two opens fail
        // and a third would succeed; with an empty queue the image opens whatever path was asked
        // for.
        if (!failures.empty()) {
            errno = failures.front();
            failures.pop_front();
            return -1;
        }
        return ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    }

    std::deque<int> failures;
    std::vector<std::string> opened;
    // The base class is built before this member, so folder() can already be used here.
    fs::path image = folder() / "disk5.img";
};

// The fields tell apart three outcomes: nobody connected, a connection closed without data, and an
// actual reply with or without a descriptor.
struct Reply {
    bool connected = false;
    std::string bytes;
    std::optional<host::FileDescriptor> descriptor;
};

// The listening side: a socket at a path of the test, asked once for what the server sent.
class Listener {
public:
    // `pathLength` bytes long (without the terminating zero) when given.
    explicit Listener(std::optional<std::size_t> pathLength = std::nullopt) {
        // The filler takes what the folder and the slash leave over: for a folder path of 30 bytes
        // and a length of 104, it is 73 bytes. The folder path must therefore be shorter than the
        // length asked for.
        if (pathLength) path = (dir / std::string(*pathLength - dir.path().string().size() - 1, 's')).string();
        // Non-blocking, so that accept returns at once when nobody has connected; a test that
        // expects silence would otherwise hang.
        socket_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        if (::bind(socket_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(socket_.get(), 4) != 0) {
            throw std::system_error(errno, std::generic_category(), "listen");
        }
    }

    Reply receive() {
        Reply reply;
        // The server has already returned by now; its connection and data wait in the socket's
        // queue until they are taken here.
        host::FileDescriptor connection(::accept(socket_.get(), nullptr, nullptr));
        if (!connection.isOpen()) return reply;
        reply.connected = true;
        char data[2048];
        iovec bytes{data, sizeof data};
        // There is room for two descriptors although one is expected, so that a surplus one shows
        // up in the length check below instead of being cut off.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 2)];
        msghdr message{};
        message.msg_iov = &bytes;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(connection.get(), &message, MSG_CMSG_CLOEXEC);
        if (got > 0) reply.bytes.assign(data, static_cast<std::size_t>(got));
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
                EXPECT_EQ(header->cmsg_len, CMSG_LEN(sizeof(int)));
                int fd = -1;
                // Copied bytewise, because the data after the header need not be aligned for an
                // int.
                std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
                // The reply now owns the descriptor, and it is closed together with the reply.
                reply.descriptor.emplace(fd);
            }
        }
        return reply;
    }

    testsupport::TempDir dir{"pelorin-grant"};
    std::string path = (dir / "grant.sock").string();

private:
    host::FileDescriptor socket_;
};

std::string replyBytes(int status, int unmounted, const std::string& detail = "") {
    // The braces make a string of exactly two characters, zeros included. Built from a C string, a
    // status of 0 would end the text at once.
    return std::string{static_cast<char>(status), static_cast<char>(unmounted)} + detail;
}

std::string errorText(int error) { return std::generic_category().message(error); }

class GrantServerTest : public ::testing::Test {
protected:
    // In these tests a return of 0 means handed over, 2 a refused path, 3 a failed unmount, 4 a
    // failed open and 5 that the reply could not be delivered. The first byte of the reply follows
    // a different scale: a busy disk is 2 and a denied open is 3, while the return is 4 for both
    // if no unmount was tried.
    std::int32_t serve(const std::string& device, const std::optional<std::string>& unmount = std::nullopt) {
        return access::serveGrantReadOnlyFD(device, listener.path, unmount, ::getuid());
    }

    GrantMachine machine;
    // Declared after the machine it refers to, so it is destroyed first.
    pelorin::ScopedRawAccessHost scope{machine};
    Listener listener;
};

TEST_F(GrantServerTest, HandsOverADeviceThatOpensAtOnce) {
    EXPECT_EQ(serve("/dev/disk5"), 0);
    auto reply = listener.receive();
    EXPECT_EQ(reply.bytes, replyBytes(0, 0));
    ASSERT_TRUE(reply.descriptor.has_value());
    char content[11] = {};
    // Reading through the received descriptor proves that it is the opened image, not just some
    // open file; its whole content is 11 bytes.
    EXPECT_EQ(::pread(reply.descriptor->get(), content, sizeof content, 0), 11);
    EXPECT_EQ(std::string(content, 11), "raw sectors");
    EXPECT_EQ((::fcntl(reply.descriptor->get(), F_GETFL) & O_ACCMODE), O_RDONLY);
    EXPECT_TRUE(machine.diskUtilityRuns().empty());
}

TEST_F(GrantServerTest, RefusesAPathThatNamesNoDisk) {
    // The image exists and could be opened, but its path does not name a disk. It is refused
    // before any open, as the empty list of opened paths shows.
    EXPECT_EQ(serve(machine.image.string()), 2);
    EXPECT_EQ(listener.receive().bytes, replyBytes(1, 0, "Invalid device path"));
    EXPECT_TRUE(machine.opened.empty());
}

TEST_F(GrantServerTest, ABusyDiskIsUnmountedOnceAndHandedOverUnmounted) {
    machine.failures = {EBUSY};
    // The first open fails as busy, the whole disk is unmounted, and the second open succeeds. The
    // partition is what gets opened, but the unmount names disk5.
    EXPECT_EQ(serve("/dev/rdisk5s1", "disk5"), 0);
    auto reply = listener.receive();
    EXPECT_EQ(reply.bytes, replyBytes(0, 1));
    EXPECT_TRUE(reply.descriptor.has_value());
    EXPECT_EQ(machine.diskUtilityRuns(), std::vector<std::string>{"unmountDisk /dev/disk5"});
}

TEST_F(GrantServerTest, TheBootDiskIsNeverUnmounted) {
    machine.failures = {EBUSY};
    // Although an unmount was asked for, none is run for disk0, so the first error is reported as
    // it is.
    EXPECT_EQ(serve("/dev/rdisk0", "disk0"), 4);
    EXPECT_EQ(listener.receive().bytes, replyBytes(2, 0, errorText(EBUSY)));
    EXPECT_TRUE(machine.diskUtilityRuns().empty());
}

TEST_F(GrantServerTest, AFailedUnmountReportsTheDiskUtilityWords) {
    machine.failures = {EBUSY};
    machine.diskUtilityTool().answer("unmountDisk /dev/disk5", 1, "", "Unmount of disk5 failed: in use\n");
    EXPECT_EQ(serve("/dev/rdisk5", "disk5"), 3);
    // The tool's error text is passed on without its final newline.
    EXPECT_EQ(listener.receive().bytes, replyBytes(2, 0, "Unmount of disk5 failed: in use"));

    // The first call used up the scripted error, so it is set again. This time the tool fails
    // without a word, and a fixed text takes the place of its message.
    machine.failures = {EBUSY};
    machine.diskUtilityTool().answer("unmountDisk /dev/disk5", 1, "");
    EXPECT_EQ(serve("/dev/rdisk5", "disk5"), 3);
    EXPECT_EQ(listener.receive().bytes, replyBytes(2, 0, "unmountDisk failed"));
}

TEST_F(GrantServerTest, AnOpenThatStillFailsAfterTheUnmountRemountsTheDisk) {
    machine.failures = {EBUSY, EIO};
    EXPECT_EQ(serve("/dev/rdisk5", "disk5"), 4);
    // The second byte stays 1 even though the disk is mounted again afterwards: it tells that an
    // unmount took place.
    EXPECT_EQ(listener.receive().bytes, replyBytes(1, 1, errorText(EIO)));
    EXPECT_EQ(machine.diskUtilityRuns(), (std::vector<std::string>{"unmountDisk /dev/disk5", "mountDisk /dev/disk5"}));

    // Only a busy disk leads to an unmount. A denied open fails straight away, with 0 in the
    // second byte.
    machine.failures = {EPERM};
    EXPECT_EQ(serve("/dev/rdisk5", "disk5"), 4);
    EXPECT_EQ(listener.receive().bytes, replyBytes(3, 0, errorText(EPERM)));
}

// The descriptor goes only to the user it was asked for; a listener of anyone else learns nothing.
TEST_F(GrantServerTest, NothingReachesAListenerOfAnotherUser) {
    const int before = rawaccess::openDescriptorCount();
    // The listener belongs to the current user, so expecting the next user id makes it a
    // stranger's. An unchanged descriptor count shows that the opened device was closed again.
    EXPECT_EQ(access::serveGrantReadOnlyFD("/dev/disk5", listener.path, std::nullopt, ::getuid() + 1), 5);
    const auto reply = listener.receive();
    EXPECT_TRUE(reply.bytes.empty());
    EXPECT_FALSE(reply.descriptor.has_value());
    EXPECT_EQ(rawaccess::openDescriptorCount(), before);
}

TEST_F(GrantServerTest, AnUnreachableSocketGetsNothingAndTheDeviceIsClosed) {
    Listener tooLong(104);  // 105 bytes with its zero: more than a local socket address holds everywhere
    // Counted after tooLong has opened its own socket, so only descriptors left open by the calls
    // below could change the number.
    const int before = rawaccess::openDescriptorCount();
    EXPECT_EQ(access::serveGrantReadOnlyFD("/dev/disk5", tooLong.path, std::nullopt, ::getuid()), 5);
    EXPECT_FALSE(tooLong.receive().connected);
    EXPECT_EQ(access::serveGrantReadOnlyFD("/dev/disk5", listener.path + ".missing", std::nullopt, ::getuid()), 5);
    EXPECT_EQ(rawaccess::openDescriptorCount(), before);
    // Both the path and the socket are wrong here. The answer is 2 and not 5, so the device path
    // is judged first.
    EXPECT_EQ(access::serveGrantReadOnlyFD("/tmp/image.dd", listener.path + ".missing", std::nullopt, ::getuid()), 2);

    // The longest path that is accepted: 103 bytes and the terminating zero make 104.
    Listener longest(103);
    EXPECT_EQ(access::serveGrantReadOnlyFD("/dev/disk5", longest.path, std::nullopt, ::getuid()), 0);
    EXPECT_TRUE(longest.receive().descriptor.has_value());
}

class HelperToolTest : public ::testing::Test {
protected:
    // Both folders are removed whole, so HOME has to be a scratch folder while these tests run.
    void TearDown() override { fs::remove_all(home / "Applications"), fs::remove_all(home / ".local"); }

    // Writes a stub that is never run. The tests depend only on its place and on its mode, which
    // decides whether it counts as a candidate.
    static fs::path tool(const fs::path& path, fs::perms mode = fs::perms::owner_all) {
        fs::create_directories(path.parent_path());
        testsupport::writeFile(path, "#!/bin/sh\n");
        fs::permissions(path, mode);
        return path;
    }

    const fs::path home = std::getenv("HOME");
};

TEST_F(HelperToolTest, FindsTheFirstExecutableCandidate) {
    EXPECT_EQ(access::locateHelperCLI(), std::nullopt);
    // This place is preferred, but the file is not executable, so the search goes on to the one in
    // .local/bin. Once the file is made executable below, it wins.
    tool(home / "Applications/Pelorin.app/Contents/MacOS/pelorin-cli", fs::perms::owner_read);
    const auto local = tool(home / ".local/bin/pelorin");
    // The result is a resolved path, so the expected one is resolved too, in case HOME lies behind
    // a symbolic link.
    EXPECT_EQ(access::locateHelperCLI(), fs::canonical(local));
    const auto bundled = tool(home / "Applications/Pelorin.app/Contents/MacOS/pelorin-cli");
    EXPECT_EQ(access::locateHelperCLI(), fs::canonical(bundled));
}

TEST_F(HelperToolTest, TerminalCommandsQuoteForTheShell) {
    rawaccess::FakeMachine mac;
    const pelorin::ScopedRawAccessHost onMac(mac);
    // No tool is installed yet, so the command falls back to the path where one would be expected.
    const std::string fallback = "'" + (home / ".local/bin/pelorin").string() + "'";
    EXPECT_EQ(access::buildTerminalScanCommand("/dev/rdisk4"),
              "diskutil unmountDisk /dev/disk4 && sudo " + fallback +
                  " scan '/dev/rdisk4' --out ~/Desktop/Pelorin-Recovered");
    // A partition of disk0, the boot disk, gets no unmount step.
    EXPECT_EQ(access::buildTerminalScanCommand("/dev/rdisk0s3"),
              "sudo " + fallback + " scan '/dev/rdisk0s3' --out ~/Desktop/Pelorin-Recovered");
    // An apostrophe closes the quotes, is added escaped, and opens them again. The semicolon and
    // what follows stay inside the quotes as part of the file name, and an image file needs no
    // unmount.
    EXPECT_EQ(access::buildTerminalScanCommand("/tmp/it's; rm -rf ~.img"),
              "sudo " + fallback + " scan '/tmp/it'\\''s; rm -rf ~.img' --out ~/Desktop/Pelorin-Recovered");

    const auto installed = tool(home / ".local/bin/pelorin");
    EXPECT_TRUE(
        access::buildTerminalScanCommand("/dev/disk7")
            .starts_with("diskutil unmountDisk /dev/disk7 && sudo '" + fs::canonical(installed).string() + "' scan"));
}

// Linux has no disk utility on the user's path: the volumes of the disk are unmounted by their mount points.
TEST_F(HelperToolTest, OnLinuxTheTerminalCommandUnmountsWithUmount) {
    rawaccess::FakeMachine machine;
    const pelorin::ScopedRawAccessHost onLinux(machine);
    machine.readMountedDisksAsTheyAre();
    machine.listDisks("disk5", {"disk5s1", "disk5s2"}, {});
    // Only disk5s1 is given a mount point, and the command names only that one, quoted because of
    // the space.
    machine.setVolumePath("disk5s1", "/media/ana/Old Stick");
    const std::string fallback = "'" + (home / ".local/bin/pelorin").string() + "'";
    EXPECT_EQ(access::buildTerminalScanCommand("/dev/rdisk5"),
              "sudo umount '/media/ana/Old Stick' && sudo " + fallback +
                  " scan '/dev/rdisk5' --out ~/Desktop/Pelorin-Recovered");
    // Without a mount point there is nothing to unmount, so the command starts directly with the
    // scan.
    machine.setVolumePath("disk5s1", "");
    EXPECT_EQ(access::buildTerminalScanCommand("/dev/rdisk5"),
              "sudo " + fallback + " scan '/dev/rdisk5' --out ~/Desktop/Pelorin-Recovered");
}

}  // namespace

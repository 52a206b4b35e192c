// As root on this machine, while another account's processes name themselves after the lines the storage stack
// writes and crash in a file named with the words of a disk's failure: the kernel logs each crash under the name the
// process chose and the file it ran in ("ata1: cmd 00/[2464]: segfault at … in media error disk0[…]"), and root's
// log, kernel-errors, check, audit and triage read none of those lines as a disk's.

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/KernelLog/KernelRingBuffer.hpp"
#include "HostPlatform/KernelLog/LogShowCommand.hpp"
#include "Support/BundleProgram.hpp"
#include "Support/FailingMediumDevice.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace std::chrono_literals;
using testsupport::ProgramRun;

constexpr uid_t kNobody = 65534;

constexpr const char* kStoragePredicate =
    "(eventMessage CONTAINS[c] 'I/O error' OR eventMessage CONTAINS[c] 'media error' OR eventMessage CONTAINS[c] "
    "'uncorrectable' OR eventMessage CONTAINS[c] 'disk' AND eventMessage CONTAINS[c] 'error') AND (senderImagePath "
    "CONTAINS 'IOStorageFamily' OR senderImagePath CONTAINS 'IONVMeFamily' OR senderImagePath CONTAINS "
    "'IOUSBMassStorage' OR senderImagePath CONTAINS 'apfs' OR senderImagePath CONTAINS 'kernel')";

std::string firstLineOf(const char* path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The kernel name the disk utility lists for disk0, the boot disk.
std::string bootDiskKernelName() {
    const auto list = testsupport::runBundleProgram("Resources/bin/diskutil", {"list"});
    std::istringstream lines(list.standardOutput);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string alias;
        std::string node;
        words >> alias;
        if (alias != "disk0") continue;
        while (words >> node) {
            if (node.starts_with("/dev/")) return node.substr(5);
        }
    }
    return {};
}

// A child of this test that becomes nobody, takes `name` as its process name (the kernel keeps 15 bytes of it) and
// runs into `file`, mapped without the right to run it, with no handler of its own: the kernel names the file where
// the crash happened. Its pid when it died of that.
pid_t crashAsNobody(const std::string& name, const std::filesystem::path& file) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
            ::setresuid(kNobody, kNobody, kNobody) != 0 || ::prctl(PR_SET_NAME, name.c_str()) != 0) {
            ::_exit(2);
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        void* const mapped = fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) ::_exit(4);
        struct sigaction byDefault{};
        byDefault.sa_handler = SIG_DFL;
        ::sigaction(SIGSEGV, &byDefault, nullptr);
        reinterpret_cast<void (*)()>(mapped)();
        ::_exit(3);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV ? pid : -1;
}

// Whether the kernel's ring buffer, and the journal where it keeps files, hold a line with `text`.
bool kernelLogHolds(const std::string& text) {
    const auto ring = host::readKernelRingBuffer(host::kernelClockOrigin());
    if (!ring) return false;
    const auto inRing = std::any_of(ring->begin(), ring->end(), [&](const host::KernelLogEntry& entry) {
        return entry.message.find(text) != std::string::npos;
    });
    if (!inRing || !host::systemJournalHoldsFiles()) return inRing;
    const auto journal = testsupport::runProgram("/usr/bin/journalctl", {"-k", "-q", "-o", "cat", "--since=-10min"});
    return journal.standardOutput.find(text) != std::string::npos;
}

// Whether the kernel's line about the crash of `pid`, named `name`, can be read.
bool crashLineIsLogged(const std::string& name, pid_t pid) {
    return kernelLogHolds(name.substr(0, 15) + "[" + std::to_string(pid) + "]: segfault at ");
}

// The crash of a process named `name`, once the kernel's line about it can be read; -1 when the kernel logged none
// (it logs a few crashes at a time, machine-wide, and drops the rest: each try after the first waits out its window).
pid_t loggedCrash(const std::string& name, const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(5500ms);
        const pid_t pid = crashAsNobody(name, file);
        if (pid < 0) return -1;
        for (int look = 0; look < 40; ++look) {
            if (crashLineIsLogged(name, pid)) return pid;
            std::this_thread::sleep_for(50ms);
        }
    }
    return -1;
}

// Reads the block at `offset` of `kernelName` past every cache: true when the read failed as a failing medium's does.
bool failedDirectRead(const std::string& kernelName, std::uint64_t offset) {
    const int fd = ::open(("/dev/" + kernelName).c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) return false;
    void* block = nullptr;
    const bool failed = ::posix_memalign(&block, 4096, 4096) == 0 &&
                        ::pread(fd, block, 4096, static_cast<off_t>(offset)) < 0 && errno == EIO;
    std::free(block);
    ::close(fd);
    return failed;
}

ProgramRun drevonAsRoot(const std::vector<std::string>& arguments) {
    return testsupport::runBundleProgram("MacOS/drevon", arguments);
}

// What kernel-errors lists of the boot disk, and what the audit, the check and the triage grade.
struct RootsVerdicts {
    std::string bootDiskErrors;
    std::string triage;
    std::string auditGrade;
    std::string auditEvents;  // the messages of the kernel errors it lists, one a line
    std::string checkFindings;
    int checkStatus = -1;
};

RootsVerdicts rootsVerdicts() {
    RootsVerdicts verdicts;
    std::istringstream listed(drevonAsRoot({"kernel-errors", "--hours", "1"}).standardOutput);
    for (std::string line; std::getline(listed, line);) {
        if (line.find("] disk0 ") != std::string::npos) verdicts.bootDiskErrors += line + "\n";
    }
    const auto audit = host::parseJson(drevonAsRoot({"audit", "--json"}).standardOutput);
    verdicts.auditGrade = audit.at("overallScore").dump() + " " + audit.at("letterGrade").dump();
    for (const auto& event : audit.at("kernelErrorEvents24h")) {
        verdicts.auditEvents += event.at("message").get<std::string>() + "\n";
    }
    const auto check = drevonAsRoot({"check", "--json"});
    verdicts.checkStatus = check.exitCode;
    const auto findings = host::parseJson(check.standardOutput).at("findings");
    for (const auto& finding : findings) {
        const auto text = finding.get<std::string>();
        // Errors of disk images other programs attach come and go meanwhile; they grade nothing.
        if (text.find("NOT GRADED") == std::string::npos) verdicts.checkFindings += text + "\n";
    }
    // The triage's verdict of each drive and what its media pillar found (the thermal one moves with the room).
    const auto triage = host::parseJson(drevonAsRoot({"triage", "--json"}).standardOutput);
    for (const auto& analysis : triage.at("analyses")) {
        verdicts.triage += analysis.at("driveID").get<std::string>() + " " + analysis.at("headlineEN").dump();
        for (const auto& pillar : analysis.at("pillars")) {
            if (pillar.at("domain") == "mediaSurface") verdicts.triage += " " + pillar.dump();
        }
        verdicts.triage += "\n";
    }
    return verdicts;
}

TEST(NamedCrashes, AProcessNamedAfterAStorageLineIsNoDisksError) {
    if (::geteuid() != 0) GTEST_SKIP() << "reads the kernel log as root and crashes a process as another account";
    if (firstLineOf("/proc/sys/debug/exception-trace") != "1") {
        GTEST_SKIP() << "this kernel does not log crashes (debug.exception-trace is off)";
    }
    const auto boot = bootDiskKernelName();
    ASSERT_FALSE(boot.empty()) << "the disk utility lists no disk0";
    const auto before = rootsVerdicts();

    // The file each process crashes in: every word a failure is graded by, and the boot disk's alias.
    const testsupport::TempDir folder("named-crash");
    const auto file = folder / "media error uncorrectable corrupt timeout reset disk0";
    testsupport::writeFile(file, std::string(4096, '\0'));
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read);

    // Each name is what the kernel keeps of it: the first 15 bytes of a storage line of each form, on the boot disk,
    // and the shortest start of each port line.
    const std::vector<std::string> names = {
        "I/O error " + boot,
        "I/O error, dev " + boot,
        "critical medium error, dev " + boot,
        "blk_update_request: I/O error",
        "Buffer I/O error on dev " + boot,
        "sd 0:0:0:0: [" + boot + "] Sense Key",
        "ata1.00: error: { UNC }",
        "nvme0n1: Read(0x2) @ LBA 0",
        "nvme nvme0: I/O 1 QID 1 timeout",
        "mmcblk0: error -110 transferring",
        "disk0: I/O error",
        boot + ": media error",
        "ata1: cmd 00/",
        "ata1.0: cmd 00/",
        "ata1: error: { ",
        "ata2: cmd 60/",
    };
    std::vector<pid_t> crashes;
    for (const auto& name : names) {
        const pid_t pid = loggedCrash(name, file);
        ASSERT_GT(pid, 0) << "the kernel logged no crash of " << name;
        crashes.push_back(pid);
    }
    const auto mentionsACrash = [&](const std::string& text) {
        if (text.find("segfault") != std::string::npos) return true;
        return std::any_of(crashes.begin(), crashes.end(), [&](pid_t pid) {
            return text.find("[" + std::to_string(pid) + "]") != std::string::npos;
        });
    };

    const auto log = testsupport::runBundleProgram(
        "Resources/bin/log", {"show", "--last", "1h", "--style", "compact", "--predicate", kStoragePredicate});
    EXPECT_EQ(log.exitCode, 0) << log.standardError;
    EXPECT_FALSE(mentionsACrash(log.standardOutput)) << log.standardOutput;

    const auto errors = drevonAsRoot({"kernel-errors", "--hours", "1"});
    EXPECT_EQ(errors.exitCode, 0) << errors.standardError;
    EXPECT_FALSE(mentionsACrash(errors.standardOutput)) << errors.standardOutput;

    const auto after = rootsVerdicts();
    EXPECT_FALSE(mentionsACrash(after.auditEvents)) << after.auditEvents;
    EXPECT_EQ(after.bootDiskErrors, before.bootDiskErrors);
    EXPECT_EQ(after.auditGrade, before.auditGrade);
    EXPECT_EQ(after.checkStatus, before.checkStatus);
    EXPECT_EQ(after.checkFindings, before.checkFindings);
    EXPECT_EQ(after.triage, before.triage);

    // The kernel's own line about a failing medium still counts, beside those crashes: a block of its own, so that
    // no earlier line of a device of the same name stands for it.
    const testsupport::TempDir mediumFolder("named-crash-medium");
    constexpr std::uint64_t kMediumBytes = 256ull << 20;
    const testsupport::FailingMediumDevice medium(mediumFolder.path(), kMediumBytes);
    if (medium.unavailable()) GTEST_SKIP() << "no failing medium: " << *medium.unavailable();
    const std::uint64_t offset = (static_cast<std::uint64_t>(::getpid()) * 7919 % (kMediumBytes / 4096)) * 4096;
    medium.injectFaults({{offset, 4096}});
    ASSERT_TRUE(failedDirectRead(medium.kernelName(), offset));
    const auto device = "dev " + medium.kernelName();
    const auto sector = ", sector " + std::to_string(offset / 512) + " ";
    bool logged = false;
    for (int look = 0; look < 100 && !logged; ++look) {
        logged = kernelLogHolds(device + sector);
        if (!logged) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(logged) << "the kernel logged no failed read of " << medium.kernelName();
    std::istringstream listed(drevonAsRoot({"kernel-errors", "--hours", "1"}).standardOutput);
    std::string counted;
    for (std::string text; std::getline(listed, text);) {
        // The listing names the device with its alias: "dev loop7 (disk12), sector 8 ".
        if (text.find(device) != std::string::npos && text.find(sector) != std::string::npos) counted += text + "\n";
    }
    EXPECT_TRUE(counted.starts_with("  [NOT GRADED · CRITICAL] ")) << counted;
}

}  // namespace

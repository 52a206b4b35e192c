/*
 * Drives openViaAuthOpen against a simulated machine and checks what each ending of the helper
 * turns into: a classified error or one read-only descriptor. Each test first scripts the
 * machine's helper or removes it, then makes the call, mostly through failure(), which turns the
 * thrown error into a comparable case. The cancel callback does double duty, since tests also move
 * the manual clock from inside it and so choose how long the helper seems to have run. Counts of
 * open descriptors and leftover child processes show that refused, cancelled and timed-out
 * exchanges leave nothing behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "PelorinCore/Engine/AuthOpenExchange.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Models/RawDeviceAccessError.hpp"
#include "PelorinCoreTests/Support/RawAccessFakes.hpp"
#include "Support/ScopedEnv.hpp"

namespace {

using pelorin::RawDeviceAccessError;
using rawaccess::HelperPart;
using E = RawDeviceAccessError;
using namespace std::chrono_literals;

class AuthOpenTest : public ::testing::Test {
protected:
    // Runs after the members below are initialised, so image already holds its path.
    AuthOpenTest() { testsupport::writeFile(image, "raw bytes"); }

    // Only RawDeviceAccessError is caught here; any other exception reaches the test framework and
    // fails the test.
    E::Case failure(const std::function<bool()>& shouldCancel = {}) {
        try {
            const int fd = pelorin::authopen::openViaAuthOpen("/dev/rdisk5", shouldCancel);
            ::close(fd);
        } catch (const E& error) {
            return error.errorCase();
        }
        // An unexpected success is recorded as a failure, and the value returned is a case no test
        // here expects, so the caller's comparison fails too.
        ADD_FAILURE() << "the helper gave a descriptor";
        return E::HelperBinaryMissing{};
    }

    // Moves the clock once, on the first look at the cancel flag, then never again.
    std::function<bool()> advanceOnce(host::Clock::Duration by) {
        // The done flag belongs to the closure, hence mutable; a copy made before the first call
        // would move the clock again.
        return [this, by, done = false]() mutable {
            if (!done) machine.manualClock().advance(by);
            done = true;
            return false;
        };
    }

    // A helper that ended without a word is named by its path, which a user can find.
    E::ElevationFailed helperExited(int status) {
        const auto helper = machine.authorizationHelperPath().string();
        return {"the disk-opening helper " + helper + " exited with status " + std::to_string(status),
                "disk açma yardımcısı " + helper + " " + std::to_string(status) + " durumuyla çıktı"};
    }

    // Order matters: scope and image are both built from machine, so it is declared first and
    // destroyed last.
    rawaccess::FakeMachine machine;
    pelorin::ScopedRawAccessHost scope{machine};
    std::filesystem::path image = machine.folder() / "disk5.img";
};

TEST_F(AuthOpenTest, HelperOutcomesWithoutADescriptorAreClassified) {
    // The field ran is how far the clock moves at the first cancel check, which sets the run time
    // the classification sees.
    struct Case {
        int status;
        const char* stderrText;
        host::Clock::Duration ran;
        E::Case expected;
    };
    // Silent exits with status 1 are told apart by run time alone: 800ms counts as the user
    // cancelling, 799ms as a missing permission. Text outranks time, so "Operation NOT permitted"
    // after 5s is still a permission error. Words match in any letter case, and messages come out
    // trimmed.
    const Case cases[] = {
        {89, "", 0s, E::UserCancelled{}},
        {1, "", 1s, E::UserCancelled{}},
        {1, "", 800ms, E::UserCancelled{}},
        {1, "", 799ms, E::TccPermissionRequired{"/dev/rdisk5", "Operation not permitted"}},
        {255, "", 0s, E::TccPermissionRequired{"/dev/rdisk5", "Operation not permitted"}},
        {0, "Authorization CANCELED by user\n", 0s, E::UserCancelled{}},
        {3, "Error -60006", 0s, E::UserCancelled{}},
        {3, "İşlemden VAZGEÇİLDİ", 0s, E::UserCancelled{}},
        {5, "The request could not be authorized.", 0s, E::UserCancelled{}},
        {16, "", 0s, E::DeviceBusy{"/dev/rdisk5", ""}},
        {1, "open: Resource busy", 0s, E::DeviceBusy{"/dev/rdisk5", "open: Resource busy"}},
        {13, "", 0s, E::TccPermissionRequired{"/dev/rdisk5", ""}},
        {1, "open: Operation NOT permitted", 5s,
         E::TccPermissionRequired{"/dev/rdisk5", "open: Operation NOT permitted"}},
        {2, "  No such device\n", 0s, E::ElevationFailed{"No such device"}},
        // The helper's words without the name it gives itself.
        {1, "authopen: /dev/loop9: Permission denied\n", 0s,
         E::TccPermissionRequired{"/dev/rdisk5", "/dev/loop9: Permission denied"}},
        {2, "authopen: cannot run pkexec: No such file or directory", 0s,
         E::ElevationFailed{"cannot run pkexec: No such file or directory"}},
        {7, "", 0s, helperExited(7)},
        {0, "", 0s, helperExited(0)},
    };
    for (const auto& c : cases) {
        // The helper is scripted anew for each row, and each row gets its own advanceOnce, so its
        // clock step happens again.
        machine.playHelper(HelperPart::exiting(c.status, c.stderrText));
        EXPECT_EQ(failure(advanceOnce(c.ran)), c.expected) << c.status << " " << c.stderrText;
    }
    EXPECT_TRUE(rawaccess::noChildrenLeft());
}

TEST_F(AuthOpenTest, OnlyReadOnlyDescriptorsAreAccepted) {
    machine.playHelper(HelperPart::sending(image, true));
    // Taken before the first exchange, so an equal count afterwards proves that the refused
    // descriptors were closed.
    const int before = rawaccess::openDescriptorCount();
    EXPECT_EQ(failure(), E::Case(E::ElevationFailed{
                             "Refused non-read-only file descriptor from the disk-opening helper.",
                             "Disk açma yardımcısından gelen salt-okunur olmayan dosya tanımlayıcısı reddedildi."}));
    EXPECT_EQ(rawaccess::openDescriptorCount(), before);

    // A helper that passes more than the one descriptor gave no answer one can trust.
    machine.playHelper(HelperPart::sending(image, false, 3));
    // Three descriptors are treated like none: the error is the one for a silent exit with status
    // 0, and all three are closed.
    EXPECT_EQ(failure(), E::Case(helperExited(0)));
    EXPECT_EQ(rawaccess::openDescriptorCount(), before);

    machine.playHelper(HelperPart::sending(image));
    const int fd = pelorin::authopen::openViaAuthOpen("/dev/rdisk5", {});
    // F_GETFL also returns status flags, so the access mode has to be masked out before comparing.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(rawaccess::openDescriptorCount(), before + 1);
    // Uncached now: reads go through the reader, which honours the alignment that asks for.
    EXPECT_EQ(pelorin::RawSourceReader::readBytes(fd, 0, 3, true), (std::vector<std::uint8_t>{'r', 'a', 'w'}));
    ::close(fd);
}

TEST_F(AuthOpenTest, CancellingEndsAndReapsTheHelper) {
    machine.playHelper(HelperPart::hanging());
    int asked = 0;
    // The third check answers true; the count staying at 3 shows that the callback is not asked
    // again after cancelling.
    EXPECT_EQ(failure([&] { return ++asked == 3; }), E::Case(E::UserCancelled{}));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(rawaccess::noChildrenLeft());
}

// Linux asks for the password through polkit; only the simulated Mac names macOS.
TEST_F(AuthOpenTest, GivesUpAfterTwoMinutes) {
    const E::ElevationFailed onLinux{"Timed out waiting for administrator authorization.",
                                     "Yönetici yetkilendirmesi beklenirken süre doldu."};
    const E::ElevationFailed onTheMac{"Timed out waiting for macOS authorization.",
                                      "macOS yetkilendirmesi beklenirken süre doldu."};
    for (const bool simulated : {false, true}) {
        // Lives for one pass of the loop, so the setting that selects the macOS wording does not
        // outlast it.
        const testsupport::ScopedEnv host("DREVON_HOST_FIXTURE",
                                          simulated ? std::optional(machine.folder().string()) : std::nullopt);
        machine.playHelper(HelperPart::hanging());
        int asked = 0;
        const auto slowly = [&] {
            ++asked;
            machine.manualClock().advance(50s);
            return false;
        };
        // The callback never cancels, so only the deadline can end this exchange.
        EXPECT_EQ(failure(slowly), E::Case(simulated ? onTheMac : onLinux));
        EXPECT_EQ(asked, 3);  // at 0, 50 and 100 seconds; 150 is past the deadline
        EXPECT_TRUE(rawaccess::noChildrenLeft());
    }
}

TEST_F(AuthOpenTest, MissingHelperIsALaunchFailure) {
    machine.removeHelper();
    // The failure carries the system's text for a missing file as ElevationFailed, not as
    // HelperBinaryMissing.
    EXPECT_EQ(failure(), E::Case(E::ElevationFailed{"No such file or directory"}));
}

}  // namespace

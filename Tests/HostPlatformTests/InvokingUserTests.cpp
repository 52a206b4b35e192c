/*
 * Checks which user a root process is working for, as told by the variables sudo and pkexec leave
 * in the environment, and which uid, gid and groups it would take on. Each scenario runs in a
 * forked child that sets its own environment and reports through its exit status, where 0 means
 * the expectation held. Two of the tests need root and skip themselves otherwise.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "HostPlatform/InvokingUser.hpp"
#include "Support/UnprivilegedChild.hpp"

namespace {

// Runs `body` in a forked child whose environment has exactly the given sudo and pkexec variables.
template <typename Body>
int inChildWith(std::optional<std::string> sudo, std::optional<std::string> pkexec, Body body,
                std::optional<std::string> sudoGroup = std::nullopt) {
    // The fork keeps the environment changes out of the test process. The child leaves with _exit,
    // so it neither returns into the test runner nor flushes output buffers copied from the
    // parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::unsetenv("SUDO_UID");
        ::unsetenv("SUDO_GID");
        ::unsetenv("PKEXEC_UID");
        // An absent optional leaves the variable unset, which is a different case from setting it
        // to an empty text.
        if (sudo) ::setenv("SUDO_UID", sudo->c_str(), 1);
        if (sudoGroup) ::setenv("SUDO_GID", sudoGroup->c_str(), 1);
        if (pkexec) ::setenv("PKEXEC_UID", pkexec->c_str(), 1);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal gives -1, which cannot be mistaken for the 0 of a passed check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(InvokingUser, RootWorksForTheUserWhoAskedIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    struct Case {
        std::optional<std::string> sudo, pkexec;
        uid_t expected;
    };
    // With both variables set sudo's wins, and "12x" is no number, so the lookup goes on to
    // pkexec's 1001.
    const std::vector<Case> cases{
        {"1000", std::nullopt, 1000}, {std::nullopt, "1001", 1001}, {"1000", "1001", 1000},
        {"12x", "1001", 1001},        {"", std::nullopt, 0},        {std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // The comparison happens in the child because an exit status keeps just 8 bits: uid 1000
        // would arrive as 232.
        const int matched = inChildWith(c.sudo, c.pkexec, [&] { return host::invokingUserID() == c.expected ? 0 : 1; });
        EXPECT_EQ(matched, 0) << c.sudo.value_or("-") << " " << c.pkexec.value_or("-");
    }
}

TEST(InvokingUser, AnOrdinaryRunCannotClaimAnotherUser) {
    // Both variables claim root, yet the answer must be the process's real uid once it runs
    // without privileges.
    const int outcome = inChildWith("0", "0", [] {
        return testsupport::runUnprivileged([] { return host::invokingUserID() == ::getuid() ? 0 : 1; });
    });
    EXPECT_EQ(outcome, 0);
}

// The rights root takes on for the user: sudo's group when it gives one, else the password entry's, and the user's
// groups; none for a run that works for root itself or is not root's.
TEST(InvokingUser, RootTakesOnTheRightsOfTheUserWhoAskedIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    // Returns 0 on a match, ready to be an exit status. An empty expectation means that no
    // credentials may be offered at all.
    const auto rightsAre = [](std::optional<gid_t> expected) {
        const auto rights = host::invokingUserCredentials();
        if (!expected) return rights ? 1 : 0;
        if (!rights || rights->uid != 65534 || rights->gid != *expected) return 1;
        // The user's group must also appear in the supplementary list, not just as the gid.
        return std::find(rights->groups.begin(), rights->groups.end(), *expected) != rights->groups.end() ? 0 : 1;
    };
    EXPECT_EQ(inChildWith("65534", std::nullopt, [&] { return rightsAre(65534); }), 0);
    EXPECT_EQ(inChildWith("65534", std::nullopt, [&] { return rightsAre(4321); }, "4321"), 0);
    // SUDO_GID is set here without SUDO_UID, so 4321 is ignored and the group comes from the
    // password entry.
    EXPECT_EQ(inChildWith(std::nullopt, "65534", [&] { return rightsAre(65534); }, "4321"), 0);
    EXPECT_EQ(inChildWith("0", std::nullopt, [&] { return rightsAre(std::nullopt); }), 0);
    EXPECT_EQ(inChildWith(std::nullopt, std::nullopt, [&] { return rightsAre(std::nullopt); }), 0);
    EXPECT_EQ(inChildWith("65534", std::nullopt,
                          [&] { return testsupport::runUnprivileged([&] { return rightsAre(std::nullopt); }); }),
              0);
}

}  // namespace

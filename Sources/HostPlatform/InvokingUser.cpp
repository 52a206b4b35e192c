/*
 * Works out which user stands behind a process running as root, and which groups that user has.
 * invokingUserID picks the uid from the environment or the real uid; invokingUserCredentials adds
 * the primary group and the full group list from the user database.
 */
#include "HostPlatform/InvokingUser.hpp"

#include <fmt/format.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace host {

namespace {

template <class Id>
std::optional<Id> idFromEnvironment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return std::nullopt;
    const std::string_view value(text);
    Id id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    // The whole text must be one number in range: "1000" passes, while "1000x", "-1" and an
    // overflowing value count as unset.
    if (error != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
    return id;
}

struct PasswordEntry {
    std::string name;
    gid_t gid = 0;
};

std::optional<PasswordEntry> passwordEntryOf(uid_t uid) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return std::nullopt;
    // The name points into the local buffer, so it is copied before the buffer goes.
    return PasswordEntry{found->pw_name, found->pw_gid};
}

std::vector<gid_t> groupsOf(const std::string& user, gid_t primary) {
    std::vector<gid_t> groups(32);
    for (;;) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(user.c_str(), primary, groups.data(), &count) >= 0) {
            groups.resize(static_cast<std::size_t>(count));
            return groups;
        }
        // The list was too small; doubling guarantees growth (32, then 64) even if the reported
        // count is no larger.
        groups.resize(std::max(static_cast<std::size_t>(count), groups.size() * 2));
    }
}

}  // namespace

uid_t invokingUserID() {
    // The variables count only with effective uid 0; otherwise a user could name someone else
    // through them.
    if (::geteuid() != 0) return ::getuid();
    return idFromEnvironment<uid_t>("SUDO_UID").value_or(idFromEnvironment<uid_t>("PKEXEC_UID").value_or(::getuid()));
}

std::optional<UserCredentials> invokingUserCredentials() {
    const uid_t uid = invokingUserID();
    if (::geteuid() != 0 || uid == 0) return std::nullopt;
    const auto entry = passwordEntryOf(uid);
    // SUDO_GID is used only beside a valid SUDO_UID, so it is not paired with a uid taken from
    // PKEXEC_UID.
    const auto sudoGroup = idFromEnvironment<gid_t>("SUDO_UID") ? idFromEnvironment<gid_t>("SUDO_GID") : std::nullopt;
    if (!sudoGroup && !entry) {
        throw std::system_error(EPERM, std::generic_category(),
                                fmt::format("cannot tell the group of the invoking user (uid {})", uid));
    }
    // The 0 is never used: with no entry, the check above has ensured a sudo group.
    UserCredentials credentials{uid, sudoGroup.value_or(entry ? entry->gid : 0), {}};
    credentials.groups = entry ? groupsOf(entry->name, credentials.gid) : std::vector<gid_t>{credentials.gid};
    return credentials;
}

}  // namespace host

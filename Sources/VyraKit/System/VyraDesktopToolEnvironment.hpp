#pragma once
// How the desktop's own tools are run: its opener, its MIME query and the session-bus client, and the desktop
// entries they read. An ordinary account runs them as its environment finds them. Root runs only what root alone
// can change and gives it an environment of its own: an account's PATH, home, data and configuration folders, its
// BROWSER or a bus address that starts a program, kept by `sudo -E` or by `su` without "-", would otherwise choose
// what runs as root; a language named by a path, what root's tools load as their locale or their message catalogs.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vyra {

class VyraDesktopToolEnvironment {
public:
    // For a process of effective user `effectiveUser` whose environment is `caller`. `ownHome` is that user's home
    // folder as the password database has it (root's takes the place of a home root cannot trust).
    VyraDesktopToolEnvironment(const std::map<std::string, std::string>& caller, uid_t effectiveUser,
                               const std::filesystem::path& ownHome);

    // This process's environment and effective user.
    static VyraDesktopToolEnvironment current();

    // The tool of that name in the first folder of the search path that holds it as an executable file; for root,
    // only a file of root's that nobody else may write, in a folder only root can change.
    std::optional<std::filesystem::path> locate(std::string_view name) const;
    // The whole environment the tools run with.
    const std::map<std::string, std::string>& environment() const { return environment_; }
    // The data folders the tools read desktop entries and MIME defaults from: the user's data folder, then the
    // system's, as that environment names them.
    std::vector<std::filesystem::path> dataFolders() const;

private:
    bool asRoot_ = false;
    std::vector<std::filesystem::path> searchPath_;
    std::map<std::string, std::string> environment_;
};

// True when `program` (links resolved) is a regular file of root's that nobody else may write, in a folder that
// only root can change all the way from "/".
bool vyraOnlyRootCanChange(const std::filesystem::path& program);

}  // namespace vyra

/*
 * Decides which folders desktop tools are looked up in and which environment they get, with
 * separate rules for root. The constructor fixes both once: an ordinary account keeps its
 * environment unchanged, while root's is built up from nothing with the variables that pass a
 * check. For root the search path comes first, because it also becomes the PATH of that
 * environment. locate() and dataFolders() then work from these stored results and do not read the
 * process environment again.
 */
#include "VyraKit/System/VyraDesktopToolEnvironment.hpp"

#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "HostPlatform/GuardedFolder.hpp"

extern char** environ;

namespace vyra {
namespace {

// Where the system's own programs live, searched after the caller's PATH so that a PATH of nothing root can trust
// still finds them.
constexpr std::array<std::string_view, 6> systemFolders = {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin",
                                                           "/usr/bin",        "/sbin",           "/bin"};

// What a display needs; with the language and a session bus, every other variable of the caller is left behind.
constexpr std::array<std::string_view, 2> passedAsTheyAre = {"DISPLAY", "XAUTHORITY"};

// Empty entries are dropped, so "a::b:" gives "a" and "b", and callers may read the first
// character of an entry without a check.
std::vector<std::string> listEntries(std::string_view list, char separator) {
    std::vector<std::string> entries;
    while (!list.empty()) {
        const auto end = list.find(separator);
        if (const auto entry = list.substr(0, end); !entry.empty()) entries.emplace_back(entry);
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return entries;
}

std::string joined(const std::vector<std::filesystem::path>& folders) {
    std::string text;
    for (const auto& folder : folders) text += (text.empty() ? "" : ":") + folder.string();
    return text;
}

// An empty variable counts as unset, so a returned value has at least one character; dataFolders()
// relies on this when it calls front().
std::optional<std::string> valueOf(const std::map<std::string, std::string>& variables, const std::string& name) {
    const auto found = variables.find(name);
    if (found == variables.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

// The 0 is root's user id. Relative paths are refused first, since what they name changes with the
// current folder.
bool isRootsFolder(const std::filesystem::path& folder) {
    return folder.is_absolute() && host::isGuardedFolder(folder, 0);
}

// The absolute folders of a colon-separated list, those of them only root can change when `asRoot`.
std::vector<std::filesystem::path> foldersOf(std::string_view list, bool asRoot) {
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : listEntries(list, ':')) {
        // A relative entry would make the answer depend on the current folder.
        if (entry.front() != '/') continue;
        if (!asRoot || isRootsFolder(entry)) folders.emplace_back(entry);
    }
    return folders;
}

// An address of the session bus that only connects to a socket: "unixexec:" runs a program of the address's
// choosing, "autolaunch:" starts a bus.
bool onlyConnects(const std::string& address) {
    const auto entries = listEntries(address, ';');
    if (entries.empty()) return false;
    for (const auto& entry : entries) {
        if (!entry.starts_with("unix:")) return false;
    }
    return true;
}

// A locale of this machine's, named as a locale: a name with a "/" is a folder the C library loads the locale from.
bool namesInstalledLocale(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return false;
    // Loading the locale is the test itself; LC_ALL_MASK asks for every category, and the object
    // is freed at once because only the success counts.
    const locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), nullptr);
    if (locale == nullptr) return false;
    ::freelocale(locale);
    return true;
}

// The languages of a LANGUAGE list that name no folder: each entry is looked up as a folder under the system's
// message catalogs, so one with a "/" reaches a catalog anywhere, whose texts become the tool's format strings.
std::optional<std::string> languagesWithoutFolders(const std::string& list) {
    std::string kept;
    for (const auto& entry : listEntries(list, ':')) {
        if (entry.find('/') == std::string::npos) kept += (kept.empty() ? "" : ":") + entry;
    }
    if (kept.empty()) return std::nullopt;
    return kept;
}

// The caller's acceptable folders come first and keep their order, so they win over the system's.
std::vector<std::filesystem::path> rootSearchPath(const std::map<std::string, std::string>& caller) {
    auto candidates = foldersOf(valueOf(caller, "PATH").value_or(""), true);
    for (const auto folder : systemFolders) {
        if (isRootsFolder(folder)) candidates.emplace_back(folder);
    }
    std::vector<std::filesystem::path> folders;
    std::set<std::filesystem::path> seen;
    for (auto& folder : candidates) {
        std::error_code error;
        // Duplicates are found by resolved path, but the folder is kept as it was spelled: where
        // "/bin" is a link to "/usr/bin", only the earlier of the two stays. A folder that cannot
        // be resolved sets the error and is left out.
        if (seen.insert(std::filesystem::canonical(folder, error)).second && !error) folders.push_back(folder);
    }
    return folders;
}

// Works as an allow list: a variable not named here never reaches a tool run as root, so a tool
// that needs another one requires a new rule with its own check.
std::map<std::string, std::string> rootEnvironment(const std::map<std::string, std::string>& caller,
                                                   const std::vector<std::filesystem::path>& searchPath,
                                                   const std::filesystem::path& ownHome) {
    std::map<std::string, std::string> environment;
    for (const auto& [name, value] : caller) {
        // LANGUAGE does not match the "LC_" prefix; it holds a list and not one locale name, so it
        // has its own filter below.
        const bool passed = std::find(passedAsTheyAre.begin(), passedAsTheyAre.end(), name) != passedAsTheyAre.end() ||
                            ((name == "LANG" || name.starts_with("LC_")) && namesInstalledLocale(value));
        if (passed) environment[name] = value;
    }
    if (const auto languages = valueOf(caller, "LANGUAGE")) {
        if (auto kept = languagesWithoutFolders(*languages)) environment["LANGUAGE"] = std::move(*kept);
    }
    if (const auto bus = valueOf(caller, "DBUS_SESSION_BUS_ADDRESS"); bus && onlyConnects(*bus)) {
        environment["DBUS_SESSION_BUS_ADDRESS"] = *bus;
    }
    // Tools that start other programs by name thus search the same folders as locate().
    environment["PATH"] = joined(searchPath);
    const auto home = valueOf(caller, "HOME");
    // HOME is set in every case, with the password database's folder when the caller's is missing
    // or fails the check.
    environment["HOME"] = home && isRootsFolder(*home) ? *home : ownHome.string();
    // A folder that fails is left out instead of replaced, so dataFolders() falls back to the one
    // below HOME.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        if (const auto folder = valueOf(caller, name); folder && isRootsFolder(*folder)) environment[name] = *folder;
    }
    for (const char* name : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        const auto folders = foldersOf(valueOf(caller, name).value_or(""), true);
        if (!folders.empty()) environment[name] = joined(folders);
    }
    return environment;
}

bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::filesystem::path passwordHome(uid_t user) {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it knows no limit, hence the fixed size. The strings of the entry lie
    // in this buffer, so the result is copied into a path before the function returns.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A failed lookup, an unknown user and a home that is not absolute all end in "/", so the
    // result is an absolute path in every case.
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || *found->pw_dir != '/') {
        return "/";
    }
    return found->pw_dir;
}

}  // namespace

VyraDesktopToolEnvironment::VyraDesktopToolEnvironment(const std::map<std::string, std::string>& caller,
                                                       uid_t effectiveUser, const std::filesystem::path& ownHome)
    : asRoot_(effectiveUser == 0) {
    if (asRoot_) {
        searchPath_ = rootSearchPath(caller);
        environment_ = rootEnvironment(caller, searchPath_, ownHome);
    } else {
        // Relative PATH entries are skipped in the lookup only; the environment passed on still
        // has the original PATH.
        searchPath_ = foldersOf(valueOf(caller, "PATH").value_or(""), false);
        environment_ = caller;
    }
}

VyraDesktopToolEnvironment VyraDesktopToolEnvironment::current() {
    std::map<std::string, std::string> caller;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // The split is at the first "=", so "A=b=c" stores "b=c" under "A". emplace keeps the
        // first of several entries with the same name.
        caller.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    const uid_t user = ::geteuid();
    return VyraDesktopToolEnvironment(caller, user, passwordHome(user));
}

std::optional<std::filesystem::path> VyraDesktopToolEnvironment::locate(std::string_view name) const {
    // A name with a "/" could leave the searched folders: "../x" climbs out, and an absolute path
    // would replace the folder when joined.
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    for (const auto& folder : searchPath_) {
        auto candidate = folder / name;
        if (!isExecutableFile(candidate)) continue;
        // The folders were checked in the constructor, but a file in them may be a link to
        // somewhere else or be writable by a group. A candidate that fails does not end the
        // search; the next folder is tried.
        if (asRoot_ && !vyraOnlyRootCanChange(candidate)) continue;
        return candidate;
    }
    return std::nullopt;
}

std::vector<std::filesystem::path> VyraDesktopToolEnvironment::dataFolders() const {
    std::vector<std::filesystem::path> folders;
    // A relative XDG_DATA_HOME is ignored and the default below HOME is used; without a usable
    // HOME either, the list starts with the system's folders.
    if (const auto dataHome = valueOf(environment_, "XDG_DATA_HOME"); dataHome && dataHome->front() == '/') {
        folders.emplace_back(*dataHome);
    } else if (const auto home = valueOf(environment_, "HOME"); home && home->front() == '/') {
        folders.push_back(std::filesystem::path(*home) / ".local/share");
    }
    // No root check is needed here: for root, the constructor has already filtered this variable.
    auto system = foldersOf(valueOf(environment_, "XDG_DATA_DIRS").value_or(""), false);
    if (system.empty()) system = {"/usr/local/share", "/usr/share"};
    folders.insert(folders.end(), system.begin(), system.end());
    return folders;
}

bool vyraOnlyRootCanChange(const std::filesystem::path& program) {
    std::error_code error;
    // Links are resolved first so that the owner, the mode and the parent folder are those of the
    // real file and not of the link.
    const auto resolved = std::filesystem::canonical(program, error);
    struct stat info {};
    if (error || ::stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0) return false;
    // Group write access is accepted only for group 0: mode 0775 passes with root's group and
    // fails with another, and 0757 fails with either.
    const bool othersMayWrite = (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
    // The folder counts as much as the file, since whoever can write to it could put another file
    // in the program's place.
    return !othersMayWrite && host::isGuardedFolder(resolved.parent_path(), 0);
}

}  // namespace vyra

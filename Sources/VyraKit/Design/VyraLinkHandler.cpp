/*
 * Finds out which program a desktop entry starts and whether that is a web browser, and whether a
 * given program runs below a given process. The entry is looked up in the application folders, its
 * Exec line is reduced to a canonical program path, and its categories and MIME types decide the
 * browser flag. The process check reads /proc once into a table of parents, then compares the
 * programs of each descendant with the path. Both halves rely on canonical paths, so a program
 * reached through a link still matches.
 */
#include "VyraKit/Design/VyraLinkHandler.hpp"

#include <QStandardPaths>
#include <QString>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <vector>

#include "HostPlatform/Paths.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "VyraKit/System/DesktopEntryKeys.hpp"

namespace vyra {
namespace {

// The user's folder comes first and the system folders follow in their listed order, so the first
// match in a search is the one with precedence. An unset or empty variable falls back to the
// default path.
std::vector<std::filesystem::path> applicationFolders() {
    std::vector<std::filesystem::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    folders.push_back((dataHome && *dataHome ? std::filesystem::path(dataHome) : host::paths::home() / ".local/share") /
                      "applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::istringstream dirs(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty()) folders.push_back(std::filesystem::path(dir) / "applications");
    }
    return folders;
}

// Compares whole entries, so a search for "x-scheme-handler/http" does not match
// "x-scheme-handler/https".
bool listHolds(const std::string& list, std::string_view item) {
    std::istringstream items(list);
    for (std::string entry; std::getline(items, entry, ';');) {
        if (entry == item) return true;
    }
    return false;
}

// A program name as the opener's shell would find it; canonical, so links to it compare equal.
std::filesystem::path resolvedProgram(const std::string& word) {
    if (word.empty()) return {};
    // A word with a slash is taken as a path; only a bare name is searched for in PATH.
    const auto found = word.find('/') == std::string::npos
                           ? QStandardPaths::findExecutable(QString::fromStdString(word)).toStdString()
                           : word;
    if (found.empty()) return {};
    std::error_code error;
    auto canonical = std::filesystem::canonical(found, error);
    // A program that does not exist yields an empty path, which the callers treat as no program.
    return error ? std::filesystem::path() : canonical;
}

// The program an Exec line starts: its first word, past an "env" and the variables it sets.
std::filesystem::path execProgram(const std::string& exec) {
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        // For `env LANG=C viewer %u` the first two words are skipped and "viewer" is resolved.
        if (word == "env" || word.find('=') != std::string::npos) continue;
        return resolvedProgram(word);
    }
    return {};
}

std::optional<pid_t> parentOf(const std::filesystem::path& statFile) {
    std::ifstream in(statFile);
    std::string stat;
    if (!std::getline(in, stat)) return std::nullopt;
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so read after its last ')'.
    const auto close = stat.rfind(')');
    // From the ')' it is one space, the state letter and another space to the parent's number. In
    // "42 (a b) S 17 1" the ')' is at index 7, so reading starts at 11 and stops after 17.
    if (close == std::string::npos || close + 4 >= stat.size()) return std::nullopt;
    const auto rest = std::string_view(stat).substr(close + 4);
    pid_t parent = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), parent).ec != std::errc{}) return std::nullopt;
    return parent;
}

// The first two words of its command line (an interpreter and its script), and its executable.
std::vector<std::filesystem::path> programsOf(const std::filesystem::path& processFolder) {
    std::vector<std::filesystem::path> programs;
    std::error_code error;
    // The link cannot be read for some processes, such as those of other users; their command line
    // is still tried.
    if (auto exe = std::filesystem::read_symlink(processFolder / "exe", error); !error) programs.push_back(exe);
    std::ifstream in(processFolder / "cmdline", std::ios::binary);
    std::string word;
    // Arguments in cmdline are separated by null bytes, and an empty file, as kernel threads have,
    // adds nothing.
    for (int i = 0; i < 2 && std::getline(in, word, '\0'); ++i) {
        if (auto program = resolvedProgram(word); !program.empty()) programs.push_back(program);
    }
    return programs;
}

std::optional<VyraLinkHandler> entryAt(const std::filesystem::path& file, const std::string& desktopEntry) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const auto keys = desktopEntryKeys(in);
    const auto value = [&](const char* key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    // A missing key reads as an empty string, which gives an empty program and no browser flag.
    return VyraLinkHandler{
        .desktopEntry = desktopEntry,
        .program = execProgram(value("Exec")),
        .isWebBrowser = listHolds(value("Categories"), "WebBrowser") ||
                        listHolds(value("MimeType"), "x-scheme-handler/http") ||
                        listHolds(value("MimeType"), "x-scheme-handler/https"),
    };
}

// Whether an installed web browser's entry starts this program.
bool isWebBrowserProgram(const std::filesystem::path& program) {
    // Without this, an unresolved program would equal the empty program of any browser entry that
    // cannot be resolved either.
    if (program.empty()) return false;
    for (const auto& folder : applicationFolders()) {
        std::error_code error;
        // A folder that does not exist sets `error`, which skips the loop and moves on to the next
        // folder.
        for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() != ".desktop") continue;
            const auto entry = entryAt(it->path(), it->path().filename().string());
            if (entry && entry->isWebBrowser && entry->program == program) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<VyraLinkHandler> vyraDesktopEntryHandler(const std::string& desktopEntry) {
    // Keeps the lookup inside the application folders: joining a folder with an absolute path
    // would drop the folder, and ".." could climb out of it.
    if (desktopEntry.empty() || desktopEntry.find("..") != std::string::npos || desktopEntry.front() == '/') {
        return std::nullopt;
    }
    auto nested = desktopEntry;
    // An entry in a subfolder has a dash in its name where the path has a slash:
    // "foo-bar-baz.desktop" is also tried as "foo/bar-baz.desktop". Only the first dash is
    // replaced.
    if (const auto dash = nested.find('-'); dash != std::string::npos) nested[dash] = '/';
    for (const auto& folder : applicationFolders()) {
        for (const auto& name : {desktopEntry, nested}) {
            auto handler = entryAt(folder / name, desktopEntry);
            if (!handler) continue;
            // An entry of its own that starts a web browser's program hands the link to that browser all the same.
            if (!handler->isWebBrowser) handler->isWebBrowser = isWebBrowserProgram(handler->program);
            // The first entry that opens wins, even if its program could not be resolved.
            return handler;
        }
    }
    return std::nullopt;
}

// `program` is compared as it stands, so it must be canonical, as execProgram returns it.
bool vyraRunsUnder(pid_t ancestor, const std::filesystem::path& program) {
    if (program.empty()) return false;
    std::map<pid_t, pid_t> parents;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().native();
        pid_t pid = 0;
        // Skips the names in /proc that do not start with a number and so are not processes.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
        // A process that ended since it was listed has no readable stat file and is left out.
        if (const auto parent = parentOf(it->path() / "stat")) parents.emplace(pid, *parent);
    }
    const auto descends = [&](pid_t pid) {
        // The table is not read in one instant, so reused process numbers could form a loop in it;
        // the limit ends such a walk.
        for (int depth = 0; depth < 64; ++depth) {
            const auto parent = parents.find(pid);
            // The walk ends at process 1 or 0 before the comparison below, so an `ancestor` of 1
            // never matches.
            if (parent == parents.end() || parent->second <= 1) return false;
            if (parent->second == ancestor) return true;
            pid = parent->second;
        }
        return false;
    };
    for (const auto& [pid, parent] : parents) {
        // The ancestor does not count as its own descendant, so its own program is not compared.
        if (!descends(pid)) continue;
        for (const auto& running : programsOf(std::filesystem::path("/proc") / std::to_string(pid))) {
            if (running == program) return true;
        }
    }
    return false;
}

}  // namespace vyra

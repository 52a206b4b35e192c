/*
 * Finds the application a link scheme leads to and decides whether it is a web browser. The scheme
 * becomes a MIME type, the MIME defaults name a desktop entry for it, and that entry is searched
 * for in the applications folders and parsed. If the entry does not declare itself a browser, all
 * installed entries are scanned for a browser that starts the same program, compared by canonical
 * path.
 */
#include "VyraKit/System/VyraLinkHandler.hpp"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "VyraKit/System/DesktopEntryKeys.hpp"
#include "VyraKit/System/VyraMimeDefaults.hpp"

namespace vyra {
namespace {

// The folders the opener looks for the entry in, as its environment names them.
std::vector<std::filesystem::path> applicationFolders(const VyraDesktopToolEnvironment& tools) {
    auto folders = tools.dataFolders();
    for (auto& folder : folders) folder /= "applications";
    return folders;
}

// Compares whole items, so a list holding only "x-scheme-handler/https" does not match
// "x-scheme-handler/http". A closing semicolon adds no empty item.
bool listHolds(const std::string& list, std::string_view item) {
    std::istringstream items(list);
    for (std::string entry; std::getline(items, entry, ';');) {
        if (entry == item) return true;
    }
    return false;
}

// A program name as the opener's shell would find it; canonical, so links to it compare equal.
std::filesystem::path resolvedProgram(const std::string& word, const VyraDesktopToolEnvironment& tools) {
    if (word.empty()) return {};
    // A bare name is searched for, while a word with a slash is taken as a path as it stands.
    const auto found = word.find('/') == std::string::npos ? tools.locate(word) : std::filesystem::path(word);
    if (!found) return {};
    std::error_code error;
    auto canonical = std::filesystem::canonical(*found, error);
    return error ? std::filesystem::path() : canonical;
}

// The program an Exec line starts: its first word, past an "env" and the variables it sets.
std::filesystem::path execProgram(const std::string& exec, const VyraDesktopToolEnvironment& tools) {
    std::istringstream words(exec);
    for (std::string word; words >> word;) {
        // Quotes go first, so a quoted "env" is skipped too. For example, `env LANG=C
        // "/usr/bin/app" %u` skips two words and resolves /usr/bin/app.
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
        if (word == "env" || word.find('=') != std::string::npos) continue;
        return resolvedProgram(word, tools);
    }
    return {};
}

std::optional<VyraLinkHandler> entryAt(const std::filesystem::path& file, const std::string& desktopEntry,
                                       const VyraDesktopToolEnvironment& tools) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const auto keys = desktopEntryKeys(in);
    // A missing key reads as empty text, which leaves the program empty and the lists without a
    // match.
    const auto value = [&](const char* key) {
        const auto found = keys.find(key);
        return found == keys.end() ? std::string() : found->second;
    };
    const auto exec = value("Exec");
    return VyraLinkHandler{
        .desktopEntry = desktopEntry,
        .program = execProgram(exec, tools),
        .isWebBrowser = listHolds(value("Categories"), "WebBrowser") ||
                        listHolds(value("MimeType"), "x-scheme-handler/http") ||
                        listHolds(value("MimeType"), "x-scheme-handler/https"),
        .forwardsDocuments = exec.find(" --file-forwarding ") != std::string::npos,
    };
}

// Whether an installed web browser's entry starts this program.
bool isWebBrowserProgram(const std::filesystem::path& program, const VyraDesktopToolEnvironment& tools) {
    // An empty path means the program was not found; without this check it would equal that of any
    // browser entry whose program is not found either.
    if (program.empty()) return false;
    for (const auto& folder : applicationFolders(tools)) {
        std::error_code error;
        // A folder that is missing or fails midway ends only its own scan; the next folder starts
        // with a fresh error code.
        for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() != ".desktop") continue;
            const auto entry = entryAt(it->path(), it->path().filename().string(), tools);
            if (entry && entry->isWebBrowser && entry->program == program) return true;
        }
    }
    return false;
}

}  // namespace

std::optional<VyraLinkHandler> vyraDesktopEntryHandler(const std::string& desktopEntry,
                                                       const VyraDesktopToolEnvironment& tools) {
    // Keeps the lookup inside the applications folders: joining an absolute name would replace the
    // folder, and ".." could climb out of it.
    if (desktopEntry.empty() || desktopEntry.find("..") != std::string::npos || desktopEntry.front() == '/') {
        return std::nullopt;
    }
    auto nested = desktopEntry;
    // Only the first dash becomes a folder: "a-b-c.desktop" is also tried as "a/b-c.desktop". The
    // result still carries the name as it was asked for.
    if (const auto dash = nested.find('-'); dash != std::string::npos) nested[dash] = '/';
    for (const auto& folder : applicationFolders(tools)) {
        // Both spellings are tried in one folder before the next, so an earlier folder wins even
        // with its nested file.
        for (const auto& name : {desktopEntry, nested}) {
            auto handler = entryAt(folder / name, desktopEntry, tools);
            if (!handler) continue;
            // An entry of its own that starts a web browser's program hands the link to that browser all the same.
            if (!handler->isWebBrowser) handler->isWebBrowser = isWebBrowserProgram(handler->program, tools);
            return handler;
        }
    }
    return std::nullopt;
}

std::optional<VyraLinkHandler> vyraSchemeHandler(std::string_view scheme, const VyraDesktopToolEnvironment& tools) {
    const auto entry = vyraDefaultDesktopEntry("x-scheme-handler/" + std::string(scheme), tools);
    if (!entry) return std::nullopt;
    return vyraDesktopEntryHandler(*entry, tools);
}

}  // namespace vyra

/*
 * Finds the default desktop entry for a MIME type by asking three sources in turn: the MIME lists,
 * the cache files, then the installed desktop entries themselves. Folders and list names are
 * worked out from the environment in `tools`, and their order decides which answer wins. A second
 * group of functions takes stat snapshots of lists and folders, so that a caller can compare two
 * snapshots instead of repeating the search. No result is kept between calls.
 */
#include "VyraKit/System/VyraMimeDefaults.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "VyraKit/System/DesktopEntryKeys.hpp"
#include "VyraKit/System/VyraLinkHandler.hpp"

namespace vyra {
namespace {

// An unset variable and an empty one look the same to the callers: both give an empty string.
std::string valueOf(const VyraDesktopToolEnvironment& tools, const std::string& name) {
    const auto found = tools.environment().find(name);
    return found == tools.environment().end() ? std::string() : found->second;
}

std::vector<std::string> listItems(const std::string& list, char separator) {
    std::vector<std::string> items;
    std::istringstream words(list);
    for (std::string item; std::getline(words, item, separator);) {
        // Empty items are dropped, so "a.desktop;;b.desktop;" gives two entries and the usual
        // closing separator adds none.
        if (!item.empty()) items.push_back(item);
    }
    return items;
}

// The configuration folders, the user's first, as the MIME query takes them from the environment.
std::vector<std::filesystem::path> configFolders(const VyraDesktopToolEnvironment& tools) {
    std::vector<std::filesystem::path> folders;
    // A relative XDG_CONFIG_HOME is treated as unset and the search falls back to .config under
    // HOME; if that is not absolute either, there is no user folder.
    if (const auto own = valueOf(tools, "XDG_CONFIG_HOME"); own.starts_with('/')) {
        folders.emplace_back(own);
    } else if (const auto home = valueOf(tools, "HOME"); home.starts_with('/')) {
        folders.push_back(std::filesystem::path(home) / ".config");
    }
    auto system = listItems(valueOf(tools, "XDG_CONFIG_DIRS"), ':');
    // The default applies only when the variable lists nothing. A value holding only relative
    // paths is not empty, so it yields no system folder at all.
    if (system.empty()) system = {"/etc/xdg"};
    for (const auto& folder : system) {
        if (folder.starts_with('/')) folders.emplace_back(folder);
    }
    return folders;
}

// Every folder holding a mimeapps.list the query reads, in its order.
std::vector<std::filesystem::path> listFolders(const VyraDesktopToolEnvironment& tools) {
    auto folders = configFolders(tools);
    for (auto folder : tools.dataFolders()) folders.push_back(folder / "applications");
    return folders;
}

// "mimeapps.list" after the desktop-specific lists ("xfce-mimeapps.list") of the current desktops.
std::vector<std::string> listNames(const VyraDesktopToolEnvironment& tools) {
    std::vector<std::string> names;
    // With "XFCE:GNOME" the names are xfce-mimeapps.list, gnome-mimeapps.list and mimeapps.list,
    // in that order.
    for (auto desktop : listItems(valueOf(tools, "XDG_CURRENT_DESKTOP"), ':')) {
        std::transform(desktop.begin(), desktop.end(), desktop.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(desktop + "-mimeapps.list");
    }
    names.emplace_back("mimeapps.list");
    return names;
}

std::optional<std::string> keyIn(const std::filesystem::path& file, std::string_view header,
                                 std::string_view mimeType) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    const auto keys = keyFileGroup(in, header);
    const auto found = keys.find(std::string(mimeType));
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

// The first entry of a MIME list's defaults that is installed with its program.
std::optional<std::string> listedDefault(std::string_view mimeType, const VyraDesktopToolEnvironment& tools) {
    const auto names = listNames(tools);
    // Folders form the outer loop, so a plain mimeapps.list in an earlier folder wins over a
    // desktop-specific list in a later one.
    for (const auto& folder : listFolders(tools)) {
        for (const auto& name : names) {
            const auto listed = keyIn(folder / name, "[Default Applications]", mimeType);
            if (!listed) continue;
            for (const auto& entry : listItems(*listed, ';')) {
                const auto handler = vyraDesktopEntryHandler(entry, tools);
                // An entry without an installed program is passed over, and the search goes on
                // with the next entry, then with the next list.
                if (handler && !handler->program.empty()) return entry;
            }
        }
    }
    return std::nullopt;
}

// The first entry the first defaults.list or mimeinfo.cache line for the type names, installed or not.
std::optional<std::string> cachedDefault(std::string_view mimeType, const VyraDesktopToolEnvironment& tools) {
    // The equals sign makes the match exact: without it, "text/x" would also match a line for
    // "text/xml".
    const auto prefix = std::string(mimeType) + "=";
    for (const auto& folder : tools.dataFolders()) {
        for (const auto* name : {"defaults.list", "mimeinfo.cache"}) {
            std::ifstream in(folder / "applications" / name);
            for (std::string line; std::getline(in, line);) {
                if (!line.starts_with(prefix)) continue;
                const auto entries = listItems(line.substr(prefix.size()), ';');
                // A line that names no entry, such as "text/plain=;", does not end the search.
                if (!entries.empty()) return entries.front();
            }
        }
    }
    return std::nullopt;
}

// The entry that declares the type with the highest InitialPreference, the first found of equals.
std::optional<std::string> declaringEntry(std::string_view mimeType, const VyraDesktopToolEnvironment& tools) {
    std::optional<std::string> best;
    // Starting below zero lets an entry without InitialPreference, which counts as 0, win when
    // nothing better is found. An entry with a negative preference is never chosen.
    long bestPreference = -1;
    for (const auto& folder : tools.dataFolders()) {
        const auto applications = folder / "applications";
        std::error_code error;
        // The error code keeps a missing or unreadable folder from throwing; the walk of that
        // folder ends and the next data folder follows.
        for (std::filesystem::recursive_directory_iterator it(applications, error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() != ".desktop") continue;
            std::ifstream in(it->path());
            const auto keys = desktopEntryKeys(in);
            const auto types = keys.find("MimeType");
            if (types == keys.end()) continue;
            const auto declared = listItems(types->second, ';');
            if (std::find(declared.begin(), declared.end(), mimeType) == declared.end()) continue;
            long preference = 0;
            if (const auto given = keys.find("InitialPreference"); given != keys.end()) {
                // Text that does not start with a number leaves the preference at 0.
                std::from_chars(given->second.data(), given->second.data() + given->second.size(), preference);
            }
            // Preferences of 0, 5, 5 and 3 select the second entry: the later 5 is not greater, so
            // the first of equals stays.
            if (preference <= bestPreference) continue;
            bestPreference = preference;
            // The id is the path below the applications folder with each slash turned into a dash,
            // so the same file name in two vendor folders gives two ids.
            auto id = it->path().lexically_relative(applications).string();
            std::replace(id.begin(), id.end(), '/', '-');
            best = id;
        }
    }
    return best;
}

VyraFileLook lookOf(const std::filesystem::path& path) {
    struct stat info {};
    // A path that cannot be read gives the all-zero look, so a list that appears or vanishes later
    // compares as different.
    if (::stat(path.c_str(), &info) != 0) return {};
    return {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

// The change time is compared too, because a program can set the modification time back after
// writing.
bool VyraFileLook::operator==(const VyraFileLook& other) const {
    return device == other.device && inode == other.inode && size == other.size && sameTime(modified, other.modified) &&
           sameTime(changed, other.changed);
}

std::optional<std::string> vyraDefaultDesktopEntry(std::string_view mimeType, const VyraDesktopToolEnvironment& tools) {
    // Each later source is consulted only when the one before it gave nothing.
    if (auto listed = listedDefault(mimeType, tools)) return listed;
    if (auto cached = cachedDefault(mimeType, tools)) return cached;
    return declaringEntry(mimeType, tools);
}

std::vector<std::filesystem::path> vyraMimeDefaultsFolders(const VyraDesktopToolEnvironment& tools) {
    auto folders = listFolders(tools);
    for (const auto& folder : tools.dataFolders()) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder / "applications", error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_directory(error)) folders.push_back(it->path());
        }
    }
    return folders;
}

std::vector<VyraFileLook> vyraMimeDefaultsLook(const VyraDesktopToolEnvironment& tools) {
    std::vector<VyraFileLook> looks;
    const auto names = listNames(tools);
    for (const auto& folder : listFolders(tools)) {
        // The lists get looks of their own because rewriting a file in place does not alter its
        // folder's times. Absent lists are included, which keeps their positions in the result
        // steady.
        for (const auto& name : names) looks.push_back(lookOf(folder / name));
    }
    // An entry added, removed or replaced in an applications folder, or in a vendor folder within it.
    for (const auto& folder : vyraMimeDefaultsFolders(tools)) looks.push_back(lookOf(folder));
    return looks;
}

}  // namespace vyra

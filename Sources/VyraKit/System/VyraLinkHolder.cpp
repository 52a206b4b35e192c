#include "VyraKit/System/VyraLinkHolder.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <system_error>

#include "HostPlatform/Linux/SysfsFile.hpp"

namespace vyra {
namespace {

// A command line longer than this is not read further: the link is handed on among the first arguments.
constexpr std::size_t commandLineLimit = 256 * 1024;

std::optional<pid_t> parentOf(const std::filesystem::path& processFolder) {
    const auto stat = host::readSmallFile(processFolder / "stat", 4096);
    if (!stat) return std::nullopt;
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so read after its last ')'.
    const auto close = stat->rfind(')');
    if (close == std::string::npos || close + 4 >= stat->size()) return std::nullopt;
    const auto rest = std::string_view(*stat).substr(close + 4);
    pid_t parent = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), parent).ec != std::errc{}) return std::nullopt;
    return parent;
}

std::vector<std::string> argumentsOf(const std::filesystem::path& processFolder) {
    std::vector<std::string> arguments;
    const auto text = host::readSmallFile(processFolder / "cmdline", commandLineLimit).value_or("");
    for (std::size_t start = 0; start < text.size();) {
        const auto end = std::min(text.find('\0', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

std::filesystem::path canonicalOrNothing(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : canonical;
}

struct Process {
    std::vector<std::filesystem::path> programs;  // its executable, and the script an interpreter runs
    std::vector<std::string> arguments;
};

Process describe(const std::filesystem::path& processFolder) {
    Process process{.programs = {}, .arguments = argumentsOf(processFolder)};
    std::error_code error;
    if (auto exe = std::filesystem::read_symlink(processFolder / "exe", error); !error) {
        process.programs.push_back(exe);
    }
    // A script started by its name runs as "<interpreter> <script> …": the kernel puts both paths in front.
    for (std::size_t i = 0; i < std::min<std::size_t>(2, process.arguments.size()); ++i) {
        if (process.arguments[i].starts_with('/')) {
            if (auto program = canonicalOrNothing(process.arguments[i]); !program.empty()) {
                process.programs.push_back(program);
            }
        }
    }
    return process;
}

std::multimap<pid_t, pid_t> childrenByParent(const std::filesystem::path& procRoot) {
    std::multimap<pid_t, pid_t> children;
    std::error_code error;
    for (std::filesystem::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error)) {
        const auto name = it->path().filename().native();
        pid_t pid = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (parsed.ec != std::errc{} || parsed.ptr != name.data() + name.size()) continue;
        if (const auto parent = parentOf(it->path())) children.emplace(*parent, pid);
    }
    return children;
}

// A document folder's copy of the file: "<runtime>/doc/<id>/<name>".
bool isForwardedDocument(std::string_view argument, const std::string& name) {
    if (name.empty() || !argument.ends_with("/" + name)) return false;
    const auto folder = std::filesystem::path(argument).parent_path();
    return folder.parent_path().filename() == "doc";
}

bool holds(const Process& process, const VyraOpenedLink& link) {
    const auto runs = [&](const std::filesystem::path& program) {
        return !program.empty() &&
               std::find(process.programs.begin(), process.programs.end(), program) != process.programs.end();
    };
    if (runs(link.handlerProgram)) return true;
    for (std::size_t i = 1; i < process.arguments.size(); ++i) {
        const auto& argument = process.arguments[i];
        if (std::find(link.targets.begin(), link.targets.end(), argument) != link.targets.end()) return true;
        if (isForwardedDocument(argument, link.forwardedDocumentName)) return true;
    }
    // Some programs (browsers among them) rewrite their command line as one line of words: a target is then a
    // word of its own after the first, ending the line or followed by a space.
    if (process.arguments.size() == 1) {
        const auto& line = process.arguments.front();
        for (const auto& target : link.targets) {
            for (auto at = line.find(" " + target); at != std::string::npos; at = line.find(" " + target, at + 1)) {
                const auto end = at + 1 + target.size();
                if (end == line.size() || line[end] == ' ') return true;
            }
        }
    }
    return false;
}

bool isOpenersOwn(const Process& process, const VyraOpenedLink& link) {
    return std::any_of(link.openerTools.begin(), link.openerTools.end(), [&](const auto& tool) {
        return std::find(process.programs.begin(), process.programs.end(), tool) != process.programs.end();
    });
}

}  // namespace

std::vector<pid_t> vyraLinkHoldersUnder(pid_t opener, const VyraOpenedLink& link,
                                        const std::filesystem::path& procRoot) {
    std::vector<pid_t> holders;
    // Every process descends from the first two: an opener that is gone (no id) is no ancestor to walk from.
    if (opener <= 2) return holders;
    const auto children = childrenByParent(procRoot);
    std::vector<pid_t> waiting{opener};
    std::set<pid_t> visited{opener};
    while (!waiting.empty()) {
        const pid_t parent = waiting.back();
        waiting.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            // Every process is visited once, however its parent is recorded: the walk ends with the table.
            if (!visited.insert(child->second).second) continue;
            const auto process = describe(procRoot / std::to_string(child->second));
            // The opener's subshells and its MIME query hold the link while they look for the application.
            if (isOpenersOwn(process, link)) continue;
            // What a holder starts is its own: the application is the outermost process holding the link.
            if (holds(process, link)) {
                holders.push_back(child->second);
            } else {
                waiting.push_back(child->second);
            }
        }
    }
    return holders;
}

bool vyraProcessRuns(pid_t process, const std::filesystem::path& procRoot) {
    if (process <= 0) return false;
    const auto stat = host::readSmallFile(procRoot / std::to_string(process) / "stat", 4096);
    if (!stat) return false;
    // A zombie has ended; only its parent has yet to hear of it.
    const auto close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z' &&
           (*stat)[close + 2] != 'X';
}

}  // namespace vyra

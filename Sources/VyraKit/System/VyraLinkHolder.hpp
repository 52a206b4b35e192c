#pragma once
// Whether the application a desktop's opener started for a link holds it. Most packaged applications start through
// a launcher script that ends by `exec`ing the real program, so the process is known by what it became: the link
// it was given, among its arguments, whatever program it runs now.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vyra {

struct VyraOpenedLink {
    // The link, and the local path a file link is handed on as.
    std::vector<std::string> targets;
    // The program the handler's desktop entry starts, canonical; empty when unknown.
    std::filesystem::path handlerProgram;
    // The opener's own programs (itself, its MIME query), canonical: what they run is the opener's own work of
    // finding the application, and holds the link without being it.
    std::vector<std::filesystem::path> openerTools;
    // The file's name where the handler forwards it into a sandbox as a document: the application holds
    // ".../doc/<id>/<name>" instead of the path; empty otherwise.
    std::string forwardedDocumentName;
};

// The processes started under `opener` (its children, or theirs) outside the opener's own tools that run the
// handler's program or were handed one of the targets as an argument, the outermost of each line of descent; none
// for no opener (an id of 2 or less).
std::vector<pid_t> vyraLinkHoldersUnder(pid_t opener, const VyraOpenedLink& link,
                                        const std::filesystem::path& procRoot = "/proc");

// Whether the process is there and has not ended (a zombie has).
bool vyraProcessRuns(pid_t process, const std::filesystem::path& procRoot = "/proc");

}  // namespace vyra

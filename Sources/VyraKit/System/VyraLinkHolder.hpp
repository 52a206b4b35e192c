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
};

// True when a process started under `opener` (its child, or theirs) outside the opener's own tools runs the
// handler's program, or was handed one of the targets as an argument. False for no opener (an id of 2 or less).
bool vyraLinkHeldUnder(pid_t opener, const VyraOpenedLink& link, const std::filesystem::path& procRoot = "/proc");

}  // namespace vyra

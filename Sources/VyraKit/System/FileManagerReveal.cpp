#include "VyraKit/System/FileManagerReveal.hpp"

#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "HostPlatform/UrlComponents.hpp"
#include "VyraKit/System/VyraBinaryLocator.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace vyra::FileManagerReveal {
namespace {

// A file URI with every byte outside the unreserved set escaped, so a comma in a name cannot split
// the D-Bus array argument.
std::string fileUri(const std::filesystem::path& file) { return "file://" + host::percentEncoded(file.string()); }

// True when the tool was found and exited successfully.
bool runTool(std::string_view name, const std::vector<std::string>& arguments) {
    const auto tool = VyraBinaryLocator::locate(name, host::Bundle::main());
    if (!tool) return false;
    try {
        return VyraProcessRunner::run(*tool, arguments).exitCode == 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void selectFile(const std::filesystem::path& file) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(file, ignored);
    const bool shown = runTool("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                             "/org/freedesktop/FileManager1",
                                             "org.freedesktop.FileManager1.ShowItems",
                                             "array:string:" + fileUri(absolute.empty() ? file : absolute), "string:"});
    if (!shown) openFolder(file.parent_path());
}

void openFolder(const std::filesystem::path& folder) { runTool("xdg-open", {folder.string()}); }

}  // namespace vyra::FileManagerReveal

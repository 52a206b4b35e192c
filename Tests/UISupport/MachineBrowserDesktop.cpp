/*
 * Builds a throwaway desktop in a temporary folder, with launch entries, MIME defaults and an
 * empty system folder, then points the environment at it so that openers started from this process
 * pick the test's Chromium. Browser processes are not remembered when they start; they are found
 * again by scanning /proc for Chromium executables whose command line names the folder. The
 * destructor ends them before its members go, while the folder still exists.
 */
#include "UISupport/MachineBrowserDesktop.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

#include "Support/WaitFor.hpp"

namespace testsupport {
namespace {

constexpr const char* machineChromium = "/usr/bin/chromium";

// The command line with its arguments joined by spaces, as a program that rewrites it shows it.
std::string commandLineOf(pid_t pid) {
    // The kernel separates the arguments with NUL bytes. A process that has gone meanwhile gives
    // an empty line rather than an error.
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line;
    for (std::string argument; std::getline(in, argument, '\0');) line += (line.empty() ? "" : " ") + argument;
    return line;
}

std::vector<pid_t> runningPids() {
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        pid_t pid = 0;
        const auto parsed = std::from_chars(name.data(), name.data() + name.size(), pid);
        // The whole name must be digits: "4711" is kept, while "self" fails to parse and a name
        // such as "12x" stops short of its end.
        if (parsed.ec == std::errc{} && parsed.ptr == name.data() + name.size()) pids.push_back(pid);
    }
    return pids;
}

}  // namespace

std::optional<std::string> MachineBrowserDesktop::unavailable() {
    for (const auto* program : {machineChromium, "/usr/bin/xdg-open", "/usr/bin/xdg-mime"}) {
        if (::access(program, X_OK) != 0) return fmt::format("{} is not installed", program);
    }
    return std::nullopt;
}

MachineBrowserDesktop::MachineBrowserDesktop() {
    const auto profile = folder() / "profile";
    // Quiet and on its own: no first-run pages, no sync or update traffic, no display needed.
    const auto chromium = fmt::format(
        "{} --headless --no-sandbox --disable-gpu --no-first-run --no-default-browser-check "
        "--disable-background-networking --disable-component-update --disable-sync --user-data-dir={}",
        machineChromium, profile.string());
    writeFile(folder() / "data/applications/test-chromium.desktop",
              fmt::format("[Desktop Entry]\nType=Application\nName=Chromium\nExec={} %U\n"
                          "Categories=Network;WebBrowser;\nMimeType=text/html;x-scheme-handler/http;"
                          "x-scheme-handler/https;\n",
                          chromium));
    const auto launcher = folder() / "bin/pelorin";
    // exec keeps the process id, and the quoted "$@" hands a link with spaces or ampersands on as
    // one argument.
    writeFile(launcher, fmt::format("#!/bin/sh\nexec {} \"$@\"\n", chromium));
    ::chmod(launcher.c_str(), 0755);
    writeFile(folder() / "data/applications/test-pelorin.desktop",
              fmt::format("[Desktop Entry]\nType=Application\nName=Pelorin\nExec={} %u\nCategories=Utility;\n"
                          "MimeType=x-scheme-handler/pelorin;\n",
                          launcher.string()));
    writeFile(folder() / "config/mimeapps.list",
              "[Default Applications]\ntext/html=test-chromium.desktop\nx-scheme-handler/http=test-chromium.desktop\n"
              "x-scheme-handler/https=test-chromium.desktop\nx-scheme-handler/pelorin=test-pelorin.desktop\n");
    std::filesystem::create_directories(folder() / "home");
    // Nothing is written here. Both system search paths name it, because unset ones fall back to
    // the machine's standard folders and their entries.
    std::filesystem::create_directories(folder() / "system");
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HOME", (folder() / "home").string()},
             {"XDG_CONFIG_HOME", (folder() / "config").string()},
             {"XDG_CONFIG_DIRS", (folder() / "system").string()},
             {"XDG_DATA_HOME", (folder() / "data").string()},
             {"XDG_DATA_DIRS", (folder() / "system").string()},
             // The opener hands a file to its MIME default only on a display; headless Chromium needs none.
             {"DISPLAY", ":97"},
             {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder() / "no-bus").string()},
         }) {
        environment_.push_back(std::make_unique<ScopedEnv>(name, value));
    }
    environment_.push_back(std::make_unique<ScopedEnv>("XDG_CURRENT_DESKTOP", std::nullopt));
}

MachineBrowserDesktop::~MachineBrowserDesktop() { endBrowsers(); }

// Chromium's processes: it rewrites its command line as one line of words, and its crash handlers, left to the
// system, name the profile's folder too.
std::vector<pid_t> MachineBrowserDesktop::profileProcesses() const {
    std::vector<pid_t> found;
    for (const auto pid : runningPids()) {
        std::error_code error;
        // For a process that has ended the link cannot be read; the error leaves an empty path,
        // which the prefix test skips.
        const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
        if (!exe.starts_with("/usr/lib/chromium/")) continue;
        // The closing slash keeps a folder ending in "browser1" from matching one ending in
        // "browser10".
        if (commandLineOf(pid).find(folder().string() + "/") != std::string::npos) found.push_back(pid);
    }
    return found;
}

std::vector<pid_t> MachineBrowserDesktop::browsersHolding(const std::string& target) const {
    std::vector<pid_t> found;
    for (const auto pid : profileProcesses()) {
        const auto line = commandLineOf(pid);
        if (line.ends_with(" " + target) || line.find(" " + target + " ") != std::string::npos) found.push_back(pid);
    }
    return found;
}

void MachineBrowserDesktop::endBrowsers() const {
    // Processes are listed anew for every step, as one may end or start another meanwhile. Those
    // still there after 10 s are killed, with up to 5 s more for them to disappear.
    for (const auto pid : profileProcesses()) ::kill(pid, SIGTERM);
    if (waitFor([&] { return profileProcesses().empty(); }, std::chrono::seconds(10))) return;
    for (const auto pid : profileProcesses()) ::kill(pid, SIGKILL);
    waitFor([&] { return profileProcesses().empty(); }, std::chrono::seconds(5));
}

}  // namespace testsupport

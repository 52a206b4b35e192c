/*
 * Puts shell scripts named xdg-open and xdg-mime first on PATH and points the XDG data and
 * configuration folders into its own folder. Two text files there carry the state: the xdg-open
 * script appends each link to "opened", which the test reads back, and setDefault appends to
 * "defaults", from which the xdg-mime script answers.
 */
#include "UISupport/DesktopOpenerStandIn.hpp"

#include <sys/stat.h>

#include <QCoreApplication>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "Support/WaitFor.hpp"

namespace testsupport {
namespace {

std::vector<QUrl> linesAsLinks(const std::filesystem::path& file) {
    std::vector<QUrl> links;
    std::error_code error;
    // The file appears with the first link opened; until then the list is empty.
    if (!std::filesystem::exists(file, error)) return links;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) links.emplace_back(QString::fromStdString(line));
    return links;
}

void writeProgram(const std::filesystem::path& file, const std::string& script) {
    writeFile(file, script);
    ::chmod(file.c_str(), 0755);
}

}  // namespace

DesktopOpenerStandIn::DesktopOpenerStandIn(int exitStatus, std::chrono::milliseconds delay) {
    // A delay of 1500 ms becomes "sleep 1.500". The link is written before the sleep, so a test
    // can see it while the opener still runs.
    writeProgram(programs() / "xdg-open",
                 fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\nsleep {}.{:03}\nexit {}\n",
                             (folder_ / "opened").string(), delay.count() / 1000, delay.count() % 1000, exitStatus));
    const auto defaults = (folder_ / "defaults").string();
    // Written empty so that sed has a file to read before the first setDefault.
    writeFile(defaults, "");
    // For "query default text/html", $2 is "default" and $3 the type, and sed prints what follows
    // "text/html=".
    writeProgram(programs() / "xdg-mime",
                 fmt::format("#!/bin/sh\n"
                             "case \"$2\" in\n"
                             "  default) sed -n \"s|^$3=||p\" '{}' ;;\n"
                             "  filetype) case \"$3\" in *.html) echo text/html ;; *) echo application/octet-stream "
                             ";; esac ;;\n"
                             "esac\n",
                             defaults));
    const char* path = std::getenv("PATH");
    // The old PATH stays behind the new folder, as the scripts need sed and sleep from it. When
    // there was none no colon is added, since an empty entry would mean the current folder.
    path_.emplace("PATH", programs().string() + (path ? std::string(":") + path : std::string()));
    dataHome_.emplace("XDG_DATA_HOME", (folder_ / "data").string());
    dataDirs_.emplace("XDG_DATA_DIRS", (folder_ / "system").string());
    configHome_.emplace("XDG_CONFIG_HOME", (folder_ / "config").string());
    configDirs_.emplace("XDG_CONFIG_DIRS", (folder_ / "configs").string());
}

void DesktopOpenerStandIn::declareApplication(const std::string& desktopEntry, const std::string& program,
                                              const std::string& categories) {
    // The program that the entry's Exec line names; it does nothing and succeeds.
    writeProgram(programs() / program, "#!/bin/sh\nexit 0\n");
    writeFile(folder_ / "data" / "applications" / desktopEntry,
              fmt::format("[Desktop Entry]\nType=Application\nName={0}\nExec={0} %u\nCategories={1}\n", program,
                          categories));
}

void DesktopOpenerStandIn::setDefault(const std::string& mimeType, const std::string& desktopEntry) {
    // The unnamed stream closes at the end of this statement, so the new line is in the file when
    // it is read back below.
    std::ofstream(folder_ / "defaults", std::ios::app) << mimeType << '=' << desktopEntry << '\n';
    // The same defaults in the user's MIME list, for what reads the lists without asking the query.
    writeFile(folder_ / "data" / "applications" / "mimeapps.list",
              "[Default Applications]\n" + readFile(folder_ / "defaults"));
}

// When the time runs out, the links found so far are returned, so the caller has to check how many
// there are.
std::vector<QUrl> DesktopOpenerStandIn::opened(std::size_t count) const {
    const auto file = folder_ / "opened";
    waitFor(
        [&] {
            // Keeps Qt's event loop turning during the wait, so that an opening that depends on
            // queued events can still happen.
            QCoreApplication::processEvents();
            return linesAsLinks(file).size() >= count;
        },
        std::chrono::seconds(10));
    return linesAsLinks(file);
}

}  // namespace testsupport

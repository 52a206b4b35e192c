#include "UISupport/DesktopOpenerStandIn.hpp"

#include <sys/stat.h>

#include <QCoreApplication>

#include <cstdlib>
#include <sstream>
#include <string>

#include "Support/WaitFor.hpp"

namespace testsupport {
namespace {

std::vector<QUrl> linesAsLinks(const std::filesystem::path& file) {
    std::vector<QUrl> links;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return links;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) links.emplace_back(QString::fromStdString(line));
    return links;
}

}  // namespace

DesktopOpenerStandIn::DesktopOpenerStandIn(int exitStatus) {
    const auto opener = folder_ / "xdg-open";
    writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (folder_ / "opened").string() + "'\nexit " +
                          std::to_string(exitStatus) + "\n");
    ::chmod(opener.c_str(), 0755);
    const char* path = std::getenv("PATH");
    path_.emplace("PATH", folder_.path().string() + (path ? std::string(":") + path : std::string()));
}

std::vector<QUrl> DesktopOpenerStandIn::opened(std::size_t count) const {
    const auto file = folder_ / "opened";
    waitFor(
        [&] {
            QCoreApplication::processEvents();
            return linesAsLinks(file).size() >= count;
        },
        std::chrono::seconds(10));
    return linesAsLinks(file);
}

}  // namespace testsupport

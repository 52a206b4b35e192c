#pragma once
// Takes the desktop's part while it lives: an "xdg-open" first on the PATH that notes every link it is given, waits
// as long as it is told and ends with the chosen exit status (0: a handler took the link) instead of starting a
// browser, and an "xdg-mime" that answers from the applications and defaults the test declares (none at first),
// with the desktop entries and the MIME list holding those defaults in a data folder of its own.

#include <QUrl>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

class DesktopOpenerStandIn {
public:
    explicit DesktopOpenerStandIn(int exitStatus = 0, std::chrono::milliseconds delay = {});

    // A desktop entry starting `program` (a script made on the PATH that exits at once) with the link.
    void declareApplication(const std::string& desktopEntry, const std::string& program,
                            const std::string& categories);
    // What `xdg-mime query default <mimeType>` answers.
    void setDefault(const std::string& mimeType, const std::string& desktopEntry);
    // The folder on the PATH that holds the stand-ins and the declared programs.
    std::filesystem::path programs() const { return folder_ / "bin"; }

    // The links given so far, once `count` of them have arrived; fewer when they did not within 10 s.
    std::vector<QUrl> opened(std::size_t count) const;

private:
    TempDir folder_;
    std::optional<ScopedEnv> path_;
    std::optional<ScopedEnv> dataHome_;
    std::optional<ScopedEnv> dataDirs_;
    std::optional<ScopedEnv> configHome_;
    std::optional<ScopedEnv> configDirs_;
};

}  // namespace testsupport

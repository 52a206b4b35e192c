#pragma once
// The machine's own opener, MIME query and Chromium, as a fresh account's desktop has them while it lives: desktop
// entries and MIME defaults in data and configuration folders of its own (none of the system's), a Chromium that
// runs headless in a profile of its own (without its sandbox, which refuses root), and a rescue application whose
// launcher script `exec`s the machine's Chromium launcher, which `exec`s Chromium in turn. Every browser started in
// its profile is ended with it.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

class MachineBrowserDesktop {
public:
    // Why it cannot be had here (no Chromium, no opener); none when it can.
    static std::optional<std::string> unavailable();

    // Chromium is the default for HTML files and web pages, the rescue application for pelorin:// links.
    MachineBrowserDesktop();
    ~MachineBrowserDesktop();
    MachineBrowserDesktop(const MachineBrowserDesktop&) = delete;
    MachineBrowserDesktop& operator=(const MachineBrowserDesktop&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }
    // The browser processes of its profile that hold `target` among their arguments.
    std::vector<pid_t> browsersHolding(const std::string& target) const;
    // Ends every process of its profile and waits until they are gone (10 s at most).
    void endBrowsers() const;

private:
    std::vector<pid_t> profileProcesses() const;

    TempDir folder_{"machine-browser"};
    std::vector<std::unique_ptr<ScopedEnv>> environment_;
};

}  // namespace testsupport

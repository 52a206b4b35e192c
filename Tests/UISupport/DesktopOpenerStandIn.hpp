#pragma once
// Takes the desktop opener's part while it lives: an "xdg-open" first on the PATH that notes every link it is
// given and ends with the chosen exit status (0: a handler took the link) instead of starting a browser.

#include <QUrl>

#include <cstddef>
#include <optional>
#include <vector>

#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"

namespace testsupport {

class DesktopOpenerStandIn {
public:
    explicit DesktopOpenerStandIn(int exitStatus = 0);

    // The links given so far, once `count` of them have arrived; fewer when they did not within 10 s.
    std::vector<QUrl> opened(std::size_t count) const;

private:
    TempDir folder_;
    std::optional<ScopedEnv> path_;
};

}  // namespace testsupport

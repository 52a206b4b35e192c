#pragma once

#include <sys/types.h>

#include <string>

namespace testsupport {

// A virtual X server of the test's own, on a display number the server picks itself among the free ones, so tests
// running side by side never share one. Stopped at scope end. Throws std::runtime_error when Xvfb cannot start.
class XvfbDisplay {
public:
    // The screen's size in pixels, at 24 bits a pixel.
    explicit XvfbDisplay(int width = 640, int height = 480);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    // ":N", for xcb_connect or DISPLAY.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace testsupport

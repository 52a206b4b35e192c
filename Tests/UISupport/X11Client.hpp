#pragma once
// Another client of an X display, for driving a real studio program from outside: finds its top-level windows by
// title and clicks through XTEST, as a person's pointer would.

#include <xcb/xcb.h>

#include <QPoint>

#include <optional>
#include <string>

namespace testsupport {

class X11Client {
public:
    explicit X11Client(const std::string& display);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    // The top-left corner, on the screen, of a viewable top-level window whose title starts with `title`.
    std::optional<QPoint> windowOrigin(const std::string& title);
    // A left click at the point of the screen.
    void click(QPoint at);

private:
    bool isViewable(xcb_window_t window);
    std::string titleOf(xcb_window_t window);
    QPoint originOf(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

}  // namespace testsupport

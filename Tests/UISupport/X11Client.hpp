#pragma once
// Another client of an X display, for driving a real studio program from outside: finds its top-level windows by
// title, clicks and types through XTEST, as a person's pointer and keyboard would, and looks at the screen.

#include <xcb/xcb.h>

#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class X11Client {
public:
    explicit X11Client(const std::string& display);
    ~X11Client();
    X11Client(const X11Client&) = delete;
    X11Client& operator=(const X11Client&) = delete;

    // The top-left corner, on the screen, of a viewable top-level window whose title starts with `title`.
    std::optional<QPoint> windowOrigin(const std::string& title);
    // Whether keys go to the viewable top-level window whose title starts with `title` (or to one of its children).
    bool hasKeyboard(const std::string& title);
    // What the screen shows in the area, as the server has it now.
    QImage grab(QRect area);
    // A left click at the point of the screen.
    void click(QPoint at);
    // Types the text into the window that has the keyboard, a key for each character (printable ASCII, shifted
    // where the keyboard needs it).
    void type(const std::string& text);
    // Presses the keys in order and lets them go in reverse, as a chord: {XK_Control_L, XK_q}, {XK_Return}.
    void pressKeys(std::initializer_list<std::uint32_t> keysyms);
    // Asks the viewable top-level window whose title starts with `title` to close, as a window manager's close
    // button does (WM_DELETE_WINDOW); false when there is no such window.
    bool requestClose(const std::string& title);
    // The names of that window's _NET_WM_STATE atoms ("_NET_WM_STATE_SKIP_TASKBAR"); none without such a window.
    std::vector<std::string> windowStates(const std::string& title);
    // Takes the screen's system-tray selection (_NET_SYSTEM_TRAY_S0) as a desktop's tray does, so programs see a
    // tray; held while the client lives. Docking requests are left unanswered.
    void actAsSystemTray();

private:
    std::optional<xcb_window_t> viewableWindow(const std::string& title);
    xcb_atom_t atom(const std::string& name);
    std::string atomName(xcb_atom_t atom);
    // The key that makes the symbol, and whether it needs shift; none when the keyboard has no such key.
    std::optional<std::pair<xcb_keycode_t, bool>> keyFor(std::uint32_t keysym);
    void sendKey(std::uint8_t type, xcb_keycode_t key);
    void flush();

    bool isViewable(xcb_window_t window);
    std::string titleOf(xcb_window_t window);
    QPoint originOf(xcb_window_t window);

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

}  // namespace testsupport

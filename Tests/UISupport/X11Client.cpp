#include "UISupport/X11Client.hpp"

#include <xcb/xtest.h>

#include <cstdlib>

namespace testsupport {

X11Client::X11Client(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

X11Client::~X11Client() { xcb_disconnect(connection_); }

std::optional<QPoint> X11Client::windowOrigin(const std::string& title) {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return std::nullopt;
    std::optional<QPoint> origin;
    const auto* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !origin; ++i) {
        if (isViewable(children[i]) && titleOf(children[i]).starts_with(title)) origin = originOf(children[i]);
    }
    std::free(tree);
    return origin;
}

void X11Client::click(QPoint at) {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool X11Client::isViewable(xcb_window_t window) {
    auto* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

std::string X11Client::titleOf(xcb_window_t window) {
    auto* property = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr);
    std::string title;
    if (property != nullptr) {
        title.assign(static_cast<const char*>(xcb_get_property_value(property)),
                     static_cast<std::size_t>(xcb_get_property_value_length(property)));
    }
    std::free(property);
    return title;
}

QPoint X11Client::originOf(xcb_window_t window) {
    auto* translated = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    const QPoint origin = translated ? QPoint(translated->dst_x, translated->dst_y) : QPoint();
    std::free(translated);
    return origin;
}

}  // namespace testsupport

/*
 * Adds or removes the two skip states of an X11 window over Qt's own xcb connection. For a shown
 * window under a running window manager it sends a request to the root window; otherwise it reads
 * the state property, edits the list and writes it back. Looking up atoms and reading properties
 * wait for the server's reply, while the change itself is only queued and flushed.
 */
#include "VyraKit/Design/VyraTaskbarEntry.hpp"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace vyra {

namespace {

// The caller owns an xcb reply, which is allocated with malloc, so it has to be released with free
// and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back only
// when the request failed.
xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window manager says it runs by naming a window of its own on the root window.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root) {
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, atom(connection, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    // A property that is not set still gets a reply, only with a length of zero, hence both tests.
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}

std::vector<xcb_atom_t> stateOf(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t state) {
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
    // A property that is unset or is not a list of 32-bit atoms counts as an empty state.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM) return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 8 bytes make two atoms.
    return {atoms, atoms + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t)};
}

}  // namespace

void vyraSetTaskbarEntryHidden(QWidget& window, bool hidden) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) return;
    auto* connection = x11->connection();
    // winId() creates the native window if there is none yet, so a widget never shown can carry
    // the state too.
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto* setup = xcb_get_setup(connection);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const auto state = atom(connection, "_NET_WM_STATE");
    const std::array skipped{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                             atom(connection, "_NET_WM_STATE_SKIP_PAGER")};

    if (window.isVisible() && windowManagerRuns(connection, root)) {
        constexpr std::uint32_t removeState = 0, addState = 1, fromApplication = 1;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = state;
        // The message holds the action, up to two states to change at once, and the kind of
        // sender.
        message.data.data32[0] = hidden ? addState : removeState;
        message.data.data32[1] = skipped[0];
        message.data.data32[2] = skipped[1];
        message.data.data32[3] = fromApplication;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        auto atoms = stateOf(connection, id, state);
        // Both atoms go first, so hiding twice adds no duplicates. The other states stay in the
        // list, because the write below replaces the whole property.
        std::erase_if(atoms, [&](xcb_atom_t present) { return std::ranges::find(skipped, present) != skipped.end(); });
        if (hidden) atoms.insert(atoms.end(), skipped.begin(), skipped.end());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }
    // Requests wait in xcb's buffer until it is flushed.
    xcb_flush(connection);
}

}  // namespace vyra

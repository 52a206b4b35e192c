/*
 * Talks to an X server over one xcb connection, which lives as long as the object. Windows are
 * looked up by title prefix afresh on each call, so no window id is kept that could go stale.
 * Input goes the other way: characters become keysyms, keysyms become keycodes, and XTEST events
 * are queued until flush() makes a round trip. Replies from xcb are heap blocks the caller owns,
 * so each one is released with std::free after its data has been copied out.
 */
#include "UISupport/X11Client.hpp"

#include <X11/keysym.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace testsupport {

X11Client::X11Client(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
    // The iterator starts at the display's first screen, so searches, grabs and clicks all refer
    // to that screen's root.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

X11Client::~X11Client() { xcb_disconnect(connection_); }

// Looks only at direct children of the root and stops at the first match. The server lists
// children from the bottom of the stack up, so of two windows with the same prefix the lower one
// is found.
std::optional<xcb_window_t> X11Client::viewableWindow(const std::string& title) {
    auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree == nullptr) return std::nullopt;
    std::optional<xcb_window_t> found;
    const auto* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        if (isViewable(children[i]) && titleOf(children[i]).starts_with(title)) found = children[i];
    }
    // The children array lies inside the reply, so it is freed only after the loop; found holds a
    // copy of the id.
    std::free(tree);
    return found;
}

std::optional<QPoint> X11Client::windowOrigin(const std::string& title) {
    const auto window = viewableWindow(title);
    return window ? std::optional(originOf(*window)) : std::nullopt;
}

bool X11Client::requestClose(const std::string& title) {
    const auto window = viewableWindow(title);
    if (!window) return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = *window;
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected. A true result means the request was sent, not
    // that the window has closed.
    xcb_send_event(connection_, 0, *window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    flush();
    return true;
}

std::vector<std::string> X11Client::windowStates(const std::string& title) {
    const auto window = viewableWindow(title);
    if (!window) return {};
    // The length counts 32-bit units, so up to 64 atoms are read. A window without the property
    // yields format 0 and therefore an empty list.
    auto* property = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, *window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64), nullptr);
    std::vector<std::string> states;
    if (property != nullptr && property->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(property));
        // The value length is in bytes: 12 bytes are 3 atoms.
        for (int i = 0; i < xcb_get_property_value_length(property) / 4; ++i) states.push_back(atomName(atoms[i]));
    }
    std::free(property);
    return states;
}

// A selection needs a window as its owner, so an input-only one of a single pixel is created and
// never mapped. The server drops it, and the selection with it, when the connection closes.
void X11Client::actAsSystemTray() {
    const auto owner = xcb_generate_id(connection_);
    const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const auto selection = atom("_NET_SYSTEM_TRAY_S0");
    // Ownership is taken before the announcement, so a client that reacts to the message already
    // finds an owner.
    xcb_set_selection_owner(connection_, owner, selection, XCB_CURRENT_TIME);
    // Clients that start before the tray learn of it from this announcement.
    xcb_client_message_event_t announcement{};
    announcement.response_type = XCB_CLIENT_MESSAGE;
    announcement.format = 32;
    announcement.window = root_;
    announcement.type = atom("MANAGER");
    announcement.data.data32[0] = XCB_CURRENT_TIME;
    announcement.data.data32[1] = selection;
    announcement.data.data32[2] = owner;
    // Programs waiting for a tray select StructureNotify on the root, which is why the event goes
    // there with that mask.
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&announcement));
    flush();
}

xcb_atom_t X11Client::atom(const std::string& name) {
    // The 0 asks the server to create a name it does not know yet, so XCB_ATOM_NONE comes back
    // only when there is no reply.
    auto* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()), nullptr);
    const auto found = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return found;
}

std::string X11Client::atomName(xcb_atom_t atom) {
    auto* reply = xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr);
    std::string name;
    // The name in the reply has no terminating null, so its length must be passed.
    if (reply != nullptr) name.assign(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

// Starts at the focused window and climbs by parent. If the focus is on a button inside a panel
// inside window W, the third step finds that W's parent is the root and tests W's title. No focus,
// pointer-root focus or focus on the root itself gives false.
bool X11Client::hasKeyboard(const std::string& title) {
    auto* focus = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    if (focus == nullptr) return false;
    xcb_window_t window = focus->focus;
    std::free(focus);
    // Up to the top-level window, the child of the root that holds the focus.
    while (window != XCB_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root_) {
        auto* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
        if (tree == nullptr) return false;
        const auto parent = tree->parent;
        std::free(tree);
        if (parent == root_) return isViewable(window) && titleOf(window).starts_with(title);
        window = parent;
    }
    return false;
}

QImage X11Client::grab(QRect area) {
    // The mask ~0u asks for all planes. An area that reaches off the screen is an error to the
    // server, and the result is then a null QImage.
    auto* image = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        nullptr);
    if (image == nullptr) return {};
    // A 24-bit screen sends 32 bits a pixel, as QImage's RGB32 holds them.
    QImage copy = QImage(xcb_get_image_data(image), area.width(), area.height(), area.width() * 4, QImage::Format_RGB32)
                      .copy();
    std::free(image);
    return copy;
}

void X11Client::click(QPoint at) {
    // Detail 0 makes the motion absolute on the root. It must come first, because the press and
    // release act wherever the pointer is.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    flush();
}

// Each character is pressed and released before the next is looked up, so a character without a
// key throws after those before it have been typed.
void X11Client::type(const std::string& text) {
    for (const char character : text) {
        // Printable ASCII characters are their own keysyms.
        const auto key = keyFor(static_cast<unsigned char>(character));
        if (!key) throw std::runtime_error(std::string("no key types '") + character + "'");
        // For 'A' this holds shift and presses the key that also carries 'a'.
        if (key->second) pressKeys({XK_Shift_L, static_cast<unsigned char>(character)});
        else pressKeys({static_cast<unsigned char>(character)});
    }
}

// All keysyms are resolved before any key goes down, so an unknown one throws without leaving a
// key held. The shift flag from keyFor is ignored here: a caller who wants the shifted symbol must
// list XK_Shift_L itself.
void X11Client::pressKeys(std::initializer_list<std::uint32_t> keysyms) {
    std::vector<xcb_keycode_t> keys;
    for (const auto keysym : keysyms) {
        const auto key = keyFor(keysym);
        if (!key) throw std::runtime_error("no key for keysym " + std::to_string(keysym));
        keys.push_back(key->first);
    }
    for (const auto key : keys) sendKey(XCB_KEY_PRESS, key);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) sendKey(XCB_KEY_RELEASE, *key);
    flush();
}

std::optional<std::pair<xcb_keycode_t, bool>> X11Client::keyFor(std::uint32_t keysym) {
    const auto* setup = xcb_get_setup(connection_);
    const auto first = setup->min_keycode;
    // Keycodes lie between 8 and 255, so the count is at most 248 and fits in eight bits.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    auto* mapping = xcb_get_keyboard_mapping_reply(connection_, xcb_get_keyboard_mapping(connection_, first, count),
                                                   nullptr);
    if (mapping == nullptr) return std::nullopt;
    const auto* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    std::optional<std::pair<xcb_keycode_t, bool>> found;
    // Only the plain and the shifted column of each key: enough for the keys of a US keyboard.
    for (int key = 0; key < count && !found; ++key) {
        for (int column = 0; column < std::min(perKey, 2) && !found; ++column) {
            // The table holds perKey symbols for each key in a row. With 7 per key and a first
            // keycode of 8, index 22 is key 3, column 1: keycode 11 with shift. The lowest
            // matching keycode wins.
            if (symbols[key * perKey + column] == keysym) {
                found = std::pair{static_cast<xcb_keycode_t>(first + key), column == 1};
            }
        }
    }
    std::free(mapping);
    return found;
}

void X11Client::sendKey(std::uint8_t type, xcb_keycode_t key) {
    // Only queues the event; pressKeys flushes once the whole chord is queued.
    xcb_test_fake_input(connection_, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// A round trip, so the server has taken every request before the test goes on.
void X11Client::flush() {
    // The reply's content is not used. It shows that the server has handled the requests, not that
    // the target program has processed its events yet.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}

bool X11Client::isViewable(xcb_window_t window) {
    auto* attributes =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    // Viewable means the window and all its ancestors are mapped. A window destroyed since it was
    // listed gives no reply and counts as not viewable.
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

// The UTF-8 title where the window has one: Qt writes WM_NAME as compound text, which spells "—" otherwise.
std::string X11Client::titleOf(xcb_window_t window) {
    std::string title;
    for (const auto name : {atom("_NET_WM_NAME"), xcb_atom_t{XCB_ATOM_WM_NAME}}) {
        // 256 units of 32 bits read at most 1024 bytes. A longer title is cut at the end, which
        // leaves prefix matching intact for shorter prefixes.
        auto* property = xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr);
        if (property != nullptr) {
            title.assign(static_cast<const char*>(xcb_get_property_value(property)),
                         static_cast<std::size_t>(xcb_get_property_value_length(property)));
        }
        std::free(property);
        // A missing or empty _NET_WM_NAME falls through to WM_NAME.
        if (!title.empty()) break;
    }
    return title;
}

QPoint X11Client::originOf(xcb_window_t window) {
    auto* translated = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    // A failed translation gives (0, 0), the same as a window at the screen's corner.
    const QPoint origin = translated ? QPoint(translated->dst_x, translated->dst_y) : QPoint();
    std::free(translated);
    return origin;
}

}  // namespace testsupport

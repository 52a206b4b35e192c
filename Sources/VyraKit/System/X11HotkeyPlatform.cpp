/*
 * Provides system-wide shortcuts on X11 by grabbing keys on the root window. Registration turns a
 * key code into X keycodes, grabs them and records the grab. A reader thread waits for events,
 * matches each key press against the recorded grabs and passes the shortcut's id to the installed
 * handlers. Callers and the reader share the key symbols and the grabs under one mutex.
 * Destruction wakes the reader with a message and joins it before the connection is closed.
 */
#include "VyraKit/System/X11HotkeyPlatform.hpp"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "VyraKit/System/HotkeyHandlerList.hpp"
#include "VyraKit/System/HotkeyKeyTable.hpp"

namespace vyra {
namespace {

// Lock modifiers the user may have on while pressing a shortcut.
constexpr std::uint16_t lockModifierCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Caps Lock and Mod2 are left out so they cannot spoil a match. Shift+Control with Caps Lock on
// arrives as 0x07 and is reduced to 0x05.
constexpr std::uint16_t shortcutModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                            XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

class X11HotkeyPlatform final : public VyraHotkeyPlatform {
public:
    // The unmapped window exists only to receive the wake message. The thread starts last, once
    // everything it reads is set up.
    X11HotkeyPlatform(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root), symbols_(xcb_key_symbols_alloc(connection)) {
        wakeWindow_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, wakeWindow_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_flush(connection_);
        reader_ = std::thread([this] { readEvents(); });
    }

    ~X11HotkeyPlatform() override {
        // A message to our own window (an empty event mask sends it to the window's creator) ends the reader.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = wakeWindow_;
        xcb_send_event(connection_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
        xcb_flush(connection_);
        // The reader uses the symbols and the connection, so both must outlive it. If the
        // connection has already failed, the reader has returned or is about to, and the join
        // still completes.
        reader_.join();
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    HandlerRef installEventHandler(EventHandler handler) override { return handlers_.install(std::move(handler)); }
    void removeEventHandler(HandlerRef handler) override { handlers_.remove(handler); }

    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                            VyraHotKeyID id) override {
        const auto keysym = keysymForVirtualKeyCode(keyCode);
        if (!keysym) return std::nullopt;
        // The lock is held from the grab until it is recorded, so a press arriving in between
        // waits in keyPressed and then finds its entry.
        std::lock_guard lock(mutex_);
        Grab grab{keycodesOf(*keysym), x11ModifierMask(modifiers), id};
        if (grab.keycodes.empty() || alreadyGrabbed(grab)) return std::nullopt;
        if (!grabKeys(grab)) {
            // Some combinations may have been granted before another was refused, and these are
            // given back. Ungrabbing one this client does not hold has no effect.
            ungrabKeys(grab);
            return std::nullopt;
        }
        const HotKeyRef ref = nextRef_++;
        grabs_.emplace(ref, std::move(grab));
        return ref;
    }

    void unregisterHotKey(HotKeyRef hotKey) override {
        std::lock_guard lock(mutex_);
        const auto found = grabs_.find(hotKey);
        if (found == grabs_.end()) return;
        ungrabKeys(found->second);
        grabs_.erase(found);
    }

private:
    struct Grab {
        std::vector<xcb_keycode_t> keycodes;
        std::uint16_t modifiers;
        VyraHotKeyID id;
    };

    // Reads the shared key symbols, so the caller must hold the mutex. One keysym may sit on
    // several keys. The result is empty when no key carries it, and registration then fails.
    std::vector<xcb_keycode_t> keycodesOf(std::uint32_t keysym) {
        std::vector<xcb_keycode_t> keycodes;
        std::unique_ptr<xcb_keycode_t, FreeDeleter> found(xcb_key_symbols_get_keycode(symbols_, keysym));
        for (auto* code = found.get(); code && *code != XCB_NO_SYMBOL; ++code) keycodes.push_back(*code);
        return keycodes;
    }

    // The server lets one client grab the same combination twice without an error, so duplicates
    // must be caught here. Otherwise unregistering one shortcut would also release the other's
    // keys.
    bool alreadyGrabbed(const Grab& grab) const {
        for (const auto& [ref, existing] : grabs_) {
            if (existing.modifiers != grab.modifiers) continue;
            for (const auto code : grab.keycodes) {
                if (std::find(existing.keycodes.begin(), existing.keycodes.end(), code) != existing.keycodes.end()) {
                    return true;
                }
            }
        }
        return false;
    }

    // False when the server refuses any of the grabs (another client holds the combination).
    bool grabKeys(const Grab& grab) {
        // All requests are sent before any reply is awaited, which avoids a round trip per grab.
        // Two keycodes with four lock combinations make eight requests.
        std::vector<xcb_void_cookie_t> cookies;
        for (const auto code : grab.keycodes) {
            for (const auto locks : lockModifierCombinations) {
                cookies.push_back(xcb_grab_key_checked(connection_, 1, root_, grab.modifiers | locks, code,
                                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        bool granted = true;
        for (const auto cookie : cookies) {
            std::unique_ptr<xcb_generic_error_t, FreeDeleter> error(xcb_request_check(connection_, cookie));
            // The loop goes on after a refusal so that every checked request has its result
            // collected.
            if (error) granted = false;
        }
        return granted;
    }

    void ungrabKeys(const Grab& grab) {
        for (const auto code : grab.keycodes) {
            for (const auto locks : lockModifierCombinations) {
                xcb_ungrab_key(connection_, code, root_, grab.modifiers | locks);
            }
        }
        xcb_flush(connection_);
    }

    void readEvents() {
        while (true) {
            std::unique_ptr<xcb_generic_event_t, FreeDeleter> event(xcb_wait_for_event(connection_));
            if (!event) return;  // the connection is gone
            // The top bit marks events sent by a client. The wake message arrives as 161, and the
            // mask restores 33, XCB_CLIENT_MESSAGE.
            switch (event->response_type & 0x7F) {
            case XCB_KEY_PRESS:
                keyPressed(*reinterpret_cast<const xcb_key_press_event_t*>(event.get()));
                break;
            case XCB_MAPPING_NOTIFY: {
                std::lock_guard lock(mutex_);
                xcb_refresh_keyboard_mapping(symbols_, reinterpret_cast<xcb_mapping_notify_event_t*>(event.get()));
                break;
            }
            case XCB_CLIENT_MESSAGE:
                if (reinterpret_cast<const xcb_client_message_event_t*>(event.get())->window == wakeWindow_) return;
                break;
            default:
                break;
            }
        }
    }

    // Runs on the reader thread. At most one grab can match, because registration refuses a
    // keycode already held with the same modifiers.
    void keyPressed(const xcb_key_press_event_t& press) {
        std::optional<VyraHotKeyID> id;
        {
            std::lock_guard lock(mutex_);
            const auto modifiers = static_cast<std::uint16_t>(press.state & shortcutModifiers);
            for (const auto& [ref, grab] : grabs_) {
                if (grab.modifiers == modifiers &&
                    std::find(grab.keycodes.begin(), grab.keycodes.end(), press.detail) != grab.keycodes.end()) {
                    id = grab.id;
                    break;
                }
            }
        }
        // Delivery happens after the lock is released, so a handler can register or unregister
        // shortcuts without deadlocking on the mutex.
        if (id) handlers_.deliver(VyraHotkeyEvent{id});
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t wakeWindow_ = 0;
    std::mutex mutex_;  // the key symbols, the grabs and their refs
    xcb_key_symbols_t* symbols_;
    std::map<HotKeyRef, Grab> grabs_;
    HotKeyRef nextRef_ = 1;
    HotkeyHandlerList handlers_;
    std::thread reader_;
};

}  // namespace

// Returns null when the display cannot be reached or has no such screen. On success the platform
// owns the connection and closes it.
std::shared_ptr<VyraHotkeyPlatform> connectX11HotkeyPlatform(const std::string& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.c_str(), &screenNumber);
    // xcb_connect returns an object even on failure, and that object must still be released with
    // xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // For a display named ":0.1" the screen number is 1, so the iterator advances once to the
    // second screen.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_shared<X11HotkeyPlatform>(connection, screens.data->root);
}

}  // namespace vyra

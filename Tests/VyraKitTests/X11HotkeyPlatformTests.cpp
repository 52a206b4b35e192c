#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Support/ScopedEnv.hpp"
#include "Support/XvfbDisplay.hpp"
#include "VyraKit/System/VyraGlobalHotkeyManager.hpp"
#include "VyraKit/System/X11HotkeyPlatform.hpp"

namespace {

using namespace std::chrono_literals;
using vyra::VyraGlobalHotkeyManager;
using vyra::VyraHotkeyDescriptor;

constexpr VyraHotkeyDescriptor controlOptionShiftS{1, 6656};
constexpr VyraHotkeyDescriptor commandShiftD{2, VyraHotkeyDescriptor::cmdShiftFlag};

constexpr std::uint32_t keysymControl = 0xFFE3, keysymShift = 0xFFE1, keysymAlt = 0xFFE9, keysymSuper = 0xFFEB,
                        keysymCapsLock = 0xFFE5;

// Another client of the display: types on the keyboard through XTEST and may hold grabs of its own.
class OtherClient {
public:
    explicit OtherClient(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~OtherClient() {
        xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }

    // Presses the keys in order and releases them in reverse, like a person typing a shortcut.
    void type(const std::vector<std::uint32_t>& keysyms) {
        for (const auto keysym : keysyms) fake(XCB_KEY_PRESS, keysym);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
        sync();
    }

    void grab(std::uint32_t keysym, std::uint16_t modifiers) {
        xcb_grab_key(connection_, 1, root_, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        sync();
    }

private:
    xcb_keycode_t keycode(std::uint32_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    void fake(std::uint8_t type, std::uint32_t keysym) {
        xcb_test_fake_input(connection_, type, keycode(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_key_symbols_t* symbols_ = nullptr;
};

struct X11HotkeyTest : testing::Test {
    testsupport::XvfbDisplay display;
    OtherClient other{display.name()};
    std::shared_ptr<vyra::VyraMainThreadQueue> mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    std::map<char, int> runs;

    VyraGlobalHotkeyManager::Action count(char name) {
        return [this, name] { ++runs[name]; };
    }

    // Runs main-thread tasks until `name` has run `times` times, or a few seconds have passed.
    void waitForRuns(char name, int times) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (runs[name] < times && std::chrono::steady_clock::now() < deadline) mainThread->runPending(100ms);
    }
};

TEST_F(X11HotkeyTest, PressingTheShortcutRunsItsActionOnceWhateverTheLockKeys) {
    testsupport::ScopedEnv displayVariable("DISPLAY", display.name());
    testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    testsupport::ScopedEnv session("XDG_SESSION_TYPE", std::nullopt);
    VyraGlobalHotkeyManager manager(mainThread);
    ASSERT_EQ(manager.registerHotkey(controlOptionShiftS, count('s')), 1u);

    other.type({keysymControl, keysymAlt, keysymShift, 's'});
    waitForRuns('s', 1);
    EXPECT_EQ(runs['s'], 1);

    other.type({keysymCapsLock});
    other.type({keysymControl, keysymAlt, keysymShift, 's'});
    waitForRuns('s', 2);
    EXPECT_EQ(runs['s'], 2);

    // The key with fewer modifiers is somebody else's business: presses arrive in order, so once the next full
    // shortcut has run, that one would have run before it.
    other.type({keysymControl, keysymShift, 's'});
    other.type({keysymControl, keysymAlt, keysymShift, 's'});
    waitForRuns('s', 3);
    mainThread->runPending();
    EXPECT_EQ(runs['s'], 3);
}

TEST_F(X11HotkeyTest, ACombinationAlreadyTakenIsRefusedAndSpendsItsId) {
    VyraGlobalHotkeyManager manager(vyra::connectX11HotkeyPlatform(display.name()), mainThread);
    other.grab('d', XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT);

    EXPECT_EQ(manager.registerHotkey(commandShiftD, count('d')), std::nullopt);
    EXPECT_EQ(manager.registerHotkey(controlOptionShiftS, count('s')), 2u);
    EXPECT_EQ(manager.registerHotkey(controlOptionShiftS, count('t')), std::nullopt) << "taken by ourselves";
    EXPECT_EQ(manager.registerHotkey(VyraHotkeyDescriptor{0x0A, 0}, count('x')), std::nullopt) << "no such key";

    // The refused registrations left no grab behind, and the one that was granted works.
    other.type({keysymSuper, keysymShift, 'd'});
    other.type({keysymControl, keysymAlt, keysymShift, 's'});
    waitForRuns('s', 1);
    EXPECT_EQ(runs, (std::map<char, int>{{'s', 1}}));
}

TEST_F(X11HotkeyTest, AfterUnregisterAllTheFormerShortcutRunsNothing) {
    VyraGlobalHotkeyManager manager(vyra::connectX11HotkeyPlatform(display.name()), mainThread);
    manager.registerHotkey(controlOptionShiftS, count('s'));
    manager.unregisterAll();
    ASSERT_EQ(manager.registerHotkey(commandShiftD, count('d')), 2u);

    // Key presses arrive in order, so once the second shortcut has run, the first would have too.
    other.type({keysymControl, keysymAlt, keysymShift, 's'});
    other.type({keysymSuper, keysymShift, 'd'});
    waitForRuns('d', 1);
    EXPECT_EQ(runs, (std::map<char, int>{{'d', 1}}));
}

}  // namespace

/*
 * Tests the hotkey manager against a fake platform that keeps registrations in a map and holds the
 * handler the manager installs. A press goes from the fake through that handler into a main-thread
 * queue, and the action runs once the test calls runPending. Platform and queue are shared
 * pointers, so a test can still inspect them after the manager is gone. The last two tests do
 * without the fake: one builds the manager from a queue alone in environments with no usable X11
 * display, the other checks the JSON form of a shortcut.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "HostPlatform/JsonCodec.hpp"
#include "Support/ScopedEnv.hpp"
#include "VyraKit/System/VyraGlobalHotkeyManager.hpp"

namespace {

using vyra::VyraGlobalHotkeyManager;
using vyra::VyraHotkeyDescriptor;
using vyra::VyraHotKeyID;

// 6656 is the sum of the control, option and shift modifiers, as the JSON test at the end spells
// out.
constexpr VyraHotkeyDescriptor controlOptionShiftS{1, 6656};
constexpr VyraHotkeyDescriptor commandShiftD{2, VyraHotkeyDescriptor::cmdShiftFlag};
constexpr VyraHotkeyDescriptor commandOptionF{3, VyraHotkeyDescriptor::cmdOptionFlag};

// Registers whatever is not taken and lets the test press what was registered.
class FakeHotkeyPlatform final : public vyra::VyraHotkeyPlatform {
public:
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    std::map<HotKeyRef, std::pair<VyraHotkeyDescriptor, VyraHotKeyID>> registered;
    std::optional<EventHandler> handler;

    HandlerRef installEventHandler(EventHandler h) override {
        handler = std::move(h);
        return 1;
    }
    // The ref is ignored because there is room for one handler at a time. An empty optional
    // afterwards is how a test sees that the manager took its handler away.
    void removeEventHandler(HandlerRef) override { handler.reset(); }
    std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, VyraHotKeyID id) override {
        if (taken.contains({keyCode, modifiers})) return std::nullopt;
        registered[nextRef_] = {{keyCode, modifiers}, id};
        return nextRef_++;
    }
    void unregisterHotKey(HotKeyRef ref) override { registered.erase(ref); }

    std::set<std::uint32_t> registeredIDs() const {
        std::set<std::uint32_t> ids;
        for (const auto& [ref, entry] : registered) ids.insert(entry.second.id);
        return ids;
    }

    // Call this only while a handler is installed, because the optional is dereferenced directly.
    std::int32_t deliver(const vyra::VyraHotkeyEvent* event) { return (*handler)(event); }

    // Delivers the event of a registered shortcut, as the system does when it is pressed.
    std::int32_t press(const VyraHotkeyDescriptor& shortcut) {
        // A shortcut that is not registered gets the not-handled answer from this fake without the
        // handler being asked. To see how the manager treats a stale event, a test has to call
        // deliver itself.
        for (const auto& [ref, entry] : registered) {
            if (entry.first == shortcut) {
                const vyra::VyraHotkeyEvent event{entry.second};
                return deliver(&event);
            }
        }
        return vyra::hotkeyEventNotHandled;
    }

private:
    // Refs start at 100 while the manager's ids start at 1, so passing an id where a ref belongs
    // would erase nothing and show up in the tests.
    HotKeyRef nextRef_ = 100;
};

struct HotkeyManagerTest : testing::Test {
    std::shared_ptr<FakeHotkeyPlatform> platform = std::make_shared<FakeHotkeyPlatform>();
    std::shared_ptr<vyra::VyraMainThreadQueue> mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    // Built from the two members above, which therefore have to stay declared before it.
    VyraGlobalHotkeyManager manager{platform, mainThread};
    std::map<char, int> runs;

    // The entry for a letter appears on its first run, so an empty map means that no action ran.
    VyraGlobalHotkeyManager::Action count(char name) {
        return [this, name] { ++runs[name]; };
    }
};

// The refused shortcut still uses up id 2, so the third attempt gets 3 and the platform ends up
// with ids 1 and 3.
TEST_F(HotkeyManagerTest, IdsCountEveryAttemptAndARefusedShortcutStoresNothing) {
    platform->taken.insert({commandShiftD.keyCode, commandShiftD.carbonModifiers});

    EXPECT_EQ(manager.registerHotkey(controlOptionShiftS, count('s')), 1u);
    EXPECT_EQ(manager.registerHotkey(commandShiftD, count('d')), std::nullopt);
    EXPECT_EQ(manager.registerHotkey(commandOptionF, count('f')), 3u);

    EXPECT_EQ(platform->registeredIDs(), (std::set<std::uint32_t>{1, 3}));
    for (const auto& [ref, entry] : platform->registered) {
        EXPECT_EQ(entry.second.signature, vyra::fourCharCode("VYRA"));
    }
    // The letters are packed with the first in the highest byte: V is 0x56, Y 0x59, R 0x52 and A
    // 0x41.
    EXPECT_EQ(VyraGlobalHotkeyManager::signature, 0x56595241u);
}

TEST_F(HotkeyManagerTest, APressRunsItsActionOnceOnTheMainThreadAfterTheHandlerAnswered) {
    manager.registerHotkey(controlOptionShiftS, count('s'));
    manager.registerHotkey(commandShiftD, count('d'));

    std::int32_t answer = 1;
    // The press comes from a second thread to show that the handler only queues the action.
    // Joining before answer and runs are read means that neither needs a lock.
    std::thread systemThread([&] { answer = platform->press(controlOptionShiftS); });
    systemThread.join();
    EXPECT_EQ(answer, vyra::hotkeyNoError);
    EXPECT_TRUE(runs.empty()) << "the action must not run inside the handler";

    EXPECT_EQ(mainThread->runPending(), 1u);
    EXPECT_EQ(runs, (std::map<char, int>{{'s', 1}}));
}

TEST_F(HotkeyManagerTest, EventsWithoutOurRecordAreLeftToOtherHandlers) {
    manager.registerHotkey(controlOptionShiftS, count('s'));
    const vyra::VyraHotkeyEvent withoutRecord{};
    // Its id 1 is also the id of the shortcut registered above, so the signature alone tells the
    // two apart.
    const vyra::VyraHotkeyEvent foreign{VyraHotKeyID{vyra::fourCharCode("ABCD"), 1}};

    // The cast gives the null entry the same pointer type as the other two, without which the
    // list's element type could not be deduced.
    for (const auto* event : {static_cast<const vyra::VyraHotkeyEvent*>(nullptr), &withoutRecord, &foreign}) {
        EXPECT_EQ(platform->deliver(event), vyra::hotkeyEventNotHandled);
    }
    EXPECT_EQ(mainThread->runPending(), 0u);
    EXPECT_TRUE(runs.empty());
}

TEST_F(HotkeyManagerTest, UnregisteringRemovesThePlatformRegistrationAndTheAction) {
    const auto s = manager.registerHotkey(controlOptionShiftS, count('s'));
    const auto d = manager.registerHotkey(commandShiftD, count('d'));

    // No registration has id 77, and asking to remove it must leave the others alone.
    manager.unregister(77);
    EXPECT_EQ(platform->registeredIDs(), (std::set<std::uint32_t>{*s, *d}));

    // Pressed, then unregistered before the main thread got to it: the action no longer runs.
    const VyraHotKeyID pressedID{VyraGlobalHotkeyManager::signature, *s};
    const vyra::VyraHotkeyEvent pressed{pressedID};
    EXPECT_EQ(platform->deliver(&pressed), vyra::hotkeyNoError);
    manager.unregister(*s);
    mainThread->runPending();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(platform->registeredIDs(), (std::set<std::uint32_t>{*d}));

    manager.unregisterAll();
    EXPECT_TRUE(platform->registered.empty());
    EXPECT_EQ(platform->press(commandShiftD), vyra::hotkeyEventNotHandled);
    // The platform no longer knows this shortcut, so press would stop in the fake. The event is
    // built by hand to reach the handler with an id that was valid once.
    const vyra::VyraHotkeyEvent former{VyraHotKeyID{VyraGlobalHotkeyManager::signature, *d}};
    platform->deliver(&former);
    mainThread->runPending();
    EXPECT_TRUE(runs.empty());

    // The handler stays and ids go on counting.
    EXPECT_EQ(manager.registerHotkey(commandShiftD, count('d')), 3u);
    // press goes through the stored handler, so this also shows that unregisterAll did not remove
    // it.
    platform->press(commandShiftD);
    mainThread->runPending();
    EXPECT_EQ(runs, (std::map<char, int>{{'d', 1}}));
}

TEST_F(HotkeyManagerTest, AnActionMayUnregisterItself) {
    std::optional<std::uint32_t> id;
    // The action reads id by reference, and id is assigned only after registerHotkey returns. That
    // works because actions wait for runPending. The manager also has to cope with an action's
    // entry disappearing while that action is running.
    id = manager.registerHotkey(controlOptionShiftS, [&] {
        ++runs['s'];
        manager.unregister(*id);
    });
    platform->press(controlOptionShiftS);
    mainThread->runPending();
    EXPECT_EQ(runs['s'], 1);
    EXPECT_TRUE(platform->registered.empty());
}

TEST(VyraGlobalHotkeyManager, AManagerThatIsGoneLeavesNoRegistrationHandlerOrAction) {
    auto platform = std::make_shared<FakeHotkeyPlatform>();
    auto mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    int runs = 0;
    {
        VyraGlobalHotkeyManager manager(platform, mainThread);
        manager.registerHotkey(controlOptionShiftS, [&] { ++runs; });
        // Leaves an action waiting in the queue when the manager is destroyed at the end of this
        // block. The queue lives on, so running it afterwards must not reach the dead manager or
        // the action.
        platform->press(controlOptionShiftS);
    }
    EXPECT_FALSE(platform->handler.has_value());
    EXPECT_TRUE(platform->registered.empty());
    mainThread->runPending();
    EXPECT_EQ(runs, 0);
}

TEST(VyraGlobalHotkeyManager, WithoutAnX11DisplayEveryRegistrationIsRefused) {
    struct Case {
        const char* what;
        std::optional<std::string> display, waylandDisplay, sessionType;
    };
    // Both Wayland rows keep DISPLAY at :0, so their refusal has to come from the Wayland variable
    // and not from a missing display.
    const Case cases[] = {
        {"no display", std::nullopt, std::nullopt, std::nullopt},
        {"wayland socket", ":0", "wayland-0", std::nullopt},
        {"wayland session", ":0", std::nullopt, "wayland"},
        {"unreachable display", ":987654", std::nullopt, "x11"},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv display("DISPLAY", c.display);
        testsupport::ScopedEnv wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        testsupport::ScopedEnv session("XDG_SESSION_TYPE", c.sessionType);
        VyraGlobalHotkeyManager manager(std::make_shared<vyra::VyraMainThreadQueue>());
        EXPECT_EQ(manager.registerHotkey(controlOptionShiftS, [] {}), std::nullopt) << c.what;
        EXPECT_EQ(manager.registerHotkey(commandShiftD, [] {}), std::nullopt) << c.what;
    }
}

TEST(VyraHotkeyDescriptor, ReadsAndWritesItsJsonObject) {
    const auto decoded = host::decodeJson<VyraHotkeyDescriptor>(R"({"carbonModifiers":6656,"keyCode":1})");
    EXPECT_EQ(decoded, (VyraHotkeyDescriptor{1, VyraHotkeyDescriptor::controlModifier +
                                                    VyraHotkeyDescriptor::optionModifier +
                                                    VyraHotkeyDescriptor::shiftModifier}));
    EXPECT_EQ(host::encodeJson(decoded, host::JsonStyle::compact), R"({"carbonModifiers":6656,"keyCode":1})");
    // Equal descriptors must hash alike, or unordered containers would not find them.
    EXPECT_EQ(std::hash<VyraHotkeyDescriptor>{}(decoded), std::hash<VyraHotkeyDescriptor>{}(controlOptionShiftS));

    // Either key missing is an error, and so is a value outside 32 unsigned bits: -1 lies below
    // the range and 4294967296 is one above its maximum.
    for (const char* bad : {R"({"keyCode":1})", R"({"carbonModifiers":6656})", R"({"keyCode":-1,"carbonModifiers":0})",
                            R"({"keyCode":1,"carbonModifiers":4294967296})"}) {
        EXPECT_THROW(host::decodeJson<VyraHotkeyDescriptor>(bad), host::JsonDecodeError) << bad;
    }
}

}  // namespace

/*
 * Checks which disk arrivals and removals DiskPresenceMonitor passes on to its handler. Most tests
 * use a Harness, where the test calls the callbacks the monitor registered with a fake session and
 * moves a manual clock, so everything happens in order on one thread. start() has to come before
 * the first attach() or detach(), since scheduling the session is what fills those callbacks. The
 * last test runs a scripted session that delivers from its own thread, and EventLog carries the
 * events across.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <vector>

#include "DrevonCore/Services/DiskPresenceMonitor.hpp"
#include "Support/TempDir.hpp"

namespace {

using drevon::DiskPresenceMonitor;
using Event = DiskPresenceMonitor::Event;
using host::DiskDescription;
using host::PropValue;
namespace key = host::DiskDescriptionKey;
using namespace std::chrono_literals;

const DiskDescription usbDisk = {{key::mediaWhole, true},
                                 {key::mediaName, "Samsung PSSD T7 Media"},
                                 {key::deviceProtocol, "USB"},
                                 {key::deviceModel, "PSSD T7"}};
const DiskDescription diskImage = {{key::mediaWhole, true},
                                   {key::mediaName, "Disk Image"},
                                   {key::deviceProtocol, "Disk Image"},
                                   {key::deviceModel, "Disk Image"}};

// A disk session whose notifications the test delivers itself, in its own thread.
struct FakeSessions {
    int created = 0;
    int scheduled = 0;
    bool refuse = false;
    // What the session can describe right now; a name that is missing here yields no description.
    std::map<std::string, DiskDescription> descriptions;
    host::DiskArbitration::Callback appeared, disappeared;

    DiskPresenceMonitor::SessionFactory factory() {
        // Captures this, so the FakeSessions must stay in place and outlive both the factory and
        // the sessions made by it.
        return [this]() -> std::unique_ptr<host::DiskArbitration> {
            if (refuse) return nullptr;
            ++created;
            return std::make_unique<Session>(*this);
        };
    }

    void attach(const std::string& name, const DiskDescription& description) {
        // Stored before the notification, because the monitor may ask for the description while it
        // handles the arrival.
        descriptions[name] = description;
        appeared(name);
    }
    void detach(const std::string& name) {
        // Erased before the notification, so a removal has to be judged by the name alone.
        descriptions.erase(name);
        disappeared(name);
    }

private:
    class Session final : public host::DiskArbitration {
    public:
        explicit Session(FakeSessions& owner) : owner_(owner) {}
        std::optional<DiskDescription> copyDescription(std::string_view name) override {
            const auto found = owner_.descriptions.find(std::string(name));
            if (found == owner_.descriptions.end()) return std::nullopt;
            return found->second;
        }
        // The callbacks stay with the test, which can so deliver a notification that was already on its way.
        void schedule(Callback appeared, Callback disappeared) override {
            ++owner_.scheduled;
            owner_.appeared = std::move(appeared);
            owner_.disappeared = std::move(disappeared);
        }
        // Leaves the owner's callbacks set, so a test can still deliver notifications after stop()
        // and see that the monitor drops them.
        void unschedule() override {}

    private:
        FakeSessions& owner_;
    };
};

struct Harness {
    explicit Harness(double window) : monitor(window, collect(), clock, sessions.factory()) {}

    DiskPresenceMonitor::EventHandler collect() {
        return [this](const Event& event) { events.push_back(event); };
    }

    host::ManualClock clock;
    FakeSessions sessions;
    std::vector<Event> events;
    // Declared last because its constructor uses the clock, the sessions and a handler that writes
    // to events. It is thus built after them and destroyed before them.
    DiskPresenceMonitor monitor;
};

TEST(DiskPresenceMonitor, ArrivalsWithinTheBurstWindowAfterEachStartAreDropped) {
    Harness h(0.85);
    h.monitor.start();
    h.sessions.detach("disk4");  // removals are never held back
    // The window runs from 0 to 0.85 s. disk2 arrives at 0.5 s and is dropped for good, not
    // delivered late; disk3 arrives at 0.9 s and is reported.
    h.clock.advance(500ms);
    h.sessions.attach("disk2", usbDisk);
    h.clock.advance(400ms);
    h.sessions.attach("disk3", usbDisk);
    EXPECT_EQ(h.events, (std::vector<Event>{Event::disappeared("disk4"), Event::appeared("disk3")}));

    // A new start opens a new window.
    h.monitor.stop();
    h.events.clear();
    h.monitor.start();
    EXPECT_EQ(h.sessions.created, 2);
    // The clock is not reset and stands at 0.9 s, so the second window ends at 1.75 s. disk5 at
    // 1.4 s falls inside it and disk6 at 1.8 s after it.
    h.clock.advance(500ms);
    h.sessions.attach("disk5", usbDisk);
    h.clock.advance(400ms);
    h.sessions.attach("disk6", usbDisk);
    EXPECT_EQ(h.events, std::vector<Event>{Event::appeared("disk6")});

    // A negative window is treated as 0. The clock does not move here, so even an arrival at the
    // very instant of the start is reported.
    for (const double window : {0.0, -1.0}) {
        Harness immediate(window);
        EXPECT_EQ(immediate.monitor.initialBurstSuppressionSeconds(), 0.0);
        immediate.monitor.start();
        immediate.sessions.attach("disk1", usbDisk);
        EXPECT_EQ(immediate.events, std::vector<Event>{Event::appeared("disk1")}) << window;
    }
}

TEST(DiskPresenceMonitor, OnlyRealDisksNamedDiskAreReportedWhenTheyAppear) {
    Harness h(0);
    h.monitor.start();
    h.sessions.attach("disk7", diskImage);
    h.sessions.attach("vda", usbDisk);
    // The "disk" prefix is matched with its case, so "Disk8" is ignored although its description
    // is that of a real disk.
    h.sessions.attach("Disk8", usbDisk);
    h.sessions.attach("disk9", {});  // a disk described with nothing that marks it virtual still counts
    // The description is gone by now, so an image can no longer be told from a real disk and its
    // removal is reported. "vda" is still dropped, as its name is enough to rule it out.
    h.sessions.detach("disk7");
    h.sessions.detach("vda");
    // An image attached and detached before its arrival was looked at: nothing is left to describe, so nothing
    // arrives, and its removal alone is reported.
    h.sessions.appeared("disk10");
    h.sessions.detach("disk10");
    EXPECT_EQ(h.events, (std::vector<Event>{Event::appeared("disk9"), Event::disappeared("disk7"),
                                            Event::disappeared("disk10")}));
}

TEST(DiskPresenceMonitor, VirtualAndSyntheticDisksAreRecognisedByTheirDescription) {
    // Protocol and model are matched without regard to case. The APFS text counts in the media
    // name but not in the model, and it needs its spaces. A value of the wrong type, such as the
    // text "true" or a number for the protocol, is ignored, and an empty description is not
    // virtual.
    const std::pair<DiskDescription, bool> cases[] = {
        {usbDisk, false},
        {diskImage, true},
        {{{key::deviceProtocol, "Virtual Interface"}}, true},
        {{{key::deviceProtocol, "VIRTUAL"}}, true},
        {{{key::deviceModel, "apple disk image"}}, true},
        {{{key::mediaName, "Apple APFS Media"}}, true},
        {{{key::mediaName, "AppleAPFSMedia"}}, false},
        {{{key::deviceModel, "Apple APFS Media"}}, false},
        {{{key::volumeNetwork, true}}, true},
        {{{key::volumeNetwork, false}}, false},
        {{{key::volumeNetwork, "true"}}, false},
        {{{key::deviceProtocol, PropValue(std::int64_t{1})}}, false},
        {{}, false},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        EXPECT_EQ(DiskPresenceMonitor::isVirtualOrSyntheticDisk(cases[n].first), cases[n].second) << "case " << n;
    }
}

TEST(DiskPresenceMonitor, StartAndStopAreIdempotentAndStoppedMonitorsStaySilent) {
    // With no burst window, the silence after stop() below can come from the stop alone.
    Harness h(0);
    h.monitor.stop();  // never started
    h.monitor.start();
    h.monitor.start();
    EXPECT_EQ(h.sessions.created, 1);
    EXPECT_EQ(h.sessions.scheduled, 1);
    EXPECT_TRUE(h.monitor.isRunning());

    h.monitor.stop();
    h.monitor.stop();
    EXPECT_FALSE(h.monitor.isRunning());
    // Notifications that were on their way when the monitor stopped.
    h.sessions.attach("disk2", usbDisk);
    h.sessions.detach("disk2");
    EXPECT_TRUE(h.events.empty());

    Harness refused(0);
    // The factory now returns null. start() must take that quietly and leave the monitor not
    // running.
    refused.sessions.refuse = true;
    refused.monitor.start();
    EXPECT_FALSE(refused.monitor.isRunning());
}

// Collects events from the session's thread; the test waits for them, never for a timer.
class EventLog {
public:
    void add(const Event& event) {
        const std::lock_guard guard(mutex_);
        events_.push_back(event);
        changed_.notify_all();
    }
    // Returns a copy of everything logged once at least count events are there. After 20 seconds
    // it returns what has come so far, so a missing event shows up as a failed comparison instead
    // of a hang.
    std::vector<Event> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, 20s, [&] { return events_.size() >= count; });
        return events_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// A recorded machine: two disks present at the start, then a removal, after which the test moves the clock past
// the window (from the session's thread, before the next event) and more disks come and go.
TEST(DiskPresenceMonitor, ScriptedMachineKeepsTheStartBurstAndDiskImagesOut) {
    testsupport::TempDir machine;
    testsupport::writeFile(machine / "diskarbitration.json", R"({
      "descriptions": {
        "disk0": {"DAMediaWhole": true, "DAMediaBSDName": "disk0", "DAMediaName": "APPLE SSD AP0256Z"},
        "disk2": {"DAMediaWhole": true, "DAMediaBSDName": "disk2", "DADeviceProtocol": "USB"}
      },
      "events": [
        {"afterSeconds": 0, "disappeared": "disk2"},
        {"afterSeconds": 0, "appeared": "disk6",
         "descriptions": {"disk6": {"DAMediaWhole": true, "DADeviceModel": "Disk Image"}}},
        {"afterSeconds": 0, "appeared": "disk2",
         "descriptions": {"disk2": {"DAMediaWhole": true, "DADeviceProtocol": "USB"}}},
        {"afterSeconds": 0, "disappeared": "disk6"}
      ]})");

    // The handler uses the clock and the log from the session's thread, so both are declared
    // before the monitor and outlive it.
    host::ManualClock clock;
    EventLog log;
    DiskPresenceMonitor monitor(
        0.85,
        [&](const Event& event) {
            // Takes the clock from 0 to 1 s, past the 0.85 s window. disk6 is therefore kept out
            // by its "Disk Image" model and not by the window, and disk2 is reported when it
            // returns.
            if (event == Event::disappeared("disk2")) clock.advance(1s);
            log.add(event);
        },
        clock, [&] { return host::makeFixtureDiskArbitration(machine.path()); });
    monitor.start();
    const std::vector<Event> expected = {Event::disappeared("disk2"), Event::appeared("disk2"),
                                         Event::disappeared("disk6")};
    EXPECT_EQ(log.waitFor(3), expected);
    monitor.stop();
    // Three events are already logged, so this returns at once and compares the whole log again,
    // which would show an extra event that came in up to the stop.
    EXPECT_EQ(log.waitFor(3), expected);
}

}  // namespace

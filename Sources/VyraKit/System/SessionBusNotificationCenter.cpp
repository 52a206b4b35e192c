// Distributed notifications as one broadcast signal on the user's session bus, carrying the notification's name
// and its optional text. Every process listens to that one signal and hands it to its own observers of the name.
// sd-bus connections are not shared between threads: one sends under a lock, the other is read by the listening
// thread alone.

#include <systemd/sd-bus.h>

#include <any>
#include <atomic>
#include <mutex>
#include <thread>

#include "VyraKit/System/VyraDistributedNotificationCenter.hpp"

namespace vyra {
namespace {

constexpr const char* kObjectPath = "/com/brantovel/suite";
constexpr const char* kInterface = "com.brantovel.suite.Notifications";
constexpr const char* kMember = "Posted";
constexpr const char* kMatch =
    "type='signal',path='/com/brantovel/suite',interface='com.brantovel.suite.Notifications',member='Posted'";
// How long the listening thread waits for traffic before it looks whether it should stop.
constexpr std::uint64_t kWaitMicroseconds = 100'000;

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;

Bus openSessionBus() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return nullptr;
    return Bus(bus);
}

class SessionBusNotificationCenter final : public VyraDistributedNotificationCenter {
public:
    static std::unique_ptr<SessionBusNotificationCenter> connect() {
        auto sender = openSessionBus();
        auto receiver = openSessionBus();
        if (!sender || !receiver) return nullptr;
        std::unique_ptr<SessionBusNotificationCenter> centre(
            new SessionBusNotificationCenter(std::move(sender), std::move(receiver)));
        if (sd_bus_add_match(centre->receiver_.get(), nullptr, kMatch, &onSignal, centre.get()) < 0) return nullptr;
        centre->listener_ = std::thread([raw = centre.get()] { raw->listen(); });
        return centre;
    }

    ~SessionBusNotificationCenter() override {
        stopping_ = true;
        if (listener_.joinable()) listener_.join();
    }

    void post(const std::string& name, const std::optional<std::string>& object) override {
        const std::lock_guard lock(sendLock_);
        const std::string text = object.value_or("");
        if (sd_bus_emit_signal(sender_.get(), kObjectPath, kInterface, kMember, "sbs", name.c_str(),
                               static_cast<int>(object.has_value()), text.c_str()) >= 0) {
            sd_bus_flush(sender_.get());
        }
    }

    host::NotificationCenter::Observation addObserver(const std::string& name, Handler handler) override {
        return local_.addObserver(name, [handler = std::move(handler)](const host::Notification& notification) {
            handler(std::any_cast<std::optional<std::string>>(notification.object));
        });
    }

private:
    SessionBusNotificationCenter(Bus sender, Bus receiver)
        : sender_(std::move(sender)), receiver_(std::move(receiver)) {}

    static int onSignal(sd_bus_message* message, void* userData, sd_bus_error*) {
        const char* name = nullptr;
        int hasObject = 0;
        const char* object = nullptr;
        if (sd_bus_message_read(message, "sbs", &name, &hasObject, &object) < 0) return 0;
        std::optional<std::string> text;
        if (hasObject) text = object;
        static_cast<SessionBusNotificationCenter*>(userData)->local_.post(
            host::Notification{.name = name, .object = text, .userInfo = {}});
        return 0;
    }

    void listen() {
        while (!stopping_) {
            int processed = 0;
            while ((processed = sd_bus_process(receiver_.get(), nullptr)) > 0) {
            }
            // A lost connection ends the listening; posts keep failing quietly.
            if (processed < 0) return;
            if (sd_bus_wait(receiver_.get(), kWaitMicroseconds) < 0) return;
        }
    }

    Bus sender_;
    Bus receiver_;
    std::mutex sendLock_;
    host::NotificationCenter local_;
    std::atomic<bool> stopping_ = false;
    std::thread listener_;
};

}  // namespace

std::unique_ptr<VyraDistributedNotificationCenter> connectSessionBusNotificationCenter() {
    return SessionBusNotificationCenter::connect();
}

}  // namespace vyra

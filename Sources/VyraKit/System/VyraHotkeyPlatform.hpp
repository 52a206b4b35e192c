#pragma once
// What the hot-key manager needs of the system: an event handler for "hot key pressed" events, and registration of
// a key combination under an id record. A pressed registered combination reaches the installed handlers as an event
// carrying the record it was registered with; handlers are offered the event in the order they were installed until
// one answers hotkeyNoError.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace vyra {

// Handler answers.
inline constexpr std::int32_t hotkeyNoError = 0;
inline constexpr std::int32_t hotkeyEventNotHandled = -9874;

// A four-character code packed most significant byte first ("VYRA" is 0x56595241).
constexpr std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t value = 0;
    for (const char c : code.substr(0, 4)) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

// The id record of a registration: which component registered it (signature) and under which number.
struct VyraHotKeyID {
    std::uint32_t signature = 0;
    std::uint32_t id = 0;

    bool operator==(const VyraHotKeyID&) const = default;
};

// A "hot key pressed" event. Reading its id record can fail; the record is then absent.
struct VyraHotkeyEvent {
    std::optional<VyraHotKeyID> hotKeyID;
};

class VyraHotkeyPlatform {
public:
    // Handlers may be called on a thread of the platform's own; they must answer quickly.
    using EventHandler = std::function<std::int32_t(const VyraHotkeyEvent* event)>;
    using HandlerRef = std::uint64_t;
    using HotKeyRef = std::uint64_t;

    virtual ~VyraHotkeyPlatform() = default;

    virtual HandlerRef installEventHandler(EventHandler handler) = 0;
    // Once this returns, the handler is not running and will not be called again.
    virtual void removeEventHandler(HandlerRef handler) = 0;

    // `modifiers` is a VyraHotkeyDescriptor modifier mask. Absent when the combination cannot be registered: taken
    // by another program, a key this keyboard does not have, or no way to watch keys system-wide.
    virtual std::optional<HotKeyRef> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                    VyraHotKeyID id) = 0;
    virtual void unregisterHotKey(HotKeyRef hotKey) = 0;
};

// The platform of this session: the X11 server of $DISPLAY; on Wayland or without a display (or when the display
// cannot be reached) one that refuses every registration.
std::shared_ptr<VyraHotkeyPlatform> makeSystemHotkeyPlatform();

}  // namespace vyra

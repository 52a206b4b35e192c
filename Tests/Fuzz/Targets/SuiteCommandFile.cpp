// A command drop file as any program of the user could leave it. Peeking and consuming agree on what it holds,
// consuming always takes the file away, and an accepted command writes and reads back unchanged.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/FuzzScratch.hpp"
#include "VyraKit/System/VyraSuiteCommandBus.hpp"

namespace {

vyra::VyraSuiteCommandBus& bus() {
    static vyra::VyraInProcessNotificationCenter notifications;
    static const auto shared = std::make_shared<vyra::VyraSuiteCommandBus>(
        fuzz::scratchFolder() / "suite",
        vyra::VyraSuiteServices{vyra::VyraWorkspace::system(), notifications, host::SystemClock::shared()});
    return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::writeScratchFile("suite/Commands/kestrin-cmd.json", std::span(data, size));
    // Every whole-second time a file can name lies within this window.
    const auto now = std::chrono::system_clock::time_point{};
    const double window = 1e12;
    const auto peeked = bus().peekPendingCommand(vyra::VyraSuiteApp::kestrin, now, window);
    const auto consumed = bus().consumePendingCommand(vyra::VyraSuiteApp::kestrin, now, window);
    if (peeked != consumed || std::filesystem::exists(file)) std::abort();
    if (consumed) {
        const auto again = host::decodeJson<vyra::VyraSuiteCommandEnvelope>(host::encodeJson(*consumed));
        if (!(again == *consumed)) std::abort();
    }
    return 0;
}

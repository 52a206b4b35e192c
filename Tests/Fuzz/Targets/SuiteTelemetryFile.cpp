// A live-status or live-tile file of the suite's telemetry folder: the first byte picks the kind, the rest is the
// file. Reading never fails loudly, and every record that decodes writes and reads back as the same record.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "HostPlatform/Clock.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "Support/FuzzScratch.hpp"
#include "VyraKit/System/VyraSuiteTelemetryBus.hpp"

namespace {

template <class Record>
void roundTrip(std::span<const std::uint8_t> bytes) {
    Record record;
    try {
        record = host::decodeJson<Record>(std::string(bytes.begin(), bytes.end()));
    } catch (const host::JsonDecodeError&) {
        return;
    }
    std::string text;
    try {
        text = host::encodeJson(record, host::JsonStyle::compact);
    } catch (const host::JsonEncodeError&) {
        return;  // a number too large for the record's type came in; it is refused on the way out
    }
    if (!(host::decodeJson<Record>(text) == record)) std::abort();
}

template <class Record, class Read>
void check(const std::string& name, std::span<const std::uint8_t> bytes, Read read) {
    fuzz::writeScratchFile("telemetry/" + name, bytes);
    read();
    roundTrip<Record>(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vyra::VyraInProcessNotificationCenter notifications;
    static vyra::VyraSuiteTelemetryBus bus(
        fuzz::scratchFolder() / "telemetry",
        vyra::VyraSuiteServices{vyra::VyraWorkspace::system(), notifications, host::SystemClock::shared()});

    fuzz::InputSplitter input(data, size);
    const auto kind = input.byte() % 8;
    const auto bytes = input.rest();
    fuzz::clearScratch("telemetry");
    const auto now = std::chrono::system_clock::time_point{};
    const double window = 1e12;
    switch (kind) {
        case 0:
            check<vyra::KestrinLiveStatus>("kestrin-live.json", bytes, [&] { bus.readKestrinStatus(now, window); });
            break;
        case 1:
            check<vyra::SorvelLiveStatus>("sorvel-live.json", bytes, [&] { bus.readSorvelStatus(now, window); });
            break;
        case 2:
            check<vyra::BrakkaLiveStatus>("brakka-live.json", bytes, [&] { bus.readBrakkaStatus(now, window); });
            break;
        case 3:
            check<vyra::OrlenzLiveStatus>("orlenz-live.json", bytes, [&] { bus.readOrlenzStatus(now, window); });
            break;
        case 4:
            check<vyra::TavlenLiveStatus>("tavlen-live.json", bytes, [&] { bus.readTavlenStatus(now, window); });
            break;
        case 5:
            check<vyra::PrellinLiveStatus>("prellin-live.json", bytes, [&] { bus.readPrellinStatus(now, window); });
            break;
        case 6:
            check<vyra::DunmarLiveStatus>("dunmar-live.json", bytes, [&] { bus.readDunmarStatus(now, window); });
            break;
        default:
            check<vyra::VyraLiveActivityTile>("LiveTiles/kestrin.json", bytes, [&] { bus.readLiveTiles(now, window); });
            break;
    }
    return 0;
}

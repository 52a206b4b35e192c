/*
 * Turns a disk's running totals into rates by subtracting the last reading from the new one and
 * dividing by the time between them. Both injecting constructors end in one function,
 * readDrivers_, so sampling does not depend on how much of the registry is read. A sample fetches
 * the counters first, then swaps them with the remembered reading under the lock, and calculates
 * on its own copies afterwards. Rates therefore need two samples of the same disk in a row.
 */
#include "DrevonCore/Engine/LiveDriveTelemetryMonitor.hpp"

#include <cmath>

#include "HostPlatform/Registry/DiskStatisticsRegistry.hpp"
#include "HostPlatform/SaturatingMath.hpp"

namespace drevon {

namespace {

// Two samples taken almost at once would otherwise give absurd rates.
constexpr double kMinimumElapsedSeconds = 0.05;
// Rates are in units of 2^20 bytes: 104857600 bytes over 2 s come out as 50.
constexpr double kBytesPerMB = 1048576.0;
constexpr double kNanosecondsPerMillisecond = 1'000'000.0;

// Unsigned subtraction would wrap to nearly 2^64 when a counter restarts; saturating gives 0 for
// 500 followed by 20.
std::uint64_t increase(std::uint64_t previous, std::uint64_t current) {
    return host::saturatingSubtract(current, previous);
}

}  // namespace

LiveDriveTelemetryMonitor::LiveDriveTelemetryMonitor()
    : LiveDriveTelemetryMonitor(
          [](std::string_view bsdName) { return host::DiskStatisticsRegistry::shared().registryOf(bsdName); },
          host::SystemClock::shared()) {}

// The clock is kept by reference and must outlive the monitor.
LiveDriveTelemetryMonitor::LiveDriveTelemetryMonitor(KernelDriverTelemetryReader reader, host::Clock& clock)
    : readDrivers_([reader = std::move(reader)](std::string_view) {
          // The name is ignored here, so the map may hold other disks too; sampleDelta picks its
          // own by key.
          return reader.readAllDriverAndBridgeTelemetry().drivers;
      }),
      clock_(clock) {}

LiveDriveTelemetryMonitor::LiveDriveTelemetryMonitor(DiskRegistrySource registryOf, host::Clock& clock)
    : readDrivers_([registryOf = std::move(registryOf)](std::string_view bsdName) {
          // Capturing by reference is enough because this reader lives only for the one call.
          const KernelDriverTelemetryReader reader([&] { return registryOf(bsdName); });
          return reader.readAllDriverAndBridgeTelemetry().drivers;
      }),
      clock_(clock) {}

void LiveDriveTelemetryMonitor::reset() {
    const std::lock_guard lock(stateLock_);
    last_.reset();
}

std::optional<LiveDriveIOSample> LiveDriveTelemetryMonitor::sampleDelta(std::string_view bsdName) {
    auto drivers = readDrivers_(bsdName);
    const auto found = drivers.find(std::string(bsdName));
    // Leaving before the locked block keeps the remembered reading intact for the next successful
    // sample.
    if (found == drivers.end()) return std::nullopt;
    const auto current = std::move(found->second);
    const auto now = clock_.now();

    std::optional<LastReading> previous;
    {
        const std::lock_guard lock(stateLock_);
        // Another disk's reading is not used but is still replaced below, so switching from A to B
        // and back to A starts A afresh.
        if (last_ && last_->bsdName == bsdName) previous = last_;
        last_ = LastReading{std::string(bsdName), current, now};
    }

    const auto timestamp = clock_.wallNow();
    if (previous) {
        const double elapsed = std::chrono::duration<double>(now - previous->time).count();
        return deltaAt(previous->stats, current, elapsed, timestamp);
    }
    return LiveDriveIOSample(host::Uuid::random(), timestamp, 0, 0, 0, 0, 0, 0, current.avgReadLatencyMs());
}

LiveDriveIOSample LiveDriveTelemetryMonitor::computeDelta(const KernelDriverTelemetry& previous,
                                                          const KernelDriverTelemetry& current, double elapsedSeconds) {
    return deltaAt(previous, current, elapsedSeconds, std::chrono::system_clock::now());
}

LiveDriveIOSample LiveDriveTelemetryMonitor::deltaAt(const KernelDriverTelemetry& previous,
                                                     const KernelDriverTelemetry& current, double elapsedSeconds,
                                                     std::chrono::system_clock::time_point timestamp) {
    // The NaN test is needed because std::max with NaN as its first argument returns NaN. Zero and
    // negative times are raised to the minimum.
    const double dt = std::isnan(elapsedSeconds) ? kMinimumElapsedSeconds
                                                  : std::max(elapsedSeconds, kMinimumElapsedSeconds);
    const auto readOps = increase(previous.readOperations, current.readOperations);
    const auto writeOps = increase(previous.writeOperations, current.writeOperations);
    const auto operations = host::saturatingAdd(readOps, writeOps);
    // Reads and writes share one mean latency: 10 reads taking 20,000,000 ns and 10 writes taking
    // 40,000,000 ns give 60,000,000 / 20 / 1,000,000 = 3 ms.
    const auto serviceTimeNs = host::saturatingAdd(increase(previous.totalReadTimeNs, current.totalReadTimeNs),
                                                   increase(previous.totalWriteTimeNs, current.totalWriteTimeNs));
    const double latencyMs =
        operations > 0 ? static_cast<double>(serviceTimeNs) / static_cast<double>(operations) / kNanosecondsPerMillisecond
                       : 0;
    // The sample's constructor holds every rate at 0 or more.
    return LiveDriveIOSample(
        host::Uuid::random(), timestamp,
        static_cast<double>(increase(previous.sessionBytesRead, current.sessionBytesRead)) / kBytesPerMB / dt,
        static_cast<double>(increase(previous.sessionBytesWritten, current.sessionBytesWritten)) / kBytesPerMB / dt,
        static_cast<double>(readOps) / dt, static_cast<double>(writeOps) / dt,
        increase(previous.totalErrors(), current.totalErrors()),
        increase(previous.totalRetries(), current.totalRetries()), latencyMs);
}

}  // namespace drevon

#pragma once
// Live I/O rates of one disk: each sample reads the driver's cumulative counters and returns what
// happened since the previous sample of the same disk. The monitor remembers one disk only.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "HostPlatform/Clock.hpp"

namespace drevon {

class LiveDriveTelemetryMonitor {
public:
    // The registry part that holds one whole disk's driver (what a sample needs, and nothing more).
    using DiskRegistrySource = std::function<host::IORegistry(std::string_view bsdName)>;

    // This process's disks, each sample reading the sampled disk's counters only.
    LiveDriveTelemetryMonitor();
    // Elapsed time comes from the clock's monotonic time, time stamps from its wall time. The first form
    // reads every driver of the reader's registry at each sample, the second only the sampled disk's.
    LiveDriveTelemetryMonitor(KernelDriverTelemetryReader reader, host::Clock& clock);
    LiveDriveTelemetryMonitor(DiskRegistrySource registryOf, host::Clock& clock);

    // Forgets the last sample: the next one starts afresh.
    void reset();

    // The rates since the previous sample of this disk; a first sample (also after a change of disk
    // or a reset) has rates 0 and the disk's average read time since it attached. Nothing, and no
    // change to what is remembered, when the disk has no driver counters.
    std::optional<LiveDriveIOSample> sampleDelta(std::string_view bsdName);

    // The rates between two readings over `elapsedSeconds` (at least 0.05 s). A counter that went
    // down (the disk was attached again) counts as no change.
    static LiveDriveIOSample computeDelta(const KernelDriverTelemetry& previous, const KernelDriverTelemetry& current,
                                          double elapsedSeconds);

private:
    struct LastReading {
        std::string bsdName;
        KernelDriverTelemetry stats;
        host::Clock::MonotonicTime time;
    };

    static LiveDriveIOSample deltaAt(const KernelDriverTelemetry& previous, const KernelDriverTelemetry& current,
                                     double elapsedSeconds, std::chrono::system_clock::time_point timestamp);

    std::function<std::map<std::string, KernelDriverTelemetry>(std::string_view bsdName)> readDrivers_;
    host::Clock& clock_;
    std::mutex stateLock_;
    std::optional<LastReading> last_;  // guarded by stateLock_
};

}  // namespace drevon

// The in-process work behind the gated figures, without any I/O: scoring a drive from its
// S.M.A.R.T. readings, encoding the JSON bundle `drevon status --json` prints, scanning kernel log
// text, the double-read check's per-chunk digest and a surface scan's bookkeeping.
//
// Inputs come from the simulated Mac mini of the test fixtures (its failing hard disk) and the
// drive samples of the model tests.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrevonCore/Engine/KernelDriverTelemetryReader.hpp"
#include "DrevonCore/Engine/NativeATASmartReader.hpp"
#include "DrevonCore/Engine/SmartDiagnosticsEngine.hpp"
#include "DrevonCore/Engine/SurfaceScanTally.hpp"
#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCoreTests/Samples/DriveReportSamples.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Smart/SmartRecording.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kMachine =
    std::filesystem::path(DREVON_FIXTURES_DIR) / "machines" / "mac-mini-usb-ssd-failing-hdd";

// Throws on a missing file instead of returning empty text, so a benchmark cannot end up timing
// the parsing of nothing. Nothing in these benchmarks catches it.
std::string fileText(const std::filesystem::path& path) {
    auto text = host::readFileIfExists(path);
    if (!text) throw std::runtime_error("no file " + path.string());
    return *text;
}

// Returns a copy of the page, so the caller's bytes do not depend on the recording, and throws
// when the entry holds none.
Bytes recordedPage(const host::PropDictionary& recording, const std::string& key) {
    const auto* bytes = recording.at(key).data();
    if (bytes == nullptr) throw std::runtime_error("the recorded " + key + " page holds no bytes");
    return *bytes;
}

// The identity that goes with the disk1 recordings, shared by both ATA scorings and the JSON
// bundle. Fields not set here keep their defaults.
ferrow::PhysicalDiskInfo failingHardDisk() {
    ferrow::PhysicalDiskInfo disk;
    disk.id = "disk1";
    disk.mediaName = "APPLE HDD HTS541010A9E662";
    disk.deviceModel = "APPLE HDD HTS541010A9E662";
    disk.sizeBytes = 1'000'204'886'016;
    disk.isInternal = true;
    disk.busProtocol = ferrow::DiskBusProtocol::sata;
    return disk;
}

// Reading the file and copying it into bytes happen before the loop, where Google Benchmark's
// timer is not yet running, so only parsing and scoring are measured.
void smartctlJsonScoring(benchmark::State& state) {
    const auto text = fileText(kMachine / "smartctl" / "disk1.json");
    const Bytes document(text.begin(), text.end());
    const auto disk = failingHardDisk();
    for (auto _ : state) {
        auto report = drevon::SmartDiagnosticsEngine::parseSmartctlJSON(document, disk, {});
        // Makes the compiler treat the report as used; otherwise it could drop work whose result
        // nobody reads. The report is also destroyed inside the loop, so freeing it is part of the
        // time.
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(smartctlJsonScoring);

// Scores the same disk as smartctlJsonScoring, but from its binary data and threshold pages, so
// the two figures set the two input formats side by side.
void nativeAtaPageScoring(benchmark::State& state) {
    const auto recording = host::readSmartRecording(kMachine, "disk1", "ata");
    if (!recording) throw std::runtime_error("no ATA recording of disk1");
    const auto data = recordedPage(*recording, "data");
    const auto thresholds = recordedPage(*recording, "thresholds");
    const auto disk = failingHardDisk();
    for (auto _ : state) {
        auto report = drevon::NativeATASmartReader::parseATASmartBinary(data, thresholds, false, disk, {});
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(nativeAtaPageScoring);

// The telemetry is already a filled structure, so this times the evaluation alone, with no
// decoding of a page or document before it.
void nvmeHealthScoring(benchmark::State& state) {
    const auto telemetry = samples::nvmeTelemetry();
    const auto disk = samples::internalDisk();
    for (auto _ : state) {
        auto report = drevon::SmartDiagnosticsEngine::evaluateNVMeReport(disk, telemetry, "Verified", true, {});
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(nvmeHealthScoring);

// The bundle of a machine of `range(0)` drives, half NVMe and half failing hard disks.
void statusJsonBundle(benchmark::State& state) {
    // Each kind of report is scored once, outside the timing, so the loop measures only the
    // encoding.
    const auto text = fileText(kMachine / "smartctl" / "disk1.json");
    const auto hardDisk = *drevon::SmartDiagnosticsEngine::parseSmartctlJSON(Bytes(text.begin(), text.end()),
                                                                             failingHardDisk(), {});
    const auto ssd = drevon::SmartDiagnosticsEngine::evaluateNVMeReport(samples::internalDisk(),
                                                                        samples::nvmeTelemetry(), "Verified", true, {});
    std::vector<drevon::DriveDiagnosticReport> reports;
    // Even places get the SSD and odd ones the hard disk: with 8 drives, 0, 2, 4 and 6 against 1,
    // 3, 5 and 7. An odd count would hold one SSD more.
    for (std::int64_t i = 0; i < state.range(0); ++i) reports.push_back(i % 2 == 0 ? ssd : hardDisk);
    for (auto _ : state) {
        auto bundle = drevon::DiskHealthReportBuilder::buildJSONData(reports, {}, {}, {});
        benchmark::DoNotOptimize(bundle);
    }
}
BENCHMARK(statusJsonBundle)->Arg(8);

// The recorded log of the failing disk repeated to `range(0)` lines.
void kernelLogScan(benchmark::State& state) {
    const auto recorded = fileText(kMachine / "log" / "show.txt");
    // The header runs up to and including the line break before the first later line that starts
    // with 2. Without such a line, find gives npos, adding 1 wraps to 0, the header is empty and
    // the whole text counts as events.
    const auto header = recorded.substr(0, recorded.find("\n2") + 1);
    const auto events = recorded.substr(header.size());
    std::string log = header;
    std::int64_t lines = 0;
    while (lines < state.range(0)) {
        // Only whole copies are added, so the count can pass the target: with 300 events in the
        // recording, 10,000 lines take 34 copies and give 10,200. The header stays at the top once
        // and is not counted.
        log += events;
        lines += static_cast<std::int64_t>(std::count(events.begin(), events.end(), '\n'));
    }
    for (auto _ : state) {
        auto found = drevon::KernelDriverTelemetryReader::parseKernelLogOutput(log, 500);
        benchmark::DoNotOptimize(found);
    }
    // Counts the length of the built log, so the reported bytes per second hold whatever the
    // number of copies.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}
BENCHMARK(kernelLogScan)->Arg(10'000);

// One chunk of the double-read check: the SHA-256 of 256 KiB.
void consistencyChunkDigest(benchmark::State& state) {
    // The content stays the same in every round, which is fine here: the work of SHA-256 depends
    // on the length of its input, not on its values.
    Bytes chunk(256 * 1024, 0x5A);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(chunk.data(), chunk.size(), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(chunk.size()));
}
BENCHMARK(consistencyChunkDigest);

// A surface scan's bookkeeping for a grid of `range(0)` cells (a grid holds 16 to 512): every cell
// recorded, then the summary filled as a progress report does.
void surfaceScanTally(benchmark::State& state) {
    const auto cells = static_cast<std::size_t>(state.range(0));
    // The samples are made ahead of the timing, so the loop pays for recording them and not for
    // building them.
    std::vector<drevon::SurfaceBlockSample> samples;
    for (std::size_t i = 0; i < cells; ++i) {
        // Spreads latencies from 2.0 to 26.0 ms in quarter steps, the same in every run. 97 is
        // prime and does not divide 7919, so 97 cells in a row take each value once: cell 0 gets
        // 2.0 ms, cell 1 has remainder 62 and gets 17.5 ms.
        const double latency = 2.0 + static_cast<double>((i * 7919) % 97) / 4.0;
        // Cells lie end to end, 4 MiB each, and the throughput follows from the latency: 2.0 ms
        // gives 2000. The tier comes from the index instead: cells 0, 97 and 194 of 256 are very
        // slow, and 6 of 512.
        samples.push_back({.index = static_cast<std::int64_t>(i),
                           .byteOffset = i * 4 * 1024 * 1024,
                           .byteLength = 4 * 1024 * 1024,
                           .latencyMs = latency,
                           .throughputMBps = 4.0 / (latency / 1000.0),
                           .tier = i % 97 == 0 ? drevon::SurfaceLatencyTier::verySlow : drevon::SurfaceLatencyTier::excellent,
                           .errnoCode = std::nullopt,
                           .filePath = std::nullopt,
                           .readRange = std::nullopt,
                           .unreadableRanges = std::nullopt,
                           .problemRange = std::nullopt});
    }
    for (auto _ : state) {
        // A new tally for each round keeps the cells of earlier rounds from piling up; its
        // construction is therefore timed as well.
        drevon::SurfaceScanTally tally(cells);
        for (std::size_t i = 0; i < cells; ++i) tally.record(samples[i], i, 4 * 1024 * 1024);
        drevon::SurfaceScanSummary summary;
        tally.fill(summary);
        benchmark::DoNotOptimize(summary);
    }
    // Counting cells as items gives a rate per cell, so the 256 and 512 grids can be compared
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(surfaceScanTally)->Arg(256)->Arg(512);

}  // namespace

// The BENCHMARK lines register their functions during static initialisation, so the list is
// complete when this main runs.
BENCHMARK_MAIN();

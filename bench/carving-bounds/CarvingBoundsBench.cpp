// The carver on media crafted to make its work or memory grow faster than their size, beside a
// medium of zeros of the same size:
//
//   png-every-16KiB, mkv-every-16KiB   64 MiB with a PNG (or Matroska) header every 16 KiB, each
//                                      file's chunk (or CRC-guarded cluster) running to the end
//                                      under a wrong CRC
//   tiff-one-offset-table              a TIFF of 64 directories that all point their sub-image tag
//                                      at one table of 2^20 directory offsets
//   tiff-one-strip-table               the same with one table of 2^20 strips
//   jp2-open-tile-part                 a JPEG 2000 file whose one tile-part states no length, then
//                                      64 MiB without an end-of-codestream marker
//
// Each benchmark times the whole sweep of its medium and reports, as counters, the bytes the
// resolution of every header in it read (`walked`, and `walked_per_byte` of the medium) and the
// process's peak resident memory during the sweep (`peak_MiB`, reset before each). The media are
// written to the folder given by CARVING_BOUNDS_DIR (default: the current folder).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "PelorinCore/Engine/CarvedCandidateResolution.hpp"
#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCore/Models/RescueFileCategory.hpp"
#include "PelorinCoreTests/Support/CraftedCarvingMedia.hpp"

namespace {

using carving::Bytes;
constexpr std::size_t MiB = 1024 * 1024;
constexpr std::size_t spacing = 16 * 1024;

struct Medium {
    std::string name;
    std::string id;  // the catalogue row of its headers
    std::function<Bytes()> make;
    std::size_t headerSpacing;  // 0: one header, at the start
};

// The signature and file type boxes, a codestream box running to the end of the file, and in it a
// start of codestream and one tile-part that states no length, whose data never end.
Bytes jp2WithOpenTilePart(std::size_t size) {
    Bytes bytes{0, 0, 0, 12,  'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A, 0, 0, 0, 20, 'f', 't', 'y', 'p',
                'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', 'c',
                0xFF, 0x4F, 0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 0, 0, 1};
    bytes.resize(size, 0x11);
    return bytes;
}

const std::vector<Medium>& media() {
    static const std::vector<Medium> all{
        {"zeros", "", [] { return Bytes(64 * MiB, 0); }, 0},
        {"png-every-16KiB", "png", [] { return carving::pngsWithFailingChunks(64 * MiB, spacing); }, spacing},
        {"mkv-every-16KiB", "mkv", [] { return carving::matroskasWithFailingClusters(64 * MiB, spacing); }, spacing},
        {"tiff-one-offset-table", "tiff_le", [] { return carving::tiffSharingOneTable(64, 1 << 20, false); }, 0},
        {"tiff-one-strip-table", "tiff_le", [] { return carving::tiffSharingOneTable(64, 1 << 20, true); }, 0},
        {"jp2-open-tile-part", "jp2", [] { return jp2WithOpenTilePart(64 * MiB); }, 0},
    };
    return all;
}

std::filesystem::path written(const Medium& medium) {
    const char* folder = std::getenv("CARVING_BOUNDS_DIR");
    const auto path = std::filesystem::path(folder != nullptr ? folder : ".") / (medium.name + ".img");
    const Bytes bytes = medium.make();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

// The peak resident memory of this process since the last reset, in MiB.
double peakMiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const std::set<pelorin::RescueFileCategory>& everyCategory() {
    static const auto& all = allCases(host::Tag<pelorin::RescueFileCategory>{});
    static const std::set<pelorin::RescueFileCategory> every(all.begin(), all.end());
    return every;
}

const pelorin::FileSignatureSpec& spec(const std::string& id) {
    for (const auto& row : pelorin::FileSignatureCatalog::allSignatures()) {
        if (row.id == id) return row;
    }
    throw std::invalid_argument(id);
}

// The bytes read by resolving every header of the medium, each as the sweep resolves it.
std::int64_t bytesWalked(const Medium& medium, const std::filesystem::path& path, std::uint64_t size) {
    if (medium.id.empty()) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    const pelorin::CarveSourceReads reads(fd, 0);
    pelorin::CarvedFooterSearch footers(reads);
    const auto& row = spec(medium.id);
    const std::uint64_t step = medium.headerSpacing == 0 ? size : medium.headerSpacing;
    for (std::uint64_t at = 0; at < size; at += step) {
        benchmark::DoNotOptimize(pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
            reads, footers, {row, at, size, path.string(), 1, everyCategory()}));
    }
    ::close(fd);
    return reads.bytesRead();
}

void sweep(benchmark::State& state, const Medium& medium) {
    const auto path = written(medium);
    const auto size = std::filesystem::file_size(path);
    const pelorin::FileCarvingEngine engine;
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        auto items = engine.scan(path.string(), std::nullopt, 0, std::nullopt, everyCategory(), false, 16, false, {}, {}, {});
        benchmark::DoNotOptimize(items);
        peak = std::max(peak, peakMiB());
    }
    const auto walked = static_cast<double>(bytesWalked(medium, path, size));
    state.counters["medium_MiB"] = static_cast<double>(size) / MiB;
    state.counters["walked"] = walked;
    state.counters["walked_per_byte"] = walked / static_cast<double>(size);
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& medium : media()) {
        benchmark::RegisterBenchmark(("sweep/" + medium.name).c_str(), sweep, medium)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

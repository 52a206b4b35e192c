// The carver on media crafted to make its work or memory grow faster than their size, beside a
// medium of zeros of the same size, each at 16 and 64 MiB:
//
//   png-every-16KiB, mkv-every-16KiB   a PNG (or Matroska) header every 16 KiB, each file's chunk
//                                      (or CRC-guarded cluster) running to the end under a wrong CRC
//   rar4-chain, rar5-chain             a RAR archive every 16 KiB in the first half, each leading
//                                      into one chain of small blocks filling the second half
//   mkv-void-chain, mkv-cluster-chain  the same with Matroska segments and void elements, in the
//                                      segment or in one cluster
//   mp4-picture-chain                  the same with MP4 recordings whose media data are one chain
//                                      of pictures
//   tiff-jpeg-strip                    a TIFF every 16 KiB in the first half, each naming one JPEG
//                                      strip filling the second half
//   zstd-, gzip-, xz-, 7z-, jp2-,      a file every 16 KiB whose chain runs to the end: raw
//   gif89a-chain                       Zstandard blocks, stored deflate blocks, LZMA2 chunks, a 7z
//                                      header under a wrong CRC, a JPEG 2000 tile-part without an
//                                      end marker, GIF sub-blocks without a terminator
//   tiff-one-offset-table              (4 MiB) a TIFF of 64 directories that all point their
//                                      sub-image tag at one table of 2^20 directory offsets
//   tiff-one-strip-table               (4 MiB) the same with one table of 2^20 strips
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
    std::function<Bytes(std::size_t)> make;
    std::size_t headerSpacing;  // 0: one header, at the start
    std::vector<std::size_t> sizes{16 * MiB, 64 * MiB};
};

Medium chained(carving::ChainedStream kind) {
    const std::string id = carving::chainedStreamID(kind);
    return {id + "-chain", id,
            [kind](std::size_t size) { return carving::streamsJoiningOneChain(kind, size, spacing); }, spacing};
}

const std::vector<Medium>& media() {
    using carving::ChainedStream;
    const std::vector<std::size_t> fixed{0};
    static const std::vector<Medium> all{
        {"zeros", "", [](std::size_t size) { return Bytes(size, 0); }, 0},
        {"png-every-16KiB", "png", [](std::size_t size) { return carving::pngsWithFailingChunks(size, spacing); },
         spacing},
        {"mkv-every-16KiB", "mkv",
         [](std::size_t size) { return carving::matroskasWithFailingClusters(size, spacing); }, spacing},
        {"rar4-chain", "rar5", [](std::size_t size) { return carving::rarsJoiningOneChain(size, spacing, true); },
         spacing},
        {"rar5-chain", "rar5", [](std::size_t size) { return carving::rarsJoiningOneChain(size, spacing, false); },
         spacing},
        {"mkv-void-chain", "mkv",
         [](std::size_t size) { return carving::matroskasJoiningOneChain(size, spacing, carving::MatroskaChainParent::segment); }, spacing},
        {"mkv-cluster-chain", "mkv",
         [](std::size_t size) { return carving::matroskasJoiningOneChain(size, spacing, carving::MatroskaChainParent::cluster); }, spacing},
        {"mp4-picture-chain", "mp4_isom",
         [](std::size_t size) { return carving::recordingsSharingOneChainOfPictures(size, spacing, 8192, 8192); },
         spacing},
        {"tiff-jpeg-strip", "tiff_le",
         [](std::size_t size) { return carving::tiffsSharingOneJPEGStrip(size, spacing); }, spacing},
        chained(ChainedStream::zstandard),
        chained(ChainedStream::gzip),
        chained(ChainedStream::xz),
        chained(ChainedStream::sevenZip),
        chained(ChainedStream::jpeg2000),
        chained(ChainedStream::gif),
        {"tiff-one-offset-table", "tiff_le",
         [](std::size_t) { return carving::tiffSharingOneTable(64, 1 << 20, false); }, 0, fixed},
        {"tiff-one-strip-table", "tiff_le",
         [](std::size_t) { return carving::tiffSharingOneTable(64, 1 << 20, true); }, 0, fixed},
    };
    return all;
}

std::filesystem::path written(const Medium& medium, std::size_t size) {
    const char* folder = std::getenv("CARVING_BOUNDS_DIR");
    const auto path = std::filesystem::path(folder != nullptr ? folder : ".") / (medium.name + ".img");
    const Bytes bytes = medium.make(size);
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

// The bytes read by resolving every header of the medium, each as the sweep resolves it, its digest
// left out as the sweep leaves it to its workers (a header whose file runs to the medium's end
// would hash 4 MiB each, which the sweep, having taken the first, never asks).
std::int64_t bytesWalked(const Medium& medium, const std::filesystem::path& path, std::uint64_t size) {
    if (medium.id.empty()) return 0;
    const int fd = ::open(path.c_str(), O_RDONLY);
    const pelorin::CarveSourceReads reads(fd, 0);
    pelorin::CarvedFooterSearch footers(reads);
    const auto& row = spec(medium.id);
    const std::uint64_t step = medium.headerSpacing == 0 ? size : medium.headerSpacing;
    for (std::uint64_t at = 0; at < size; at += step) {
        benchmark::DoNotOptimize(pelorin::CarvedCandidateResolution::resolveCarvedCandidate(
            reads, footers,
            {row, at, size, path.string(), 1, everyCategory(), pelorin::CarvedCandidateResolution::PictureCheck::byCaller}));
    }
    ::close(fd);
    return reads.bytesRead();
}

void sweep(benchmark::State& state, const Medium& medium, std::size_t size) {
    const auto path = written(medium, size);
    const auto bytes = std::filesystem::file_size(path);
    const pelorin::FileCarvingEngine engine;
    double peak = 0;
    for (auto _ : state) {
        resetPeak();
        auto items = engine.scan(path.string(), std::nullopt, 0, std::nullopt, everyCategory(), false, 16, false, {}, {}, {});
        benchmark::DoNotOptimize(items);
        peak = std::max(peak, peakMiB());
    }
    const auto walked = static_cast<double>(bytesWalked(medium, path, bytes));
    state.counters["medium_MiB"] = static_cast<double>(bytes) / MiB;
    state.counters["walked"] = walked;
    state.counters["walked_per_byte"] = walked / static_cast<double>(bytes);
    state.counters["peak_MiB"] = peak;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
    for (const auto& medium : media()) {
        for (const std::size_t size : medium.sizes) {
            const std::string name = size == 0 ? medium.name : medium.name + "@" + std::to_string(size / MiB) + "MiB";
            benchmark::RegisterBenchmark(("sweep/" + name).c_str(), sweep, medium, size)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

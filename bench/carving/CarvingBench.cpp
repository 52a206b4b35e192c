// Measures the carving sweep against the disk it reads from.
//
//   carving-bench make-image PATH MIB   writes a raw image of random bytes with JPEG, PNG, PDF and
//                                       ZIP files embedded in it, and flushes it to the disk
//   carving-bench sweep PATH            runs the carving scan over the whole image
//   carving-bench direct-read PATH      reads the image front to back in uncached 4 MiB reads
//
// Both measurements print one line "result <name> <bytes> <seconds>" followed by a readable summary.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/LargePageBuffer.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;
constexpr std::size_t MiB = 1024 * 1024;

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::size_t between(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(engine_);
    }
    void fill(std::uint8_t* bytes, std::size_t count) {
        std::size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            const std::uint64_t word = engine_();
            std::memcpy(bytes + i, &word, 8);
        }
        for (; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(engine_());
    }
    Bytes bytes(std::size_t count) {
        Bytes out(count);
        fill(out.data(), count);
        return out;
    }

private:
    std::mt19937_64 engine_;
};

void put(Bytes& out, std::initializer_list<std::uint8_t> values) { out.insert(out.end(), values); }
void put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void put16be(Bytes& out, std::uint32_t v) { put(out, {std::uint8_t(v >> 8), std::uint8_t(v)}); }
void put32be(Bytes& out, std::uint32_t v) {
    put(out, {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}
void put16le(Bytes& out, std::uint32_t v) { put(out, {std::uint8_t(v), std::uint8_t(v >> 8)}); }
void put32le(Bytes& out, std::uint32_t v) {
    put(out, {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
}

// A baseline JPEG: JFIF and EXIF headers, tables, and entropy-coded data with stuffed zeros and
// restart markers, as a camera writes it.
Bytes jpeg(Random& random, std::size_t size) {
    Bytes out;
    put(out, {0xFF, 0xD8, 0xFF, 0xE0});
    put16be(out, 16);
    put(out, "JFIF");
    put(out, {0, 1, 1, 0, 0, 1, 0, 1, 0, 0});
    put(out, {0xFF, 0xE1});
    put16be(out, 2 + 6 + 4000);
    put(out, std::string_view("Exif\0\0", 6));
    const Bytes exif = random.bytes(4000);
    out.insert(out.end(), exif.begin(), exif.end());
    for (int table = 0; table < 2; ++table) {
        put(out, {0xFF, 0xDB});
        put16be(out, 67);
        out.push_back(static_cast<std::uint8_t>(table));
        for (int i = 0; i < 64; ++i) out.push_back(static_cast<std::uint8_t>(1 + random.between(0, 60)));
    }
    put(out, {0xFF, 0xC0});
    put16be(out, 17);
    put(out, {8, 0x0B, 0xB8, 0x0F, 0xA0, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    put(out, {0xFF, 0xDA});
    put16be(out, 12);
    put(out, {3, 1, 0, 2, 0x11, 3, 0x11, 0, 0x3F, 0});
    Bytes data = random.bytes(size);
    std::size_t sinceRestart = 0;
    int restart = 0;
    for (const std::uint8_t byte : data) {
        out.push_back(byte);
        if (byte == 0xFF) out.push_back(0x00);
        if (++sinceRestart == 8192) {
            put(out, {0xFF, static_cast<std::uint8_t>(0xD0 + restart++ % 8)});
            sinceRestart = 0;
        }
    }
    put(out, {0xFF, 0xD9});
    return out;
}

void pngChunk(Bytes& out, std::string_view type, const Bytes& data) {
    put32be(out, static_cast<std::uint32_t>(data.size()));
    put(out, type);
    out.insert(out.end(), data.begin(), data.end());
    put(out, {0x12, 0x34, 0x56, 0x78});  // the carver does not check CRCs
}

Bytes png(Random& random, std::size_t size) {
    Bytes out;
    put(out, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    pngChunk(out, "IHDR", {0, 0, 4, 0, 0, 0, 3, 0, 8, 6, 0, 0, 0});
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min<std::size_t>(65'536, size - done);
        pngChunk(out, "IDAT", random.bytes(piece));
        done += piece;
    }
    put32be(out, 0);
    put(out, "IEND");
    put(out, {0xAE, 0x42, 0x60, 0x82});
    return out;
}

Bytes pdf(Random& random, std::size_t size) {
    Bytes out;
    put(out, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n");
    put(out, fmt::format("4 0 obj << /Length {} /Filter /FlateDecode >>\nstream\n", size));
    const Bytes stream = random.bytes(size);
    out.insert(out.end(), stream.begin(), stream.end());
    put(out, "\nendstream\nendobj\nxref\n0 5\ntrailer << /Size 5 /Root 1 0 R >>\nstartxref\n116\n%%EOF\n");
    return out;
}

Bytes zip(Random& random, std::size_t size) {
    Bytes out;
    Bytes directory;
    std::uint32_t members = 0;
    for (std::size_t done = 0; done < size; ++members) {
        const std::size_t piece = std::min<std::size_t>(random.between(16'384, 524'288), size - done);
        const std::string name = fmt::format("assets/part-{:04d}.bin", members);
        const auto offset = static_cast<std::uint32_t>(out.size());
        put(out, {'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0});
        put32le(out, static_cast<std::uint32_t>(random.between(0, 0xFFFFFFFF)));
        put32le(out, static_cast<std::uint32_t>(piece));
        put32le(out, static_cast<std::uint32_t>(piece * 2));
        put16le(out, static_cast<std::uint32_t>(name.size()));
        put16le(out, 0);
        put(out, name);
        const Bytes data = random.bytes(piece);
        out.insert(out.end(), data.begin(), data.end());
        put(directory, {'P', 'K', 1, 2, 20, 0, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        put32le(directory, static_cast<std::uint32_t>(piece));
        put32le(directory, static_cast<std::uint32_t>(piece * 2));
        put16le(directory, static_cast<std::uint32_t>(name.size()));
        put(directory, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        put32le(directory, offset);
        put(directory, name);
        done += piece;
    }
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    put(out, {'P', 'K', 5, 6, 0, 0, 0, 0});
    put16le(out, members);
    put16le(out, members);
    put32le(out, static_cast<std::uint32_t>(directory.size()));
    put32le(out, directoryOffset);
    put16le(out, 0);
    return out;
}

int makeImage(const std::string& path, std::size_t mebibytes) {
    const std::size_t total = mebibytes * MiB;
    Random random(20261214);
    Bytes image(total);
    random.fill(image.data(), total);
    std::map<std::string, int> placed;
    std::size_t embedded = 0;
    for (std::size_t at = random.between(0, 2 * MiB); at < total;) {
        Bytes file;
        std::string kind;
        switch (random.between(0, 3)) {
            case 0: kind = "jpg", file = jpeg(random, random.between(200'000, 4 * MiB)); break;
            case 1: kind = "png", file = png(random, random.between(50'000, MiB)); break;
            case 2: kind = "pdf", file = pdf(random, random.between(100'000, 2 * MiB)); break;
            default: kind = "zip", file = zip(random, random.between(200'000, 5 * MiB)); break;
        }
        if (at + file.size() > total) break;
        std::memcpy(image.data() + at, file.data(), file.size());
        ++placed[kind];
        embedded += file.size();
        at += file.size() + random.between(64 * 1024, 3 * MiB);
    }

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fmt::print(stderr, "cannot create {}: {}\n", path, std::strerror(errno));
        return 1;
    }
    for (std::size_t done = 0; done < total;) {
        const ssize_t n = ::write(fd, image.data() + done, std::min<std::size_t>(total - done, 64 * MiB));
        if (n <= 0) {
            fmt::print(stderr, "cannot write {}: {}\n", path, std::strerror(errno));
            return 1;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    fmt::print("image {}: {} MiB, {:.0f}% in files (jpg {}, png {}, pdf {}, zip {})\n", path, mebibytes,
               100.0 * static_cast<double>(embedded) / static_cast<double>(total), placed["jpg"], placed["png"],
               placed["pdf"], placed["zip"]);
    return 0;
}

void printRate(std::string_view name, std::uint64_t bytes, double seconds, std::string_view detail) {
    fmt::print("result {} {} {:.6f}\n", name, bytes, seconds);
    fmt::print("  {:<12} {:8.1f} MB/s  ({:.2f} s{})\n", name, static_cast<double>(bytes) / seconds / 1e6, seconds,
               detail);
}

int sweep(const std::string& path) {
    const std::set<pelorin::RescueFileCategory> all{
        pelorin::RescueFileCategory::photo,    pelorin::RescueFileCategory::rawPhoto,
        pelorin::RescueFileCategory::video,    pelorin::RescueFileCategory::audio,
        pelorin::RescueFileCategory::document, pelorin::RescueFileCategory::archive,
        pelorin::RescueFileCategory::database, pelorin::RescueFileCategory::other};
    std::uint64_t scanned = 0;
    const auto started = Clock::now();
    const auto items = pelorin::FileCarvingEngine().scan(
        path, std::nullopt, 0, std::nullopt, all, false, 256, false, {}, {},
        [&](const pelorin::CarveScanProgress& progress) { scanned = progress.bytesScanned; });
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    std::map<std::string, int> found;
    for (const auto& item : items) ++found[item.fileExtension];
    std::string detail;
    for (const auto& [extension, count] : found) detail += fmt::format(", {} {}", extension, count);
    printRate("sweep", scanned, seconds, detail);
    return 0;
}

int directRead(const std::string& path) {
    constexpr std::size_t piece = 4 * MiB;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd < 0) {
        fmt::print(stderr, "cannot open {} for direct reads: {}\n", path, std::strerror(errno));
        return 1;
    }
    // The same kind of buffer the sweep reads into, so both measure the disk rather than the
    // cost of pinning small pages for each uncached read.
    pelorin::LargePageBuffer buffer(piece);
    std::uint64_t total = 0;
    const auto started = Clock::now();
    for (;;) {
        const ssize_t n = ::pread(fd, buffer.data(), piece, static_cast<off_t>(total));
        if (n <= 0) break;
        total += static_cast<std::uint64_t>(n);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ::close(fd);
    printRate("direct-read", total, seconds, "");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "make-image") return makeImage(args[1], std::stoul(args[2]));
    if (args.size() == 2 && args[0] == "sweep") return sweep(args[1]);
    if (args.size() == 2 && args[0] == "direct-read") return directRead(args[1]);
    fmt::print(stderr, "usage: carving-bench make-image PATH MIB | sweep PATH | direct-read PATH\n");
    return 2;
}

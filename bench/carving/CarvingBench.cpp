// Measures the carving sweep against the disk it reads from, and what it finds among real files.
//
//   carving-bench make-image PATH MIB   writes a raw image of random bytes with JPEG, PNG, PDF and
//                                       ZIP files embedded in it, and flushes it to the disk
//   carving-bench sweep PATH            runs the carving scan over the whole image
//   carving-bench direct-read PATH      reads the image front to back in uncached 4 MiB reads
//   carving-bench plant FOLDER PATH MIB writes a raw image of random bytes with every file of
//                                       FOLDER in it at a sector boundary, and beside it
//                                       PATH.planted, one line "offset length name" per file
//   carving-bench recall PATH           carves the planted image and prints, per kind of file, how
//                                       many planted files were found (at their offset, and with
//                                       their exact length) and how many items were not planted
//   carving-bench list PATH             carves the image and prints every item, one line each
//                                       (offset, length, grade, name, category, digest, notes),
//                                       so that two builds' results can be compared byte for byte
//   carving-bench raw-card PATH MIB     writes a camera's card of raw photos in the layout of
//                                       one maker (big-endian TIFF, preview before the sensor
//                                       data), each of 20 to 28 MiB, back to back at 32 KiB
//                                       cluster boundaries; the free space at its end is zeros
//   carving-bench check ROUNDS FILE...  times the JPEG scan check alone, on one core, over the
//                                       files read into memory
//   carving-bench damaged COPIES FILE... prints the check's verdict on COPIES damaged copies of
//                                       each photo (a bit or a byte changed, a run zeroed, a
//                                       cluster of another photo or of random bytes written in),
//                                       the same copies in every build, so that two builds'
//                                       verdicts can be compared line by line
//
// Both measurements print one line "result <name> <bytes> <seconds>" followed by a readable summary.

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/FileCarvingEngine.hpp"
#include "PelorinCore/Engine/JPEGScanCheck.hpp"
#include "PelorinCore/Engine/LargePageBuffer.hpp"
#include "PelorinCoreTests/Support/CameraRawFiles.hpp"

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

bool writeImage(const std::string& path, const Bytes& image) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        fmt::print(stderr, "cannot create {}: {}\n", path, std::strerror(errno));
        return false;
    }
    for (std::size_t done = 0; done < image.size();) {
        const ssize_t n = ::write(fd, image.data() + done, std::min<std::size_t>(image.size() - done, 64 * MiB));
        if (n <= 0) {
            fmt::print(stderr, "cannot write {}: {}\n", path, std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    return true;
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

    if (!writeImage(path, image)) return 1;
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

struct Carved {
    std::vector<pelorin::RecoverableFileItem> items;
    std::uint64_t scanned = 0;
    double seconds = 0;
};

Carved carveEverything(const std::string& path) {
    const std::set<pelorin::RescueFileCategory> all{
        pelorin::RescueFileCategory::photo,    pelorin::RescueFileCategory::rawPhoto,
        pelorin::RescueFileCategory::video,    pelorin::RescueFileCategory::audio,
        pelorin::RescueFileCategory::document, pelorin::RescueFileCategory::archive,
        pelorin::RescueFileCategory::database, pelorin::RescueFileCategory::other};
    Carved carved;
    const auto started = Clock::now();
    carved.items = pelorin::FileCarvingEngine().scan(
        path, std::nullopt, 0, std::nullopt, all, false, 256, false, {}, {},
        [&](const pelorin::CarveScanProgress& progress) { carved.scanned = progress.bytesScanned; });
    carved.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return carved;
}

int sweep(const std::string& path) {
    const Carved carved = carveEverything(path);
    std::map<std::string, int> found;
    std::map<std::string_view, int> grades;
    for (const auto& item : carved.items) {
        ++found[item.fileExtension];
        ++grades[pelorin::rawValue(item.integrity)];
    }
    std::string detail;
    for (const auto& [extension, count] : found) detail += fmt::format(", {} {}", extension, count);
    for (const auto& [grade, count] : grades) detail += fmt::format(", {} {}", grade, count);
    printRate("sweep", carved.scanned, carved.seconds, detail);
    return 0;
}

std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot + 1);
}

// Every file of the folder, in name order, each at a sector boundary after a gap of random bytes.
int plant(const std::string& folder, const std::string& path, std::size_t mebibytes) {
    constexpr std::size_t sector = 512;
    const std::size_t total = mebibytes * MiB;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::ranges::sort(files);
    Random random(20261215);
    Bytes image(total);
    random.fill(image.data(), total);
    std::ofstream planted(path + ".planted");
    std::size_t at = 0;
    std::size_t embedded = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        at = (at + random.between(64 * 1024, 4 * MiB)) / sector * sector;
        if (at + bytes.size() > total) {
            fmt::print(stderr, "{} MiB hold only the files before {}\n", mebibytes, file.filename().string());
            return 1;
        }
        std::ranges::copy(bytes, image.begin() + static_cast<std::ptrdiff_t>(at));
        planted << at << ' ' << bytes.size() << ' ' << file.filename().string() << '\n';
        at += bytes.size();
        embedded += bytes.size();
    }
    planted.close();
    if (!planted || !writeImage(path, image)) return 1;
    fmt::print("image {}: {} MiB, {} files, {:.0f}% in files\n", path, mebibytes, files.size(),
               100.0 * static_cast<double>(embedded) / static_cast<double>(total));
    return 0;
}

// A camera's card: the photos of the folder one after another, each at a 32 KiB cluster boundary,
// over and over until the image is full; the free space at its end is zeros.
int photoCard(const std::string& folder, const std::string& path, std::size_t mebibytes) {
    constexpr std::size_t cluster = 32 * 1024;
    const std::size_t total = mebibytes * MiB;
    std::vector<Bytes> photos;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && extensionOf(entry.path().string()) == "jpg") files.push_back(entry.path());
    }
    std::ranges::sort(files);
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        photos.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (photos.empty()) {
        fmt::print(stderr, "no photos in {}\n", folder);
        return 1;
    }
    Bytes image(total, 0);
    std::size_t at = 0;
    std::size_t count = 0;
    for (std::size_t next = 0;; ++next) {
        const Bytes& photo = photos[next % photos.size()];
        if (at + photo.size() > total) break;
        std::ranges::copy(photo, image.begin() + static_cast<std::ptrdiff_t>(at));
        at = (at + photo.size() + cluster - 1) / cluster * cluster;
        ++count;
    }
    if (!writeImage(path, image)) return 1;
    fmt::print("image {}: {} MiB, {} photos ({} different)\n", path, mebibytes, count, photos.size());
    return 0;
}

// A card of raw photos back to back, each at a 32 KiB cluster boundary, four different ones over
// and over until the image is full.
int rawCard(const std::string& path, std::size_t mebibytes) {
    constexpr std::size_t cluster = 32 * 1024;
    const std::size_t total = mebibytes * MiB;
    std::vector<Bytes> raws;
    for (std::size_t sensor : {20 * MiB, 22 * MiB, 25 * MiB, 28 * MiB}) {
        raws.push_back(carving::cameraRaw(carving::RawStyle::nef, sensor).bytes);
    }
    Bytes image(total, 0);
    std::size_t at = 0;
    std::size_t count = 0;
    for (std::size_t next = 0;; ++next) {
        const Bytes& raw = raws[next % raws.size()];
        if (at + raw.size() > total) break;
        std::ranges::copy(raw, image.begin() + static_cast<std::ptrdiff_t>(at));
        at = (at + raw.size() + cluster - 1) / cluster * cluster;
        ++count;
    }
    if (!writeImage(path, image)) return 1;
    fmt::print("image {}: {} MiB, {} raw photos\n", path, mebibytes, count);
    return 0;
}

// Per kind of planted file: how many lie in the image, how many the carver found where they
// start, how many of those with their exact length. Per kind of item: how many start where no
// file was planted (inside a planted file or in the random bytes between them).
int recall(const std::string& path) {
    struct PlantedFile {
        std::uint64_t length = 0;
        std::string extension;
    };
    std::map<std::uint64_t, PlantedFile> planted;
    std::ifstream list(path + ".planted");
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    for (std::string name; list >> offset >> length >> name;) planted[offset] = {length, extensionOf(name)};

    const Carved carved = carveEverything(path);
    struct Tally {
        int planted = 0;
        int found = 0;
        int exact = 0;
        int insideFiles = 0;
        int inFiller = 0;
    };
    std::map<std::string, Tally> byKind;
    for (const auto& [at, file] : planted) ++byKind[file.extension].planted;
    for (const auto& item : carved.items) {
        const auto hit = planted.find(item.byteOffset);
        if (hit != planted.end() && hit->second.extension == item.fileExtension) {
            ++byKind[item.fileExtension].found;
            if (static_cast<std::uint64_t>(item.byteLength) == hit->second.length) ++byKind[item.fileExtension].exact;
            continue;
        }
        bool inside = false;
        if (const auto after = planted.upper_bound(item.byteOffset); after != planted.begin()) {
            const auto& [start, file] = *std::prev(after);
            inside = item.byteOffset < start + file.length;
        }
        Tally& tally = byKind[item.fileExtension];
        ++(inside ? tally.insideFiles : tally.inFiller);
    }

    const double gibibytes = static_cast<double>(carved.scanned) / (1024.0 * MiB);
    Tally all;
    fmt::print("  {:<6} {:>7} {:>6} {:>8} {:>6} {:>14} {:>10}\n", "kind", "planted", "found", "recall", "exact",
               "extra: inside", "in filler");
    for (const auto& [kind, t] : byKind) {
        fmt::print("  {:<6} {:>7} {:>6} {:>7.1f}% {:>6} {:>14} {:>10}\n", kind, t.planted, t.found,
                   t.planted > 0 ? 100.0 * t.found / t.planted : 100.0, t.exact, t.insideFiles, t.inFiller);
        all = {all.planted + t.planted, all.found + t.found, all.exact + t.exact, all.insideFiles + t.insideFiles,
               all.inFiller + t.inFiller};
    }
    const int falsePositives = all.insideFiles + all.inFiller;
    fmt::print("result recall {} {} {} {:.3f}\n", all.planted, all.found, falsePositives, gibibytes);
    fmt::print("  all    {:>7} {:>6} {:>7.1f}% {:>6} {:>14} {:>10}   ({:.1f} false positives per GiB)\n",
               all.planted, all.found, all.planted > 0 ? 100.0 * all.found / all.planted : 100.0, all.exact,
               all.insideFiles, all.inFiller, falsePositives / gibibytes);
    return 0;
}

int list(const std::string& path) {
    const Carved carved = carveEverything(path);
    for (const auto& item : carved.items) {
        fmt::print("{} {} {} {} {} {} {}\n", item.byteOffset, item.byteLength, pelorin::rawValue(item.integrity),
                   item.displayName, static_cast<int>(item.category), item.sha256.value_or("-"), item.notes);
    }
    return 0;
}

Bytes readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int checkPhotos(int rounds, const std::vector<std::string>& paths) {
    std::vector<Bytes> photos;
    std::uint64_t total = 0;
    for (const auto& path : paths) {
        photos.push_back(readWhole(path));
        total += photos.back().size();
    }
    const auto started = Clock::now();
    int holding = 0;
    for (int round = 0; round < rounds; ++round) {
        for (const Bytes& photo : photos) holding += pelorin::JPEGScanCheck::holdsTogether(photo) ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    printRate("check", total * static_cast<std::uint64_t>(rounds), seconds,
              fmt::format(", {} of {} hold together", holding, photos.size() * static_cast<std::size_t>(rounds)));
    return 0;
}

// A damaged copy of `photo`, the kind of damage chosen by `copy`; `other` is another photo's bytes,
// or empty.
Bytes damagedCopy(const Bytes& photo, const Bytes& other, std::size_t copy, Random& random, std::string& what) {
    constexpr std::size_t cluster = 4096;
    Bytes damaged = photo;
    const std::size_t at = random.between(2, photo.size() - 3);
    const std::size_t room = photo.size() - 2 - at;
    switch (copy % 4) {
        case 0: {
            const std::size_t bit = random.between(0, 7);
            damaged[at] ^= static_cast<std::uint8_t>(1u << bit);
            what = fmt::format("bit {} of byte {}", bit, at);
            break;
        }
        case 1:
            damaged[at] = static_cast<std::uint8_t>(random.between(0, 255));
            what = fmt::format("byte {} set to {}", at, damaged[at]);
            break;
        case 2: {
            const std::size_t count = std::min(room, random.between(1, cluster));
            std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(at), count, 0);
            what = fmt::format("{} bytes zeroed at {}", count, at);
            break;
        }
        default: {
            const std::size_t count = std::min(room, cluster);
            if (other.size() > cluster) {
                const std::size_t from = random.between(0, other.size() - cluster);
                std::copy_n(other.begin() + static_cast<std::ptrdiff_t>(from), count,
                            damaged.begin() + static_cast<std::ptrdiff_t>(at));
                what = fmt::format("{} bytes of another photo at {}", count, at);
            } else {
                random.fill(damaged.data() + at, count);
                what = fmt::format("{} random bytes at {}", count, at);
            }
            break;
        }
    }
    return damaged;
}

int damagedVerdicts(std::size_t copies, const std::vector<std::string>& paths) {
    std::vector<Bytes> photos;
    for (const auto& path : paths) photos.push_back(readWhole(path));
    const Bytes none;
    std::size_t made = 0;
    std::size_t holding = 0;
    for (std::size_t p = 0; p < photos.size(); ++p) {
        if (photos[p].size() < 8) continue;
        const Bytes& other = photos.size() > 1 ? photos[(p + 1) % photos.size()] : none;
        Random random(p + 1);
        for (std::size_t copy = 0; copy < copies; ++copy) {
            std::string what;
            const Bytes damaged = damagedCopy(photos[p], other, copy, random, what);
            const bool holds = pelorin::JPEGScanCheck::holdsTogether(damaged);
            ++made;
            holding += holds ? 1 : 0;
            fmt::print("{} {}: {}: {}\n", paths[p], copy, what, holds ? "holds" : "broken");
        }
    }
    fmt::print("result damaged {} {}\n", made, holding);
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

int run(const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "make-image") return makeImage(args[1], std::stoul(args[2]));
    if (args.size() == 2 && args[0] == "sweep") return sweep(args[1]);
    if (args.size() == 2 && args[0] == "direct-read") return directRead(args[1]);
    if (args.size() == 4 && args[0] == "plant") return plant(args[1], args[2], std::stoul(args[3]));
    if (args.size() == 2 && args[0] == "recall") return recall(args[1]);
    if (args.size() == 2 && args[0] == "list") return list(args[1]);
    if (args.size() >= 3 && args[0] == "check") return checkPhotos(std::stoi(args[1]), {args.begin() + 2, args.end()});
    if (args.size() >= 3 && args[0] == "damaged") {
        return damagedVerdicts(std::stoul(args[1]), {args.begin() + 2, args.end()});
    }
    if (args.size() == 4 && args[0] == "photo-card") return photoCard(args[1], args[2], std::stoul(args[3]));
    if (args.size() == 3 && args[0] == "raw-card") return rawCard(args[1], std::stoul(args[2]));
    fmt::print(stderr,
               "usage: carving-bench make-image PATH MIB | sweep PATH | direct-read PATH | plant FOLDER PATH MIB | "
               "recall PATH | photo-card FOLDER PATH MIB | list PATH | check ROUNDS FILE... | "
               "damaged COPIES FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run({argv + 1, argv + argc});
    } catch (const std::exception& failure) {
        // A source that cannot be read, or a number that is not one.
        fmt::print(stderr, "carving-bench: {}\n", failure.what());
        return 1;
    }
}

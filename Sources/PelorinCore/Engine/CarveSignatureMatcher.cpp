/*
 * Decides whether a signature of an enabled format lies at one byte of a window. match tries the
 * skippable frame first, then switches on the byte's value to reach the few tests that can begin
 * with it. Each test compares bytes through a Probe and then asks ActiveSignatures for the
 * format's row, so a pattern whose format is switched off gives no hit. A Hit pairs that row with
 * a lead, the distance from the file's start to the examined byte: 4 for "ftyp", 0 for the rest.
 * leadingBytes lists the first bytes of the same patterns and has to change together with match.
 */
#include "PelorinCore/Engine/CarveSignatureMatcher.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace pelorin::CarveSignatureMatcher {
namespace {

using Bytes = std::span<const std::uint8_t>;

// An ASCII literal as bytes, without its terminating NUL.
template <std::size_t N>
constexpr std::array<std::uint8_t, N - 1> ascii(const char (&text)[N]) {
    // N counts the terminating NUL, so "BZh" comes in as N = 4 and gives three bytes.
    std::array<std::uint8_t, N - 1> bytes{};
    for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = static_cast<std::uint8_t>(text[i]);
    return bytes;
}

constexpr std::array<std::uint8_t, 12> jp2Start{0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
constexpr std::array<std::uint8_t, 4> matroska{0x1A, 0x45, 0xDF, 0xA3};
constexpr std::array<std::uint8_t, 4> zstandard{0x28, 0xB5, 0x2F, 0xFD};
constexpr std::array<std::uint8_t, 16> asfHeader{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr std::array<std::uint8_t, 6> sevenZip{0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
constexpr std::array<std::uint8_t, 6> photoshop{'8', 'B', 'P', 'S', 0x00, 0x01};
constexpr std::array<std::uint8_t, 6> bzip2BlockMagic{0x31, 0x41, 0x59, 0x26, 0x53, 0x59};
constexpr std::array<std::uint8_t, 10> canonRaw{'I', 'I', '*', 0x00, 0x10, 0x00, 0x00, 0x00, 'C', 'R'};
constexpr std::array<std::uint8_t, 6> olympusRaw{'I', 'I', 'R', 'O', 0x08, 0x00};
constexpr std::array<std::uint8_t, 6> panasonicRaw{'I', 'I', 'U', 0x00, 0x08, 0x00};
constexpr std::array<std::uint8_t, 4> tiffLittle{'I', 'I', '*', 0x00};
constexpr std::array<std::uint8_t, 3> id3Tag{'I', 'D', '3'};
constexpr std::array<std::uint8_t, 8> midiHeader{'M', 'T', 'h', 'd', 0x00, 0x00, 0x00, 0x06};
constexpr std::array<std::uint8_t, 8> cabinet{'M', 'S', 'C', 'F', 0x00, 0x00, 0x00, 0x00};
constexpr std::array<std::uint8_t, 4> tiffBig{'M', 'M', 0x00, '*'};
constexpr std::array<std::uint8_t, 4> zipLocalHeader{'P', 'K', 0x03, 0x04};
constexpr std::array<std::uint8_t, 6> rar5{'R', 'a', 'r', '!', 0x1A, 0x07};
constexpr std::array<std::uint8_t, 16> sqlite{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                              'o', 'r', 'm', 'a', 't', ' ', '3', 0x00};
constexpr std::array<std::uint8_t, 8> pngStart{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<std::uint8_t, 8> compoundFile{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr std::array<std::uint8_t, 6> xzStart{0xFD, '7', 'z', 'X', 'Z', 0x00};

struct Brand {
    std::array<std::uint8_t, 4> brand;
    std::string_view id;
};

// The major brand of an ISO base media file decides its format.
constexpr Brand isoBrands[] = {
    {ascii("isom"), "mp4_isom"},  {ascii("iso2"), "mp4_isom"},  {ascii("avc1"), "mp4_isom"},
    {ascii("M4V "), "mp4_isom"},  {ascii("MSNV"), "mp4_isom"},  {ascii("mp42"), "mp4_mp42"},
    {ascii("mp41"), "mp4_mp42"},  {ascii("qt  "), "mov_qt"},    {ascii("3gp4"), "video_3gp"},
    {ascii("3gp5"), "video_3gp"}, {ascii("3gp6"), "video_3gp"}, {ascii("3g2a"), "video_3gp"},
    {ascii("heic"), "heic"},      {ascii("heix"), "heic"},      {ascii("mif1"), "heic"},
    {ascii("msf1"), "heic"},      {ascii("avif"), "avif"},      {ascii("avis"), "avif"},
    {ascii("crx "), "cr3"},       {ascii("M4A "), "m4a"},
};

constexpr std::int64_t ftypBoxLead = 4;
constexpr std::uint32_t smallestFtypBox = 16;
constexpr std::uint32_t largestFtypBox = 256;

// The bytes around one examined byte of the window.
struct Probe {
    const std::uint8_t* bytes;
    std::int64_t at;
    // One past the last readable index of `bytes`, not a count from `at`.
    std::int64_t limit;
    const ActiveSignatures& active;

    // Counts the examined byte too, so left() >= 4 allows indexes 0 to 3.
    std::int64_t left() const { return limit - at; }
    // Unchecked: callers first prove the index with left() or has(), and for a negative `k` that
    // `at` is large enough.
    std::uint8_t operator[](std::int64_t k) const { return bytes[at + k]; }
    bool has(Bytes pattern, std::int64_t from = 0) const {
        const std::int64_t begin = at + from;
        // Both ends are checked before memcmp reads anything, so a pattern cut off by the window's
        // end is simply not found.
        return begin >= 0 && begin + static_cast<std::int64_t>(pattern.size()) <= limit &&
               std::memcmp(bytes + begin, pattern.data(), pattern.size()) == 0;
    }
    std::optional<Hit> pick(std::string_view id, std::int64_t lead = 0) const {
        // An empty result means the format is not enabled, which lets a caller go on to a less
        // specific pattern.
        if (const FileSignatureSpec* spec = active.find(id)) return Hit{spec, lead};
        return std::nullopt;
    }
};

std::optional<Hit> matchB(const Probe& p) {
    // Two letters turn up by chance too often, so the four bytes at 6 to 9 must be zero as well.
    if (p.left() >= 15 && p[1] == 'M' && p[6] == 0 && p[7] == 0 && p[8] == 0 && p[9] == 0) {
        if (auto hit = p.pick("bmp")) return hit;
    }
    // The digit after "BZh" is the block size, 1 to 9, and the first block's magic must follow it
    // directly, at index 4.
    if (p.left() >= 11 && p.has(ascii("BZh")) && p[3] >= '1' && p[3] <= '9' && p.has(bzip2BlockMagic, 4)) {
        if (auto hit = p.pick("bz2")) return hit;
    }
    // The classic header names the pointer size; the newer one states its own size, 17 bytes.
    if (p.has(ascii("BLENDER")) && p.left() >= 10 && (p[7] == '_' || p[7] == '-' || (p[7] == '1' && p[8] == '7'))) {
        return p.pick("blender");
    }
    return std::nullopt;
}

std::optional<Hit> matchF(const Probe& p) {
    if (p.has(ascii("FUJIFILMCCD-RAW "))) {
        if (auto hit = p.pick("raf")) return hit;
    }
    // The four bytes at 4 to 7 hold the chunk's length and are not looked at; the form type at 8
    // tells AIFF from other FORM files.
    if (p.has(ascii("FORM")) && p.left() >= 12 && p.has(ascii("AIFF"), 8)) return p.pick("aiff");
    return std::nullopt;
}

std::optional<Hit> matchI(const Probe& p) {
    // Order matters: canonRaw begins with the same four bytes as tiffLittle, so it has to be tried
    // first or such a file would be taken for a plain TIFF.
    const std::pair<Bytes, std::string_view> tests[] = {
        {canonRaw, "cr2"}, {olympusRaw, "orf"}, {panasonicRaw, "rw2"}, {tiffLittle, "tiff_le"}, {id3Tag, "mp3_id3"},
    };
    for (const auto& [pattern, id] : tests) {
        if (p.has(pattern)) {
            // Where "cr2" is not enabled the loop goes on, and the same bytes can still be picked
            // as "tiff_le".
            if (auto hit = p.pick(id)) return hit;
        }
    }
    return std::nullopt;
}

std::optional<Hit> matchM(const Probe& p) {
    // These three differ in their second byte, so at most one fits and their order is free.
    const std::pair<Bytes, std::string_view> tests[] = {{midiHeader, "midi"}, {cabinet, "cab"}, {tiffBig, "tiff_be"}};
    for (const auto& [pattern, id] : tests) {
        if (p.has(pattern)) {
            if (auto hit = p.pick(id)) return hit;
        }
    }
    return std::nullopt;
}

std::optional<Hit> matchR(const Probe& p) {
    if (p.has(ascii("RIFF")) && p.left() >= 12) {
        // RIFF is a shared container: its length at 4 to 7 is skipped and the form type at 8
        // chooses the format. Any other form type gives no hit.
        if (p.has(ascii("WEBP"), 8)) return p.pick("webp");
        if (p.has(ascii("WAVE"), 8)) return p.pick("wav");
        if (p.has(ascii("AVI "), 8)) return p.pick("avi");
        return std::nullopt;
    }
    // The RAR 4 and RAR 5 signatures share these six bytes and part at the seventh, so a hit here
    // does not tell the two layouts apart.
    if (p.has(rar5)) return p.pick("rar5");
    return std::nullopt;
}

// "ftyp" is the type of the first box; its size lies in the four bytes before it.
std::optional<Hit> matchFtyp(const Probe& p) {
    // The size is read from before the examined byte, so "ftyp" in the first four bytes of the
    // window gives no hit. The eight bytes from `at` on cover the type and the major brand.
    if (p.at < ftypBoxLead || p.left() < 8) return std::nullopt;
    // Big-endian. The casts come before the shifts because a byte would otherwise be promoted to a
    // signed int, which a shift by 24 can overflow. The bytes 00 00 00 18 give 24.
    const std::uint32_t boxSize = static_cast<std::uint32_t>(p[-4]) << 24 | static_cast<std::uint32_t>(p[-3]) << 16 |
                                  static_cast<std::uint32_t>(p[-2]) << 8 | p[-1];
    // The size check weeds out places where the four letters merely occur in other data; both
    // bounds are themselves allowed.
    if (boxSize < smallestFtypBox || boxSize > largestFtypBox) return std::nullopt;
    for (const auto& [brand, id] : isoBrands) {
        // The brand follows the type at once. With "ftyp" at index 1004, the lead of 4 puts the
        // file's start at 1000.
        if (p.has(brand, 4)) return p.pick(id, ftypBoxLead);
    }
    return std::nullopt;
}

std::optional<Hit> matchLowerF(const Probe& p) {
    if (p.has(ascii("ftyp"))) return matchFtyp(p);
    if (p.has(ascii("fLaC"))) return p.pick("flac");
    if (p.has(ascii("fig-kiwi"))) return p.pick("figma");
    return std::nullopt;
}

bool isJPEGFirstMarker(std::uint8_t marker) {
    // FF D8 FF alone is short enough to occur by chance, so the fourth byte must be a marker that
    // plausibly opens a JPEG: FF D8 FF E0 passes, FF D8 FF 00 does not.
    return marker == 0xC0 || marker == 0xC2 || marker == 0xC4 || marker == 0xDB || (marker >= 0xE0 && marker <= 0xEF) ||
           marker == 0xFE;
}

// A skippable frame (50 … 5F, then 2A 4D 18) that a parallel compressor writes before a frame to
// note its size; whether a frame follows is left to the walk.
std::optional<Hit> matchSkippableFrame(const Probe& p) {
    // The mask lets all sixteen values from 50 to 5F through. Eight bytes are asked for because
    // the frame's size field follows the four bytes of magic.
    if ((p[0] & 0xF0) != 0x50 || p.left() < 8 || p[1] != 0x2A || p[2] != 0x4D || p[3] != 0x18) return std::nullopt;
    return p.pick("zstd");
}

std::optional<Hit> pickWhen(const Probe& p, Bytes pattern, std::string_view id) {
    return p.has(pattern) ? p.pick(id) : std::nullopt;
}

}  // namespace

ActiveSignatures::ActiveSignatures(const std::vector<FileSignatureSpec>& catalogue,
                                   const std::set<RescueFileCategory>& enabled) {
    // The "zip_ooxml" row serves plain archives and office documents alike, so either category
    // switches it on, whatever category the row itself carries.
    const bool wantsZip =
        enabled.contains(RescueFileCategory::archive) || enabled.contains(RescueFileCategory::document);
    for (const auto& spec : catalogue) {
        const bool wanted = spec.id == "zip_ooxml" ? wantsZip : enabled.contains(spec.category);
        // Only the address is kept: the catalogue must outlive this object and must not move its
        // elements, or the rows and the hits made from them would dangle.
        if (wanted) rows_.push_back(&spec);
    }
}

const FileSignatureSpec* ActiveSignatures::find(std::string_view id) const {
    // A linear search that returns the first row with this id. Null covers both an id that is not
    // enabled and one the catalogue lacks.
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto* spec) { return spec->id == id; });
    return found == rows_.end() ? nullptr : *found;
}

// `at` must lie in [0, limit), since the byte there is read before any length check.
std::optional<Hit> match(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit,
                         const ActiveSignatures& active) {
    const Probe p{bytes, at, limit, active};
    // This goes before the switch because its first byte can also be 0x50, 0x52 or 0x53, whose
    // cases return without trying it.
    if (auto hit = matchSkippableFrame(p)) return hit;
    switch (bytes[at]) {
        case 0x00: return pickWhen(p, jp2Start, "jp2");
        case 0x1A: return pickWhen(p, matroska, "mkv");
        case 0x1F:
            // The fourth byte holds the flags, and its top three bits are reserved as zero: 08
            // passes, 20 does not. Eleven bytes are the fixed header of ten and at least one more.
            if (p.left() >= 11 && p[1] == 0x8B && p[2] == 0x08 && p[3] <= 0x1F) return p.pick("gzip");
            return std::nullopt;
        case 0x21:
            // The four bytes between "!BDN" and "SM" vary from file to file and are skipped.
            if (p.has(ascii("!BDN")) && p.left() >= 11 && p[8] == 'S' && p[9] == 'M') return p.pick("pst");
            return std::nullopt;
        case 0x25: return pickWhen(p, ascii("%PDF-"), "pdf");
        case 0x28: return pickWhen(p, zstandard, "zstd");
        case 0x30: return pickWhen(p, asfHeader, "asf_wmv");
        case 0x37: return pickWhen(p, sevenZip, "7z");
        case 0x38: return pickWhen(p, photoshop, "psd");
        case 0x42: return matchB(p);
        case 0x46: return matchF(p);
        case 0x47:
            if (p.has(ascii("GIF89a"))) return p.pick("gif89a");
            return pickWhen(p, ascii("GIF87a"), "gif87a");
        case 0x49: return matchI(p);
        case 0x4D: return matchM(p);
        case 0x4F: return pickWhen(p, ascii("OggS"), "ogg");
        case 0x50: return pickWhen(p, zipLocalHeader, "zip_ooxml");
        case 0x52: return matchR(p);
        case 0x53: return pickWhen(p, sqlite, "sqlite");
        case 0x62: return pickWhen(p, ascii("bplist00"), "bplist");
        case 0x66: return matchLowerF(p);
        case 0x69: return pickWhen(p, ascii("icns"), "icns");
        case 0x77: return pickWhen(p, ascii("wOF2"), "woff2");
        case 0x7B: return pickWhen(p, ascii("{\\rtf1"), "rtf");
        case 0x89: return pickWhen(p, pngStart, "png");
        case 0xD0: return pickWhen(p, compoundFile, "ole_office");
        case 0xFD: return pickWhen(p, xzStart, "xz");
        case 0xFF:
            if (p.left() >= 4 && p[1] == 0xD8 && p[2] == 0xFF && isJPEGFirstMarker(p[3])) return p.pick("jpeg");
            return std::nullopt;
        default: return std::nullopt;
    }
}

std::span<const LeadingBytes> leadingBytes() {
    // Every pattern tested in match has its first bytes here; a new one needs an entry too. The
    // third byte is left open for "BM", where it belongs to the file's size and can take any
    // value. The "fty" entry stands for bytes that lie four into the file, not at its start.
    static constexpr LeadingBytes starts[] = {
        {0x00, 0x00, 0x00}, {0x1A, 0x45, 0xDF}, {0x1F, 0x8B, 0x08}, {0x21, 'B', 'D'}, {0x25, 'P', 'D'},
        {0x28, 0xB5, 0x2F}, {0x30, 0x26, 0xB2}, {0x37, 0x7A, 0xBC}, {0x38, 'B', 'P'}, {'B', 'M', std::nullopt},
        {'B', 'Z', 'h'},    {'B', 'L', 'E'},    {'F', 'U', 'J'},    {'F', 'O', 'R'},  {'G', 'I', 'F'},
        {'I', 'I', '*'},    {'I', 'I', 'R'},    {'I', 'I', 'U'},    {'I', 'D', '3'},  {'M', 'T', 'h'},
        {'M', 'S', 'C'},    {'M', 'M', 0x00},   {'O', 'g', 'g'},    {'P', 'K', 0x03}, {'R', 'I', 'F'},
        {'R', 'a', 'r'},    {'S', 'Q', 'L'},    {'b', 'p', 'l'},    {'f', 't', 'y'},  {'f', 'L', 'a'},
        {'f', 'i', 'g'},    {'i', 'c', 'n'},    {'w', 'O', 'F'},    {'{', '\\', 'r'}, {0x89, 'P', 'N'},
        {0xD0, 0xCF, 0x11}, {0xFD, '7', 'z'},   {0xFF, 0xD8, 0xFF},
        // Zstandard's skippable frames.
        {0x50, 0x2A, 0x4D}, {0x51, 0x2A, 0x4D}, {0x52, 0x2A, 0x4D}, {0x53, 0x2A, 0x4D}, {0x54, 0x2A, 0x4D},
        {0x55, 0x2A, 0x4D}, {0x56, 0x2A, 0x4D}, {0x57, 0x2A, 0x4D}, {0x58, 0x2A, 0x4D}, {0x59, 0x2A, 0x4D},
        {0x5A, 0x2A, 0x4D}, {0x5B, 0x2A, 0x4D}, {0x5C, 0x2A, 0x4D}, {0x5D, 0x2A, 0x4D}, {0x5E, 0x2A, 0x4D},
        {0x5F, 0x2A, 0x4D},
    };
    // The table is static, so the span stays valid after the call returns.
    return starts;
}

}  // namespace pelorin::CarveSignatureMatcher

#include "PelorinCoreTests/Support/CarvedKindSamples.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string_view>

#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"

namespace carving {
namespace {

constexpr std::size_t sampleSize = 12 * 1024;

// Content that holds no signature and no footer of any kind: lower-case letters a to h.
Bytes content(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>('a' + random() % 8);
    return bytes;
}

Bytes photo(const std::filesystem::path& scratch, const std::string& name, const std::string& size) {
    const auto path = scratch / name;
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool,
                                         {"-size", size, "-seed", "4", "plasma:fractal", "-quality", "92",
                                          path.string()}));
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

Bytes gif(std::string_view version) {
    ByteWriter w;
    w.text(version).le16(64).le16(64).raw({0, 0, 0});       // screen, no colour table
    w.raw({0x2C}).le16(0).le16(0).le16(64).le16(64).raw({0});  // image descriptor
    w.raw({8});                                                // LZW code size
    const Bytes data = content(sampleSize, 3);
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        w.raw({static_cast<std::uint8_t>(n)}).append(Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                                                           data.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    return w.raw({0x00, 0x3B}).bytes();
}

// A RIFF or FORM file: the chunks after the form type, in order, each with `size` bytes.
Bytes chunked(std::string_view magic, std::string_view form, bool bigEndian,
              std::initializer_list<std::pair<std::string_view, std::size_t>> chunks) {
    ByteWriter body;
    body.text(form);
    unsigned seed = 10;
    for (const auto& [id, size] : chunks) {
        body.text(id);
        if (bigEndian) {
            body.be32(static_cast<std::uint32_t>(size));
        } else {
            body.le32(static_cast<std::uint32_t>(size));
        }
        body.append(content(size, ++seed));
    }
    const Bytes b = body.bytes();
    ByteWriter w;
    w.text(magic);
    if (bigEndian) {
        w.be32(static_cast<std::uint32_t>(b.size()));
    } else {
        w.le32(static_cast<std::uint32_t>(b.size()));
    }
    return w.append(b).bytes();
}

Bytes pdf() {
    const Bytes body = content(sampleSize, 5);
    std::string document = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::size_t catalog = document.size();
    document += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
    const std::size_t stream = document.size();
    document += "2 0 obj\n<< /Length " + std::to_string(body.size()) + " >>\nstream\n";
    document.append(body.begin(), body.end());
    document += "\nendstream\nendobj\n";
    const std::size_t xref = document.size();
    char entries[64];
    std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", catalog, stream);
    document += "xref\n0 3\n0000000000 65535 f \n" + std::string(entries) +
                "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return {document.begin(), document.end()};
}

Bytes zipArchive() {
    const Bytes member = content(sampleSize, 6);
    const std::string_view name = "notes.txt";
    const auto size = static_cast<std::uint32_t>(member.size());
    ByteWriter w;
    w.raw({'P', 'K', 3, 4}).le16(10).le16(0).le16(0).le32(0).le32(0).le32(size).le32(size);
    w.le16(static_cast<std::uint32_t>(name.size())).le16(0).text(name).append(member);
    const auto directory = static_cast<std::uint32_t>(w.bytes().size());
    w.raw({'P', 'K', 1, 2}).le16(20).le16(10).le16(0).le16(0).le32(0).le32(0).le32(size).le32(size);
    w.le16(static_cast<std::uint32_t>(name.size())).le16(0).le16(0).le16(0).le16(0).le32(0).le32(0).text(name);
    const auto directorySize = static_cast<std::uint32_t>(w.bytes().size()) - directory;
    w.raw({'P', 'K', 5, 6}).le16(0).le16(0).le16(1).le16(1).le32(directorySize).le32(directory).le16(0);
    return w.bytes();
}

// An ISO media file with its index before or after its media data.
Bytes isoMedia(std::string_view brand, bool indexFirst) {
    ByteWriter ftyp;
    ftyp.be32(24).text("ftyp").text(brand).be32(0).text(brand).text("isom");
    ByteWriter moov;
    moov.be32(8 + 8 + 100).text("moov").be32(8 + 100).text("mvhd").append(content(100, 7));
    ByteWriter mdat;
    mdat.be32(8 + sampleSize).text("mdat").append(content(sampleSize, 8));
    ByteWriter w;
    w.append(ftyp.bytes());
    if (indexFirst) return w.append(moov.bytes()).append(mdat.bytes()).bytes();
    return w.append(mdat.bytes()).append(moov.bytes()).bytes();
}

Bytes withContent(Bytes head, std::size_t size, unsigned seed) {
    const Bytes rest = content(size - head.size(), seed);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

}  // namespace

KindSamples kindSamples(const std::filesystem::path& scratch) {
    KindSamples samples;
    auto& whole = samples.whole;
    whole["jpeg"] = photo(scratch, "sample.jpg", "256x192");
    whole["png"] = photo(scratch, "sample.png", "80x60");
    whole["gif89a"] = gif("GIF89a");
    whole["gif87a"] = gif("GIF87a");
    whole["webp"] = chunked("RIFF", "WEBP", false, {{"VP8L", sampleSize}});
    whole["wav"] = chunked("RIFF", "WAVE", false, {{"fmt ", 16}, {"data", sampleSize}});
    whole["avi"] = chunked("RIFF", "AVI ", false, {{"LIST", 200}, {"LIST", sampleSize}, {"idx1", 64}});
    whole["aiff"] = chunked("FORM", "AIFF", true, {{"COMM", 18}, {"SSND", sampleSize}});
    whole["icns"] = ByteWriter()
                        .text("icns")
                        .be32(8 + 8 + sampleSize)
                        .text("ic08")
                        .be32(8 + sampleSize)
                        .append(content(sampleSize, 9))
                        .bytes();
    const auto size = static_cast<std::uint32_t>(sampleSize);
    whole["bmp"] = withContent(ByteWriter().text("BM").le32(size).le32(0).le32(54).le32(40).bytes(), sampleSize, 11);
    whole["cab"] = withContent(ByteWriter().text("MSCF").le32(0).le32(size).le32(0).bytes(), sampleSize, 12);
    whole["woff2"] = withContent(ByteWriter().text("wOF2").be32(0x10000).be32(size).bytes(), sampleSize, 13);
    whole["sqlite"] = withContent(sqlite(4096, 3, 100), 3 * 4096, 14);
    whole["pdf"] = pdf();
    whole["zip_ooxml"] = zipArchive();
    whole["xz"] = ByteWriter()
                      .raw({0xFD, '7', 'z', 'X', 'Z', 0, 0, 4})
                      .append(content(sampleSize, 15))
                      .raw({0, 4, 'Y', 'Z'})
                      .bytes();
    whole["mp3_id3"] = mp3(30);
    whole["mp4_isom"] = isoMedia("isom", true);
    whole["mp4_mp42"] = isoMedia("mp42", false);
    whole["mov_qt"] = isoMedia("qt  ", false);
    whole["video_3gp"] = isoMedia("3gp4", true);
    whole["heic"] = isoMedia("heic", false);
    whole["avif"] = isoMedia("avif", true);
    whole["cr3"] = isoMedia("crx ", false);
    whole["m4a"] = isoMedia("M4A ", true);

    // The other kinds: a sound header, then content. Where the sweep's signature asks for more
    // than the catalogue's bytes, the header says it.
    const std::map<std::string, Bytes> heads{
        {"gzip", ByteWriter().raw({0x1F, 0x8B, 0x08, 0, 0, 0, 0, 0, 0, 3}).bytes()},
        {"bz2", ByteWriter().text("BZh9").raw({0x31, 0x41, 0x59, 0x26, 0x53, 0x59}).bytes()},
        {"blender", ByteWriter().text("BLENDER_v300").bytes()},
        {"pst", ByteWriter().text("!BDN").le32(0).text("SM").bytes()},
        {"asf_wmv", ByteWriter()
                        .raw({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62,
                              0xCE, 0x6C})
                        .le32(4096)
                        .le32(0)
                        .bytes()},
    };
    unsigned seed = 100;
    for (const auto& spec : pelorin::FileSignatureCatalog::allSignatures()) {
        if (whole.contains(spec.id)) continue;  // new kinds join the others here
        const auto head = heads.find(spec.id);
        Bytes bytes(static_cast<std::size_t>(spec.headerOffset), 0);
        const Bytes& header = head != heads.end() ? head->second : spec.headerBytes;
        bytes.insert(bytes.end(), header.begin(), header.end());
        samples.unbounded[spec.id] = withContent(std::move(bytes), sampleSize, ++seed);
    }
    return samples;
}

}  // namespace carving

#include "PelorinCoreTests/Support/CarvedKindSamples.hpp"

#include <algorithm>
#include <random>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/FileSignatureCatalog.hpp"
#include "PelorinCoreTests/Support/CameraRawFiles.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "Support/TempDir.hpp"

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

Bytes fileBytes(const std::filesystem::path& path) {
    const std::string text = testsupport::readFile(path);
    return {text.begin(), text.end()};
}

// The file a tool writes to the path given last.
Bytes madeBy(const std::filesystem::path& tool, std::vector<std::string> arguments,
             const std::filesystem::path& output) {
    arguments.push_back(output.string());
    EXPECT_TRUE(testsupport::runsCleanly(tool, arguments));
    return fileBytes(output);
}

// What a compressor writes to its standard output.
Bytes compressedBy(const std::filesystem::path& tool, const std::filesystem::path& input) {
    const auto run = testsupport::runMediaTool(tool, {"-c", "-q", input.string()});
    EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.standardError;
    return {run.standardOutput.begin(), run.standardOutput.end()};
}

// ImageMagick's plasma; `format` names the output's format where its extension does not.
Bytes picture(const std::filesystem::path& scratch, const std::string& name, const std::string& size,
              std::vector<std::string> options = {}, const std::string& format = "") {
    std::vector<std::string> arguments{"-size", size, "-seed", "4", "plasma:fractal", "-quality", "92"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(format + (scratch / name).string());
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool, arguments));
    return fileBytes(scratch / name);
}

Bytes sound(const std::filesystem::path& scratch, const std::string& name, int seconds,
            std::vector<std::string> options = {}) {
    std::vector<std::string> arguments{"-v",   "error", "-y",
                                       "-f",   "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(seconds)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return madeBy(testsupport::ffmpegTool, arguments, scratch / name);
}

Bytes recording(const std::filesystem::path& scratch, const std::string& name, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments{"-v", "error", "-y",     "-f",     "lavfi", "-i",
                                       "testsrc=size=160x120:rate=10:duration=2", "-c:v", "mpeg4", "-q:v", "4"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return madeBy(testsupport::ffmpegTool, arguments, scratch / name);
}

Bytes sevenZip(const std::filesystem::path& scratch, const std::filesystem::path& input) {
    const auto archive = scratch / "sample.7z";
    const auto run = testsupport::runMediaTool(testsupport::sevenZipTool,
                                               {"a", "-bd", "-t7z", archive.string(), input.string()});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return fileBytes(archive);
}

// A binary property list as the system's own library writes one: a dictionary of strings, numbers
// and a block of data.
Bytes propertyList(const std::filesystem::path& scratch) {
    const auto list = scratch / "sample.plist";
    EXPECT_TRUE(testsupport::runsCleanly(
        testsupport::pythonTool,
        {"-c",
         "import plistlib, sys\n"
         "value = {'name': 'sample', 'sizes': list(range(300)), 'blob': bytes(range(97, 105)) * 1600}\n"
         "open(sys.argv[1], 'wb').write(plistlib.dumps(value, fmt=plistlib.FMT_BINARY))\n",
         list.string()}));
    return fileBytes(list);
}

// One page with a picture of noise, written by Ghostscript, which gives every stream's length as a
// reference to another object.
Bytes document(const std::filesystem::path& scratch) {
    testsupport::writeFile(scratch / "page.ps",
                           "%!PS\n7 srand /row 240 string def\n72 72 translate 240 180 scale\n"
                           "80 60 8 [80 0 0 -60 0 60] {0 1 239 {row exch rand -16 bitshift 255 and put} for row}\n"
                           "false 3 colorimage showpage\n");
    EXPECT_TRUE(testsupport::runsCleanly(
        testsupport::ghostscriptTool,
        {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false",
         "-dColorImageFilter=/FlateEncode", "-o", (scratch / "page.pdf").string(), (scratch / "page.ps").string()}));
    return fileBytes(scratch / "page.pdf");
}

Bytes database(const std::filesystem::path& scratch, const std::string& text) {
    const auto path = scratch / "sample.sqlite";
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::sqliteTool,
                                         {path.string(), "create table notes(body text); insert into notes values('" +
                                                             text + "'); insert into notes values('" + text + "');"}));
    return fileBytes(path);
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

// The CRC that an Outlook file's header carries: the CRC-32 polynomial, with nothing inverted.
std::uint32_t headerCRC(const Bytes& bytes, std::size_t from, std::size_t count) {
    std::uint32_t crc = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ ((crc & 1) != 0 ? 0xEDB88320U : 0);
    }
    return crc;
}

// A Unicode Outlook file of `size` bytes: its header, with the size in its root structure.
Bytes mailArchive(std::size_t size) {
    ByteWriter w;
    w.text("!BDN").le32(0).text("SM").le16(23).le16(19).raw({1, 1});
    Bytes bytes = w.padTo(184).le32(static_cast<std::uint32_t>(size)).le32(0).padTo(512, 0x80).bytes();
    const std::uint32_t crc = headerCRC(bytes, 8, 471);
    for (int i = 0; i < 4; ++i) bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    const Bytes rest = content(size - bytes.size(), 16);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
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
    whole["jpeg"] = picture(scratch, "sample.jpg", "256x192");
    whole["png"] = picture(scratch, "sample.png", "80x60");
    whole["gif89a"] = picture(scratch, "sample.gif", "128x128");
    whole["gif87a"] = picture(scratch, "sample87.gif", "128x128", {}, "gif87:");
    whole["tiff_le"] = picture(scratch, "sample-le.tif", "80x60", {"-compress", "none", "-endian", "LSB"});
    whole["tiff_be"] = picture(scratch, "sample-be.tif", "80x60", {"-compress", "none", "-endian", "MSB"});
    whole["bmp"] = picture(scratch, "sample.bmp", "80x60");
    whole["psd"] = picture(scratch, "sample.psd", "160x120");
    whole["webp"] = picture(scratch, "sample.webp", "240x180");
    whole["wav"] = sound(scratch, "sample.wav", 1);
    whole["aiff"] = sound(scratch, "sample.aiff", 1);
    whole["flac"] = sound(scratch, "sample.flac", 2);
    whole["ogg"] = sound(scratch, "sample.ogg", 24, {"-c:a", "libvorbis"});
    whole["mp3_id3"] = sound(scratch, "sample.mp3", 4, {"-c:a", "libmp3lame", "-b:a", "32k"});
    whole["m4a"] = sound(scratch, "sample.m4a", 4, {"-c:a", "aac", "-b:a", "32k"});
    whole["mkv"] = recording(scratch, "sample.mkv");
    whole["mp4_isom"] = recording(scratch, "sample.mp4");
    whole["mp4_mp42"] = recording(scratch, "sample-mp42.mp4", {"-brand", "mp42"});
    whole["mov_qt"] = recording(scratch, "sample.mov");
    whole["video_3gp"] = recording(scratch, "sample.3gp");
    whole["avi"] = recording(scratch, "sample.avi");
    whole["heic"] = isoMedia("heic", false);
    whole["avif"] = isoMedia("avif", true);
    whole["cr3"] = isoMedia("crx ", false);
    whole["pdf"] = document(scratch);

    // Random bytes, which no compressor makes much smaller.
    std::mt19937 random(9);
    std::string noise(16 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const auto noiseFile = scratch / "noise.bin";
    testsupport::writeFile(noiseFile, noise);
    whole["bz2"] = compressedBy(testsupport::bzip2Tool, noiseFile);
    whole["xz"] = compressedBy(testsupport::xzTool, noiseFile);
    whole["zstd"] = compressedBy(testsupport::zstdTool, noiseFile);
    whole["gzip"] = compressedBy(testsupport::gzipTool, noiseFile);
    whole["7z"] = sevenZip(scratch, noiseFile);
    whole["bplist"] = propertyList(scratch);
    whole["jp2"] = picture(scratch, "sample.jp2", "160x160");
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::zipTool,
                                         {"-q", "-j", "-X", (scratch / "sample.zip").string(), noiseFile.string()}));
    whole["zip_ooxml"] = fileBytes(scratch / "sample.zip");
    const Bytes letters = content(6000, 17);
    whole["sqlite"] = database(scratch, std::string(letters.begin(), letters.end()));

    // Kinds that no tool here writes.
    whole["icns"] = ByteWriter()
                        .text("icns")
                        .be32(8 + 8 + sampleSize)
                        .text("ic08")
                        .be32(8 + sampleSize)
                        .append(content(sampleSize, 9))
                        .bytes();
    const auto size = static_cast<std::uint32_t>(sampleSize);
    whole["cab"] = withContent(ByteWriter().text("MSCF").le32(0).le32(size).le32(0).bytes(), sampleSize, 12);
    whole["woff2"] = withContent(ByteWriter().text("wOF2").be32(0x10000).be32(size).bytes(), sampleSize, 13);
    whole["pst"] = mailArchive(sampleSize);
    whole["midi"] = midi(sampleSize / 8);
    whole["blender"] = blender(3);
    whole["rtf"] = rtf(sampleSize / 40);
    whole["rar5"] = rar(sampleSize);

    samples.otherForms["mp4 with its index first"] = recording(scratch, "faststart.mp4", {"-movflags", "+faststart"});
    samples.otherForms["mov with its index first"] = recording(scratch, "faststart.mov", {"-movflags", "+faststart"});
    samples.otherForms["mp3 without a frame count"] = mp3(40);
    // Raw photos as cameras lay them out: whole for the kinds the catalogue names by their own
    // header, and written the other ways (DNG, NEF, ARW, under the TIFF rows) to be cut.
    whole["cr2"] = cameraRaw(RawStyle::cr2, 16 * 1024).bytes;
    whole["orf"] = cameraRaw(RawStyle::orf, 16 * 1024).bytes;
    whole["rw2"] = cameraRaw(RawStyle::rw2, 16 * 1024).bytes;
    for (const auto style : {RawStyle::dng, RawStyle::nef, RawStyle::arw}) {
        samples.otherForms[rawStyleName(style) + " laid out as a camera writes it"] = cameraRaw(style, 16 * 1024).bytes;
    }

    // The other kinds: a sound header, then content. Where the sweep's signature asks for more
    // than the catalogue's bytes, the header says it.
    const std::map<std::string, Bytes> heads{
        {"asf_wmv", ByteWriter()
                        .raw({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62,
                              0xCE, 0x6C})
                        .le32(4096)
                        .le32(0)
                        .bytes()},
    };
    unsigned seed = 100;
    for (const auto& spec : pelorin::FileSignatureCatalog::allSignatures()) {
        if (whole.contains(spec.id) || samples.unbounded.contains(spec.id)) continue;  // new kinds join here
        const auto head = heads.find(spec.id);
        Bytes bytes(static_cast<std::size_t>(spec.headerOffset), 0);
        const Bytes& header = head != heads.end() ? head->second : spec.headerBytes;
        bytes.insert(bytes.end(), header.begin(), header.end());
        samples.unbounded[spec.id] = withContent(std::move(bytes), sampleSize, ++seed);
    }
    return samples;
}

}  // namespace carving

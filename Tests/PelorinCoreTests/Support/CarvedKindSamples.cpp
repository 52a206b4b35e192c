/*
 * Makes sample files for the carving tests, labelled and sorted by signature id, with a note on
 * how far the end of each can be known. Media, archives, documents and databases come from
 * command-line tools run on generated input, and kinds without such a tool are put together from
 * bytes. The work shares one scratch directory, and some steps read what earlier ones left there,
 * so their order matters. At the end the signature catalogue is walked, and an id without a whole
 * sample gets just its signature and filler. Generated input uses fixed seeds.
 */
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

// 12,288 bytes, a whole number of 512-byte sectors and above the 4 KiB that compoundDocument needs
// for its stream.
constexpr std::size_t sampleSize = 12 * 1024;

// Content that holds no signature and no footer of any kind: lower-case letters a to h.
Bytes content(std::size_t count, unsigned seed) {
    // The engine's raw output is fixed by the standard, unlike that of the library's
    // distributions, so a seed gives the same letters everywhere. Different seeds keep samples
    // from sharing their content.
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
    // The path goes last because ffmpeg and qpdf take their output there. A failed run is recorded
    // as a test failure but does not stop the function, which still goes on to read the file.
    arguments.push_back(output.string());
    EXPECT_TRUE(testsupport::runsCleanly(tool, arguments));
    return fileBytes(output);
}

// What a compressor writes to its standard output with the options.
Bytes compressedBy(const std::filesystem::path& tool, const std::filesystem::path& input,
                   std::vector<std::string> options = {}) {
    // With "-c" the compressor leaves its input in place, which matters because the same noise and
    // log files are fed to one tool after another.
    options.insert(options.end(), {"-c", "-q", input.string()});
    const auto run = testsupport::runMediaTool(tool, options);
    EXPECT_EQ(run.exitCode, 0) << tool << ": " << run.standardError;
    return {run.standardOutput.begin(), run.standardOutput.end()};
}

// ImageMagick's plasma; `format` names the output's format where its extension does not.
Bytes picture(const std::filesystem::path& scratch, const std::string& name, const std::string& size,
              std::vector<std::string> options = {}, const std::string& format = "",
              const std::string& quality = "92") {
    // ImageMagick applies settings in the order they come, so size and seed must stand before the
    // "plasma:" image they shape. The caller's options follow and act on the picture already made.
    std::vector<std::string> arguments{"-size", size, "-seed", "4", "plasma:fractal", "-quality", quality};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(format + (scratch / name).string());
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::convertTool, arguments));
    return fileBytes(scratch / name);
}

Bytes sound(const std::filesystem::path& scratch, const std::string& name, int seconds,
            std::vector<std::string> options = {}) {
    // ffmpeg ties options to the file named after them. Those added below stand behind the input
    // and before the output path, so they govern the encoding; "-y" lets it overwrite without
    // asking.
    std::vector<std::string> arguments{"-v",   "error", "-y",
                                       "-f",   "lavfi", "-i",
                                       "sine=frequency=440:sample_rate=8000:duration=" + std::to_string(seconds)};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return madeBy(testsupport::ffmpegTool, arguments, scratch / name);
}

// Gives the arguments up to, but not including, the output, so that recording() can add a path and
// piped() the pipe. At 10 frames a second, 20 frames are 2 seconds.
std::vector<std::string> recordingArguments(int frames, std::vector<std::string> options) {
    std::vector<std::string> arguments{
        "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-frames:v", std::to_string(frames)};
    // A codec is put in only when the caller names none: {"-movflags", "+faststart"} gets MPEG-4
    // at quality 4 in front, while {"-c:v", "mjpeg"} stays as it is.
    if (std::ranges::find(options, "-c:v") == options.end())
        options.insert(options.begin(), {"-c:v", "mpeg4", "-q:v", "4"});
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

Bytes recording(const std::filesystem::path& scratch, const std::string& name, std::vector<std::string> options = {},
                int frames = 20) {
    return madeBy(testsupport::ffmpegTool, recordingArguments(frames, std::move(options)), scratch / name);
}

// What ffmpeg writes to a pipe, where it cannot go back to fill in sizes and counts.
Bytes piped(std::vector<std::string> arguments) {
    // A pipe has no extension to tell the format by, so the caller's arguments must name it with
    // "-f".
    arguments.push_back("pipe:1");
    const auto run = testsupport::runMediaTool(testsupport::ffmpegTool, arguments);
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return {run.standardOutput.begin(), run.standardOutput.end()};
}

Bytes sevenZip(const std::filesystem::path& scratch, const std::filesystem::path& input) {
    const auto archive = scratch / "sample.7z";
    // The command "a" adds to an archive that is already there, and the name is fixed, so a second
    // call in the same scratch directory would not start afresh.
    const auto run = testsupport::runMediaTool(testsupport::sevenZipTool,
                                               {"a", "-bd", "-t7z", archive.string(), input.string()});
    EXPECT_EQ(run.exitCode, 0) << run.standardError;
    return fileBytes(archive);
}

// A binary property list as the system's own library writes one: a dictionary of strings, numbers
// and a block of data.
Bytes propertyList(const std::filesystem::path& scratch) {
    const auto list = scratch / "sample.plist";
    // The 300 numbers run past 255 and so need integers of more than one width. The data block is
    // the letters a to h repeated 1600 times, 12,800 bytes that hold no signature, like content().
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
Bytes document(const std::filesystem::path& scratch, const std::string& name) {
    // A row is 80 pixels of 3 bytes, which is why the string has 240. The generator is seeded, so
    // the 60 rows, 14,400 bytes of noise, come out alike each time.
    testsupport::writeFile(scratch / "page.ps",
                           "%!PS\n7 srand /row 240 string def\n72 72 translate 240 180 scale\n"
                           "80 60 8 [80 0 0 -60 0 60] {0 1 239 {row exch rand -16 bitshift 255 and put} for row}\n"
                           "false 3 colorimage showpage\n");
    // With the automatic filter off, Ghostscript keeps to Flate for the picture; left to choose,
    // it could store it as a JPEG inside the PDF.
    EXPECT_TRUE(testsupport::runsCleanly(
        testsupport::ghostscriptTool,
        {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pdfwrite", "-dAutoFilterColorImages=false",
         "-dColorImageFilter=/FlateEncode", "-o", (scratch / name).string(), (scratch / "page.ps").string()}));
    return fileBytes(scratch / name);
}

// The PDF `input` rewritten by qpdf with the options.
Bytes tidied(const std::filesystem::path& scratch, const std::string& input, const std::string& name,
             std::vector<std::string> options) {
    // `input` is a name inside the scratch directory, so document() must have written it before
    // this runs.
    options.push_back((scratch / input).string());
    return madeBy(testsupport::qpdfTool, std::move(options), scratch / name);
}

Bytes zipped(const std::filesystem::path& scratch, const std::string& name, std::vector<std::string> options,
             const std::filesystem::path& input) {
    // "-j" drops the directory part of the member's name and "-X" the extra file attributes, so
    // the scratch path does not get into the archive.
    options.insert(options.begin(), {"-q", "-j", "-X"});
    options.push_back((scratch / name).string());
    options.push_back(input.string());
    EXPECT_TRUE(testsupport::runsCleanly(testsupport::zipTool, options));
    return fileBytes(scratch / name);
}

// What the parallel compressor writes: a skippable frame noting the size of each frame in front
// of it, one frame for each part of the input it gives a thread.
Bytes parallelFrames(const std::filesystem::path& scratch) {
    // The sample's label promises two frames, so the length of this log matters: it has to be more
    // than the compressor gives one thread as a single part. Change it and the number of frames
    // may change.
    std::mt19937 random(11);
    std::string log;
    while (log.size() < 2'600'000) log += "entry " + std::to_string(random() % 100'000) + " of the log\n";
    testsupport::writeFile(scratch / "large.log", log);
    return compressedBy(testsupport::parallelZstdTool, scratch / "large.log", {"-p", "2", "-1"});
}

// A table of `rows` rows of the text, in pages of `pageSize` bytes.
Bytes database(const std::filesystem::path& scratch, const std::string& name, const std::string& text, int rows,
               int pageSize) {
    const auto path = scratch / name;
    // The page size has to be set before the table is created, as it is settled once the database
    // has pages. The recursive query counts from 1 to `rows` and appends the number to each text.
    // The text goes between single quotes, so it must not contain one.
    EXPECT_TRUE(testsupport::runsCleanly(
        testsupport::sqliteTool,
        {path.string(), "pragma page_size=" + std::to_string(pageSize) +
                            "; create table notes(body text); with recursive n(i) as (select 1 union all select i + 1 "
                            "from n where i < " +
                            std::to_string(rows) + ") insert into notes select '" + text + "' || i from n;"}));
    return fileBytes(path);
}

// The CRC that an Outlook file's header carries: the CRC-32 polynomial, with nothing inverted.
std::uint32_t headerCRC(const Bytes& bytes, std::size_t from, std::size_t count) {
    // Starting from 0 means leading zero bytes leave the value at 0. An ordinary CRC-32 routine
    // starts from all ones and inverts its result, so it cannot stand in for this.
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
    // The size goes in at byte 184 as the low half of a 64-bit field: 12,288 is written 00 30 00
    // 00, then four zeros. The header is 512 bytes, so `size` must not be smaller or the
    // subtraction below wraps.
    Bytes bytes = w.padTo(184).le32(static_cast<std::uint32_t>(size)).le32(0).padTo(512, 0x80).bytes();
    // The checksum covers bytes 8 to 478, which include the size, so it can be taken only once
    // that is in place. Its own field at bytes 4 to 7 lies outside the range and is filled in
    // afterwards, lowest byte first.
    const std::uint32_t crc = headerCRC(bytes, 8, 471);
    for (int i = 0; i < 4; ++i) bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    const Bytes rest = content(size - bytes.size(), 16);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// Fills up to a total of `size`, not by `size`. The head must not be longer than that, or the
// unsigned difference wraps to a huge count.
Bytes withContent(Bytes head, std::size_t size, unsigned seed) {
    const Bytes rest = content(size - head.size(), seed);
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

}  // namespace

// The scratch directory should be new: a database left from an earlier run would make "create
// table" fail, and the archivers would add to their old files.
KindSamples kindSamples(const std::filesystem::path& scratch) {
    KindSamples samples;
    using End = KindForm::End;
    // Indexing with the id creates its list on first use, and that entry is what keeps the id out
    // of the catalogue loop at the end. Without a fourth argument the end counts as one that can
    // be checked.
    const auto add = [&samples](const std::string& id, const std::string& form, Bytes bytes, End end = End::checked) {
        samples.whole[id].push_back({id + ", " + form, std::move(bytes), end});
    };
    add("jpeg", "256x192, quality 92", picture(scratch, "sample.jpg", "256x192"));
    add("jpeg", "640x480, quality 75", picture(scratch, "large.jpg", "640x480", {}, "", "75"));
    add("jpeg", "64x48, quality 50, progressive",
        picture(scratch, "small.jpg", "64x48", {"-interlace", "JPEG"}, "", "50"));
    add("png", "80x60", picture(scratch, "sample.png", "80x60"));
    add("png", "320x240, interlaced", picture(scratch, "large.png", "320x240", {"-interlace", "PNG"}));
    add("gif89a", "128x128", picture(scratch, "sample.gif", "128x128"));
    add("gif89a", "40x30", picture(scratch, "small.gif", "40x30"));
    // The ".gif" extension alone would give the 89a form; the prefix asks for 87a, which has a
    // signature of its own.
    add("gif87a", "128x128", picture(scratch, "sample87.gif", "128x128", {}, "gif87:"));
    // Strips of pixels, of LZW or Deflate data or of JPEG scans are the file's by their declared sizes alone.
    add("tiff_le", "80x60, uncompressed",
        picture(scratch, "sample-le.tif", "80x60", {"-compress", "none", "-endian", "LSB"}), End::declared);
    add("tiff_le", "200x150, LZW",
        picture(scratch, "lzw-le.tif", "200x150", {"-compress", "LZW", "-endian", "LSB"}), End::declared);
    add("tiff_be", "80x60, uncompressed",
        picture(scratch, "sample-be.tif", "80x60", {"-compress", "none", "-endian", "MSB"}), End::declared);
    add("tiff_be", "160x120, zip",
        picture(scratch, "zip-be.tif", "160x120", {"-compress", "Zip", "-endian", "MSB"}), End::declared);
    add("tiff_le", "1000x700, JPEG strips",
        picture(scratch, "jpeg-le.tif", "1000x700", {"-compress", "JPEG", "-endian", "LSB"}), End::declared);
    add("tiff_be", "300x200, JPEG",
        picture(scratch, "jpeg-be.tif", "300x200", {"-compress", "JPEG", "-endian", "MSB"}), End::declared);
    add("bmp", "80x60", picture(scratch, "sample.bmp", "80x60"), End::declared);
    add("bmp", "200x150", picture(scratch, "large.bmp", "200x150"), End::declared);
    add("psd", "160x120", picture(scratch, "sample.psd", "160x120"), End::declared);
    // Rows packed with RLE leave something to check, so this sample keeps the default where the
    // one above is only declared.
    add("psd", "120x90, packed rows", picture(scratch, "packed.psd", "120x90", {"-compress", "RLE"}));
    add("webp", "240x180, quality 92", picture(scratch, "sample.webp", "240x180"), End::declared);
    add("webp", "64x48, lossless", picture(scratch, "lossless.webp", "64x48", {"-define", "webp:lossless=true"}),
        End::declared);
    add("heic", "640x480, quality 92", picture(scratch, "sample.heic", "640x480"), End::declared);
    add("heic", "64x48, quality 50", picture(scratch, "small.heic", "64x48", {}, "", "50"), End::declared);
    add("heic", "EXIF item first in its media data", heifWithExif(48 * 1024, true), End::declared);
    // 40,965 coded bytes, an odd count, lie in front of the EXIF item, so its place does not
    // depend on a round size.
    add("heic", "EXIF item last in its media data", heifWithExif(40 * 1024 + 5, false), End::declared);
    add("avif", "480x360, quality 92", picture(scratch, "sample.avif", "480x360"), End::declared);
    add("avif", "64x48, quality 50", picture(scratch, "small.avif", "64x48", {}, "", "50"), End::declared);
    add("jp2", "160x160", picture(scratch, "sample.jp2", "160x160"));
    add("jp2", "64x48", picture(scratch, "small.jp2", "64x48"));

    add("wav", "1 s", sound(scratch, "sample.wav", 1), End::declared);
    // The WAV sizes stand at the front and are normally filled in when the sound is done. On a
    // pipe ffmpeg cannot go back to them, so the file does not tell where it ends.
    add("wav", "piped",
        piped({"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=2", "-f", "wav"}),
        End::unknown);
    add("aiff", "1 s", sound(scratch, "sample.aiff", 1), End::declared);
    add("flac", "2 s", sound(scratch, "sample.flac", 2));
    // Here too the header stays without its totals, but FLAC frames carry checksums of their own,
    // so the end can still be checked.
    add("flac", "piped",
        piped({"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=3", "-c:a", "flac",
               "-f", "flac"}));
    add("ogg", "vorbis, 24 s", sound(scratch, "sample.ogg", 24, {"-c:a", "libvorbis"}));
    add("ogg", "opus, 6 s", sound(scratch, "sample.opus.ogg", 6, {"-c:a", "libopus", "-b:a", "24k"}));
    add("mp3_id3", "32k, 4 s", sound(scratch, "sample.mp3", 4, {"-c:a", "libmp3lame", "-b:a", "32k"}));
    add("mp3_id3", "VBR without a frame count",
        piped({"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=3", "-c:a",
               "libmp3lame", "-q:a", "6", "-f", "mp3"}),
        End::declared);
    // The result is 10 bytes of tag and 40 frames of 417, 16,690 bytes.
    add("mp3_id3", "without a frame count, crafted", mp3(40), End::declared);
    add("m4a", "aac, 4 s", sound(scratch, "sample.m4a", 4, {"-c:a", "aac", "-b:a", "32k"}));
    // "+faststart" moves the index in front of the media data. The file then ends in coded data,
    // with only a box size to say where, so it is declared; with the index last there is a
    // structure to check at the end. The MP4 and QuickTime samples below follow the same rule.
    add("m4a", "aac, index first",
        sound(scratch, "faststart.m4a", 3, {"-c:a", "aac", "-b:a", "24k", "-movflags", "+faststart"}), End::declared);
    add("mkv", "mpeg4", recording(scratch, "sample.mkv"));
    add("mkv", "motion JPEG, piped",
        piped(recordingArguments(10, {"-c:v", "mjpeg", "-q:v", "6", "-f", "matroska"})));
    add("mp4_isom", "index last", recording(scratch, "sample.mp4"));
    add("mp4_isom", "index first", recording(scratch, "faststart.mp4", {"-movflags", "+faststart"}), End::declared);
    // A plain MP4 needs its index and sizes written after the fact, which a pipe does not allow.
    // An empty index up front and a fragment for each key frame let ffmpeg write straight through.
    add("mp4_isom", "fragmented, piped",
        piped(recordingArguments(20, {"-f", "mp4", "-movflags", "frag_keyframe+empty_moov"})));
    // The brand in "ftyp" is what sets this kind apart from the one above; the layout is the same.
    add("mp4_mp42", "index last", recording(scratch, "sample-mp42.mp4", {"-brand", "mp42"}));
    add("mov_qt", "index last", recording(scratch, "sample.mov"));
    add("mov_qt", "index first", recording(scratch, "faststart.mov", {"-movflags", "+faststart"}), End::declared);
    add("mov_qt", "motion JPEG", recording(scratch, "mjpeg.mov", {"-c:v", "mjpeg", "-q:v", "6"}, 10));
    // H.263 allows only a few picture sizes and the test source's 160x120 is not among them, so
    // the picture is scaled to 176x144.
    add("video_3gp", "h263", recording(scratch, "sample.3gp", {"-c:v", "h263", "-s", "176x144"}));
    add("asf_wmv", "wmv2", recording(scratch, "sample.wmv", {"-c:v", "wmv2", "-q:v", "6", "-f", "asf"}),
        End::declared);
    add("avi", "mpeg4", recording(scratch, "sample.avi"), End::declared);
    add("avi", "motion JPEG, 1 frame", recording(scratch, "one.avi", {"-c:v", "mjpeg", "-q:v", "4"}, 1), End::declared);
    add("avi", "motion JPEG, 30 frames", recording(scratch, "thirty.avi", {"-c:v", "mjpeg", "-q:v", "8"}, 30),
        End::declared);
    // This must come before the two qpdf samples, which read page.pdf from the scratch directory.
    // Linearizing puts cross-reference data near the front, and object streams replace the plain
    // table with a compressed one, so the three differ in how their ends are found.
    add("pdf", "Ghostscript", document(scratch, "page.pdf"));
    add("pdf", "qpdf, linearized", tidied(scratch, "page.pdf", "linearized.pdf", {"--linearize"}));
    add("pdf", "qpdf, object streams",
        tidied(scratch, "page.pdf", "objects.pdf", {"--object-streams=generate", "--compress-streams=y"}));

    // Random bytes, which no compressor makes much smaller, and log lines, which they make much smaller.
    std::mt19937 random(9);
    // The noise and the log draw on the same generator one after the other, so a change to the 16
    // KiB here also changes the log's numbers.
    std::string noise(16 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    const auto noiseFile = scratch / "noise.bin";
    testsupport::writeFile(noiseFile, noise);
    std::string log;
    while (log.size() < 400'000) log += "entry " + std::to_string(random() % 100'000) + " of the log\n";
    const auto logFile = scratch / "log.txt";
    testsupport::writeFile(logFile, log);
    add("bz2", "noise", compressedBy(testsupport::bzip2Tool, noiseFile));
    // At "-1" bzip2 works in blocks of 100,000 bytes, so the log of over 400,000 gives a stream of
    // several blocks.
    add("bz2", "log, -1", compressedBy(testsupport::bzip2Tool, logFile, {"-1"}));
    add("xz", "noise", compressedBy(testsupport::xzTool, noiseFile));
    add("xz", "log, -0", compressedBy(testsupport::xzTool, logFile, {"-0"}));
    // The log is just over 400,000 bytes, which at 65,536 a block makes seven blocks, the last one
    // short.
    add("xz", "log, two threads in 64 KiB blocks",
        compressedBy(testsupport::xzTool, logFile, {"-6", "-T2", "--block-size=65536"}));
    add("zstd", "noise", compressedBy(testsupport::zstdTool, noiseFile));
    add("zstd", "log, -19", compressedBy(testsupport::zstdTool, logFile, {"-19"}));
    add("zstd", "log, two threads, long", compressedBy(testsupport::zstdTool, logFile, {"-T2", "--long", "-3"}));
    add("zstd", "two frames, each behind a skippable frame", parallelFrames(scratch));
    add("gzip", "noise", compressedBy(testsupport::gzipTool, noiseFile));
    add("gzip", "log, -1", compressedBy(testsupport::gzipTool, logFile, {"-1"}));
    add("gzip", "log, -9", compressedBy(testsupport::gzipTool, logFile, {"-9"}));
    add("7z", "noise", sevenZip(scratch, noiseFile));
    add("bplist", "python", propertyList(scratch));
    add("zip_ooxml", "stored", zipped(scratch, "stored.zip", {"-0"}, noiseFile));
    add("zip_ooxml", "deflated", zipped(scratch, "deflated.zip", {"-9"}, logFile));
    const Bytes letters = content(6000, 17);
    const std::string text(letters.begin(), letters.end());
    // Each row has 6000 letters and a number, more than a page of 4096 holds, so part of it goes
    // to an overflow page. The next sample does the opposite, with 3000 short rows in pages of
    // 1024.
    add("sqlite", "one row to a page", database(scratch, "sample.sqlite", text, 2, 4096), End::declared);
    add("sqlite", "many pages", database(scratch, "pages.sqlite", "note of the day ", 3000, 1024), End::declared);

    // Kinds that no tool here writes.
    add("icns", "crafted",
        ByteWriter()
            .text("icns")
            .be32(8 + 8 + sampleSize)
            .text("ic08")
            .be32(8 + sampleSize)
            .append(content(sampleSize, 9))
            .bytes(),
        End::declared);
    // The size fields have 32 bits. The cabinet and WOFF2 headers state this figure as the whole
    // length and withContent fills to the same one, so the declared and the real size agree.
    const auto size = static_cast<std::uint32_t>(sampleSize);
    // The cabinet header: its size, the first file entry's offset and the format version, 1.3.
    add("cab", "crafted",
        withContent(
            ByteWriter().text("MSCF").le32(0).le32(size).le32(0).le32(44).le32(0).raw({3, 1}).le16(1).le16(1).bytes(),
            sampleSize, 12),
        End::declared);
    // 24 sectors of content follow the header, table and directory, so the file is 27 × 512 =
    // 13,824 bytes, larger than sampleSize.
    add("ole_office", "crafted", compoundDocument(u"WordDocument", content(sampleSize, 14)), End::declared);
    add("woff2", "crafted", withContent(ByteWriter().text("wOF2").be32(0x10000).be32(size).bytes(), sampleSize, 13),
        End::declared);
    add("pst", "crafted", mailArchive(sampleSize), End::declared);
    // A note takes 8 bytes, so 1536 of them make 12,288; the headers, the tempo track and the end
    // event add 45.
    add("midi", "crafted", midi(sampleSize / 8));
    add("blender", "crafted", blender(3));
    add("rtf", "crafted", rtf(sampleSize / 40));
    // At 12,288 bytes the member's size needs two bytes in the header's variable-length form, so
    // the longer encoding is used as well.
    add("rar5", "crafted", rar(sampleSize));

    // Raw photos as cameras lay them out, in two sizes: under their own rows, and under the TIFF
    // rows for the kinds that have none.
    for (const std::size_t sensor : {std::size_t{16 * 1024}, std::size_t{96 * 1024 + 3}}) {
        for (const auto style : everyRawStyle) {
            // A style without a row of its own goes by its byte order: nef is big-endian, while
            // dng and arw fall through to the little-endian row.
            const std::string row = style == RawStyle::nef   ? "tiff_be"
                                    : style == RawStyle::cr2 ? "cr2"
                                    : style == RawStyle::orf ? "orf"
                                    : style == RawStyle::rw2 ? "rw2"
                                                             : "tiff_le";
            // Each keeps a thumbnail or sensor data that can only be taken on their size.
            auto raw = cameraRaw(style, sensor);
            add(row, raw.name, std::move(raw.bytes), End::declared);
            // These two styles are also laid out with the sensor data ahead of the previews. With
            // the two sensor sizes and the two CR3 forms below, the loops add 20 samples.
            if (style == RawStyle::dng || style == RawStyle::arw) {
                auto previewsLast = cameraRaw(style, sensor, true);
                add(row, previewsLast.name, std::move(previewsLast.bytes), End::declared);
            }
        }
        for (const bool previewExif : {false, true}) {
            auto raw = isoMediaRaw(sensor, previewExif);
            add("cr3", raw.name, std::move(raw.bytes), End::declared);
        }
    }

    // The other kinds: their signature, then content.
    unsigned seed = 100;
    for (const auto& spec : pelorin::FileSignatureCatalog::allSignatures()) {
        // The first test passes over kinds that have whole samples, the second an id that the
        // catalogue lists more than once, for which the first signature is kept.
        if (samples.whole.contains(spec.id) || samples.unbounded.contains(spec.id)) continue;  // new kinds join here
        // A signature that does not start at byte 0 gets zeros in front: an offset of 4 gives four
        // of them. Offset and signature together must stay within sampleSize.
        Bytes bytes(static_cast<std::size_t>(spec.headerOffset), 0);
        bytes.insert(bytes.end(), spec.headerBytes.begin(), spec.headerBytes.end());
        // The seed goes up before use, so the first of these kinds gets 101 and each later one
        // different letters. They are filed as unbounded, since nothing after the signature says
        // where the file stops.
        samples.unbounded[spec.id] = withContent(std::move(bytes), sampleSize, ++seed);
    }
    return samples;
}

}  // namespace carving

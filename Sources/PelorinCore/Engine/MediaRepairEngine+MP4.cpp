// The truncated-recording rebuild as a file operation, with its optional faststart remux through
// ffmpeg.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>
#include <vector>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Uuid.hpp"
#include "PelorinCore/Engine/MP4Rebuild.hpp"
#include "PelorinCore/Engine/MP4SampleFrames.hpp"
#include "PelorinCore/Engine/MediaRepairEngine.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"

namespace pelorin {

namespace {

namespace fs = std::filesystem;
using namespace mediarepair;

// Enough packets for the first pictures of a clip whose frames depend on one another.
constexpr int firstPacketsDecoded = 8;

// ffprobe writes "N/A" for a time it cannot tell. Read without the locale, which may use a comma.
std::optional<double> numberIn(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool isPositiveNumber(const std::string& text) { return numberIn(text).value_or(0) > 0; }

struct PlayedFrame {
    std::string kind;  // "video", "audio", ...
    int stream = -1;
    std::optional<double> start;
    double duration = 0;
};

struct PlayedSpan {
    std::int64_t frames = 0;
    double seconds = 0;
};

// The frames of the first picture stream, else of the first sound stream, and the time from the
// first one's start to the last one's end.
PlayedSpan playedSpan(const std::vector<PlayedFrame>& frames) {
    for (const char* kind : {"video", "audio"}) {
        int stream = -1;
        for (const auto& frame : frames) {
            if (frame.kind == kind && (stream < 0 || frame.stream < stream)) stream = frame.stream;
        }
        if (stream < 0) continue;
        PlayedSpan span;
        std::optional<double> first;
        double last = 0;
        for (const auto& frame : frames) {
            if (frame.kind != kind || frame.stream != stream) continue;
            ++span.frames;
            if (!frame.start) continue;
            first = std::min(first.value_or(*frame.start), *frame.start);
            last = std::max(last, *frame.start + frame.duration);
        }
        if (first) span.seconds = std::max(0.0, last - *first);
        return span;
    }
    return {};
}

enum class FirstFrames { noSuchStream, decode, failToDecode };

// Decodes the first packets of one stream. An index that points into the wrong bytes, or that
// was written for another codec or other coding settings, still reads as a sound container; only
// decoding shows it. A stream counts when frames come out, the duration is known and the decoder
// has nothing to complain about.
FirstFrames decodeFirstFrames(const fs::path& tool, const fs::path& file, const std::string& stream) {
    bool hasStream = false;
    bool hasDuration = false;
    int frames = 0;
    try {
        const auto result = vyra::VyraProcessRunner::run(
            tool,
            {"-v", "error", "-select_streams", stream, "-read_intervals", "%+#" + std::to_string(firstPacketsDecoded),
             "-show_entries", "stream=index:format=duration:frame=media_type", "-of", "default=noprint_wrappers=1",
             file.string()},
            std::nullopt, std::nullopt, true);
        std::istringstream lines(result.stdoutString());
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("index=")) hasStream = true;
            if (line.starts_with("media_type=")) ++frames;
            if (line.starts_with("duration=")) hasDuration = isPositiveNumber(line.substr(9));
        }
        if (!hasStream) return FirstFrames::noSuchStream;
        const bool clean = result.exitCode == 0 && result.stderr.empty();
        return clean && hasDuration && frames > 0 ? FirstFrames::decode : FirstFrames::failToDecode;
    } catch (const std::exception&) {
        // A checker that cannot run leaves the file unplayable as far as anyone can tell.
        return FirstFrames::noSuchStream;
    }
}

// Removes whatever the tool left at the temporary path, however the remux ended.
class TemporaryOutput {
public:
    explicit TemporaryOutput(fs::path path) : path_(std::move(path)) {}
    ~TemporaryOutput() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

}  // namespace

MediaRepairReport MediaRepairEngine::repairTruncatedMP4(const std::string& damagedPath,
                                                        const std::string& referencePath, const std::string& outputPath,
                                                        bool useFFmpegRemuxIfAvailable) const {
    refuseOverwriting(damagedPath, outputPath);
    refuseOverwriting(referencePath, outputPath);
    const Bytes damaged = readWholeFile(damagedPath);
    const Bytes reference = readWholeFile(referencePath);
    const auto inputBytes = static_cast<std::int64_t>(damaged.size());
    auto rebuilt = rebuildTruncatedMP4(damaged, reference);
    if (!rebuilt) {
        return unsuccessfulReport(damagedPath, outputPath, MediaRepairKind::mp4MoovReconstruct, inputBytes,
                                  "Reference video does not contain a readable `moov` atom.",
                                  "Referans videoda okunabilir bir `moov` atomu bulunamadı.");
    }
    auto* content = &rebuilt->content;
    if (const auto mismatch = mismatchedDVFrames(content->bytes)) {
        auto report = mismatch->frameSize == 0
                          ? unsuccessfulReport(damagedPath, outputPath, MediaRepairKind::mp4MoovReconstruct, inputBytes,
                                               "Reference clip's index does not fit this recording: its first sample "
                                               "does not begin a DV frame.",
                                               "Referans klibin dizini bu kayda uymuyor: ilk örneği bir DV karesinin "
                                               "başında değil.")
                          : unsuccessfulReport(
                                damagedPath, outputPath, MediaRepairKind::mp4MoovReconstruct, inputBytes,
                                fmt::format("Reference clip's index does not fit this recording: its samples are {} "
                                            "bytes, the recording's DV frames {} bytes (another video standard).",
                                            mismatch->sampleSize, mismatch->frameSize),
                                fmt::format("Referans klibin dizini bu kayda uymuyor: örnekleri {} bayt, kaydın DV "
                                            "kareleri {} bayt (başka bir video standardı).",
                                            mismatch->sampleSize, mismatch->frameSize));
        report.diagnostics = std::move(content->diagnostics);
        return report;
    }
    host::writeFileAtomically(outputPath, std::span<const std::uint8_t>(content->bytes));

    auto kind = MediaRepairKind::mp4MoovReconstruct;
    if (useFFmpegRemuxIfAvailable && remuxWithFFmpeg(outputPath)) {
        content->diagnostics.push_back("Completed `ffmpeg` faststart remux pass.");
        kind = MediaRepairKind::ffmpegRemux;
    }
    // A reference from another camera grafts an index that describes nothing in this payload.
    if (const auto reason = unplayableReason(outputPath)) {
        std::error_code ignored;
        fs::remove(outputPath, ignored);
        auto report = unsuccessfulReport(damagedPath, outputPath, kind, inputBytes, reason->first, reason->second);
        report.diagnostics = std::move(content->diagnostics);
        return report;
    }
    // Its first frames play; it is reconstructed only when every one of them does and the index
    // takes in the whole recording.
    const auto whole = wholePlayback(outputPath);
    if (!whole.clean || rebuilt->unindexedBytes > 0) {
        std::string restEN;
        std::string restTR;
        if (!whole.clean) {
            restEN += fmt::format(" with {} decoding error(s)", whole.complaints);
            restTR += fmt::format(", {} çözme hatası var", whole.complaints);
        }
        if (rebuilt->unindexedBytes > 0) {
            restEN += fmt::format("; the reference's index leaves out the last {} bytes of the recording",
                                  rebuilt->unindexedBytes);
            restTR += fmt::format("; referansın dizini kaydın son {} baytını dışarıda bırakıyor",
                                  rebuilt->unindexedBytes);
        }
        content->summaryEN = fmt::format("Truncated MP4/MOV partly rebuilt: it plays for {:.2f} s ({} frames){}.",
                                         whole.seconds, whole.frames, restEN);
        content->summaryTR = fmt::format(
            "Yarım kalan MP4/MOV kısmen yeniden oluşturuldu: {:.2f} sn ({} kare) oynatılıyor{}.", whole.seconds,
            whole.frames, restTR);
    }
    std::error_code error;
    const auto written = fs::file_size(outputPath, error);
    const auto outputBytes = static_cast<std::int64_t>(error ? content->bytes.size() : written);
    return successfulReport(damagedPath, outputPath, kind, inputBytes, std::move(*content), outputBytes);
}

std::optional<std::pair<std::string, std::string>> MediaRepairEngine::unplayableReason(const fs::path& output) const {
    const auto tool = locateFFprobe_ ? locateFFprobe_() : std::nullopt;
    if (!tool) {
        return std::pair{std::string("Rebuilt video could not be checked: `ffprobe` was not found."),
                         std::string("Yeniden oluşturulan video denetlenemedi: `ffprobe` bulunamadı.")};
    }
    // The picture when there is one, else the sound.
    for (const char* stream : {"v:0", "a:0"}) {
        const auto check = decodeFirstFrames(*tool, fs::absolute(output), stream);
        if (check == FirstFrames::decode) return std::nullopt;
        if (check == FirstFrames::failToDecode) {
            return std::pair{std::string("Rebuilt video does not decode: the reference clip's index does not "
                                         "describe this recording's frames."),
                             std::string("Yeniden oluşturulan video çözülemiyor: referans klibin dizini bu "
                                         "kaydın karelerini tanımlamıyor.")};
        }
    }
    return std::pair{std::string("Rebuilt video has no playable stream: the reference clip does not match this "
                                 "recording."),
                     std::string("Yeniden oluşturulan videoda oynatılabilir akış yok: referans klip bu kayıtla "
                                 "eşleşmiyor.")};
}

MediaRepairEngine::WholePlayback MediaRepairEngine::wholePlayback(const fs::path& output) const {
    const auto tool = locateFFprobe_ ? locateFFprobe_() : std::nullopt;
    if (!tool) return {};
    WholePlayback playback;
    try {
        // Every stream decoded, each frame listed with its time. What plays is told by the frames that
        // came out, not by the durations the index states: those of the picture when there is one,
        // else those of the sound. Older and newer ffprobe name a frame's duration differently.
        const auto result = vyra::VyraProcessRunner::run(
            *tool,
            {"-v", "error", "-show_entries",
             "frame=media_type,stream_index,best_effort_timestamp_time,pkt_duration_time,duration_time", "-of",
             "default=noprint_wrappers=1", fs::absolute(output).string()},
            std::nullopt, std::nullopt, true);
        std::vector<PlayedFrame> frames;
        std::istringstream lines(result.stdoutString());
        for (std::string line; std::getline(lines, line);) {
            const auto equals = line.find('=');
            if (equals == std::string::npos) continue;
            const std::string key = line.substr(0, equals);
            const std::string value = line.substr(equals + 1);
            if (key == "media_type") frames.push_back({value, -1, std::nullopt, 0});
            if (frames.empty()) continue;
            if (key == "stream_index") std::from_chars(value.data(), value.data() + value.size(), frames.back().stream);
            if (key == "best_effort_timestamp_time") frames.back().start = numberIn(value);
            if (key == "pkt_duration_time" || key == "duration_time") {
                frames.back().duration = numberIn(value).value_or(0);
            }
        }
        const auto told = playedSpan(frames);
        playback.frames = told.frames;
        playback.seconds = told.seconds;
        std::istringstream errors(result.stderrString());
        for (std::string line; std::getline(errors, line);) playback.complaints += line.empty() ? 0 : 1;
        playback.clean = result.exitCode == 0 && playback.complaints == 0;
    } catch (const std::exception&) {
        // A decoder that cannot run vouches for nothing.
    }
    return playback;
}

bool MediaRepairEngine::remuxWithFFmpeg(const fs::path& output) const {
    const auto tool = locateFFmpeg_ ? locateFFmpeg_() : std::nullopt;
    if (!tool) return false;
    // Absolute paths: ffmpeg reads "name:" at the start of a relative one as a protocol.
    const fs::path input = fs::absolute(output);
    const TemporaryOutput remuxed(input.parent_path() / ("." + host::Uuid::random().uuidString() + ".mp4"));
    try {
        const auto result = vyra::VyraProcessRunner::run(*tool,
                                                         {"-y", "-err_detect", "ignore_err", "-i", input.string(), "-c",
                                                          "copy", "-movflags", "+faststart", remuxed.path().string()},
                                                         std::nullopt, std::nullopt, true);
        if (result.exitCode != 0) return false;
    } catch (const std::exception&) {
        return false;  // the tool could not be started: the rebuilt file stands as it is
    }
    std::error_code error;
    if (!fs::is_regular_file(remuxed.path(), error)) return false;
    // Renamed over the rebuilt file rather than after removing it, so a failed move loses nothing.
    fs::rename(remuxed.path(), input);
    return true;
}

}  // namespace pelorin

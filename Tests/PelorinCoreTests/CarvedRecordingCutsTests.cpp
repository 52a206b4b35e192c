// Matroska and WebM recordings as ffmpeg writes them (clusters under a CRC-32, simple blocks of
// video and sound, subtitles in block groups), cut where a block begins: one byte into its head, so
// that only its ID survived, or right after its head, so that none of its frame did. The file
// behind the cut must not pass for the cut block's frame, nor the cut block's ID with the next
// file's first bytes for a block of the recording.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "PelorinCoreTests/Support/CardScan.hpp"
#include "PelorinCoreTests/Support/MediaTools.hpp"
#include "PelorinCoreTests/Support/PreviewSamples.hpp"
#include "Support/TempDir.hpp"

namespace {

using carving::Bytes;
using carving::Filler;
using carving::RawImage;
using pelorin::RescueIntegrity;

constexpr std::size_t slot = 128 * 1024;

struct Recording {
    std::string name;
    Bytes bytes;
    // Where the heads of a few blocks begin, in several clusters, and where their frames do.
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
};

// The head of the block that holds the packet: a simple block's or a block's ID and size, right
// before the content that ffprobe places the packet at, which opens with a track number of one
// byte and three bytes of timestamp and flags.
std::size_t blockHeadBefore(const Bytes& file, const testsupport::Packet& packet) {
    for (std::size_t head = packet.at - 2; head + 9 >= packet.at; --head) {
        if (file[head] != 0xA3 && file[head] != 0xA1) continue;
        const int sizeLength = std::countl_zero(file[head + 1]) + 1;
        std::uint64_t size = file[head + 1] & (0xFFU >> sizeLength);
        for (int i = 1; i < sizeLength; ++i) size = size << 8 | file[head + 1 + static_cast<std::size_t>(i)];
        if (head + 1 + static_cast<std::size_t>(sizeLength) == packet.at && size == packet.size + 4) return head;
    }
    ADD_FAILURE() << "no block head before the packet at " << packet.at;
    return packet.at;
}


// The elements of a recording as a reader of the format finds them: where each element of the
// segment begins, and in each cluster (of a size stated or not) where each block's head and frame do.
struct Layout {
    struct Element {
        std::size_t at = 0, contentAt = 0, end = 0;
        std::uint32_t id = 0;
        std::vector<std::pair<std::size_t, std::size_t>> blocks;  // head, frame
        std::size_t wideBlock = 0;  // the first block naming a track by a number of two bytes or more
        std::vector<std::size_t> groups;  // where each block group begins
    };
    bool sizedSegment = true;
    std::vector<Element> elements;
};

struct Head {
    std::uint32_t id = 0;
    std::size_t contentAt = 0;
    std::optional<std::size_t> size;
};

std::uint64_t vint(const Bytes& file, std::size_t at, int& length) {
    length = std::countl_zero(file[at]) + 1;
    std::uint64_t value = file[at] & (0xFFU >> length);
    for (int i = 1; i < length; ++i) value = value << 8 | file[at + static_cast<std::size_t>(i)];
    return value;
}

Head headAt(const Bytes& file, std::size_t at) {
    int idLength = 0;
    vint(file, at, idLength);
    Head head;
    for (int i = 0; i < idLength; ++i) head.id = head.id << 8 | file[at + static_cast<std::size_t>(i)];
    int sizeLength = 0;
    const std::uint64_t size = vint(file, at + static_cast<std::size_t>(idLength), sizeLength);
    head.contentAt = at + static_cast<std::size_t>(idLength + sizeLength);
    if (size != (std::uint64_t{1} << (7 * sizeLength)) - 1) head.size = size;
    return head;
}

constexpr std::uint32_t clusterID = 0x1F43B675;

bool topLevel(std::uint32_t id) {
    return id == clusterID || id == 0x1C53BB6B || id == 0x1254C367 || id == 0x1043A770 || id == 0x1941A469 ||
           id == 0x114D9B74 || id == 0x1549A966 || id == 0x1654AE6B;
}

Layout layoutOf(const Bytes& file) {
    const Head header = headAt(file, 0);
    const Head segment = headAt(file, header.contentAt + *header.size);
    const std::size_t end = segment.size ? segment.contentAt + *segment.size : file.size();
    Layout layout;
    layout.sizedSegment = segment.size.has_value();
    for (std::size_t at = segment.contentAt; at < end;) {
        const Head head = headAt(file, at);
        Layout::Element element{at, head.contentAt, head.size ? head.contentAt + *head.size : end, head.id, {}, 0, {}};
        if (head.id == clusterID) {
            std::size_t inner = head.contentAt;
            while (inner < element.end) {
                const Head child = headAt(file, inner);
                if (!head.size && topLevel(child.id)) break;
                const Head block = child.id == 0xA0 ? headAt(file, child.contentAt) : child;
                if (child.id == 0xA0) element.groups.push_back(inner);
                if (block.id == 0xA3 || block.id == 0xA1) {
                    int trackLength = 0;
                    vint(file, block.contentAt, trackLength);
                    if (trackLength > 1 && element.wideBlock == 0) element.wideBlock = element.blocks.size();
                    element.blocks.emplace_back(child.id == 0xA0 ? child.contentAt : inner,
                                                block.contentAt + static_cast<std::size_t>(trackLength) + 3);
                }
                inner = child.contentAt + *child.size;
            }
            element.end = inner;
        }
        layout.elements.push_back(element);
        at = element.end;
    }
    return layout;
}

class CarvedRecordingCuts : public carving::CardScan {
protected:
    // Written to a file, or piped (then of unknown size, each cluster under a checksum).
    Recording recording(const std::string& name, const std::vector<std::string>& arguments, bool piped = false) {
        const auto path = dir / name;
        std::vector<std::string> all{"-v",    "error", "-y", "-f",
                                     "lavfi", "-i",    "testsrc=size=160x120:rate=10:duration=4"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.insert(all.end(), {"-cluster_time_limit", "1000", piped ? "pipe:1" : path.string()});
        const auto run = testsupport::runMediaTool(testsupport::ffmpegTool, all);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
        if (piped) testsupport::writeFile(path, run.standardOutput);
        const std::string file = testsupport::readFile(path);
        Recording made{name, Bytes(file.begin(), file.end()), {}};
        const auto frames = testsupport::packets(path);
        // Blocks a quarter, half and three quarters in, the last one, and the first one a block group holds.
        for (const std::size_t i : {frames.size() / 4, frames.size() / 2, frames.size() * 3 / 4, frames.size() - 1}) {
            made.blocks.emplace_back(blockHeadBefore(made.bytes, frames[i]), frames[i].at + 4);
        }
        for (const auto& frame : frames) {
            const std::size_t head = blockHeadBefore(made.bytes, frame);
            if (made.bytes[head] == 0xA1) {
                made.blocks.emplace_back(head, frame.at + 4);
                break;
            }
        }
        return made;
    }

    std::vector<Recording> recordings() {
        const auto subtitles = dir / "lines.srt";
        testsupport::writeFile(subtitles, "1\n00:00:00,200 --> 00:00:01,100\nOne line\n\n2\n00:00:01,500 --> "
                                          "00:00:02,700\nAnother line\n\n3\n00:00:03,000 --> 00:00:03,800\nLast\n");
        return {recording("subtitled.mkv", {"-i", subtitles.string(), "-c:v", "mpeg4", "-q:v", "4", "-c:s", "srt"}),
                recording("sound.webm", {"-f", "lavfi", "-i", "sine=duration=4", "-c:v", "libvpx", "-b:v", "200k",
                                         "-c:a", "libopus"}),
                recording("piped.mkv",
                          {"-i", subtitles.string(), "-f", "lavfi", "-i", "sine=duration=4", "-c:v", "mpeg4", "-q:v",
                           "4", "-c:a", "libopus", "-c:s", "srt", "-map", "0", "-map", "1", "-map", "2", "-f",
                           "matroska"},
                          true)};
    }
};

// Cut one byte into a block's head and right after it, at blocks in several clusters, with a JPEG,
// PNG or ZIP right behind or 7 bytes on: the recording is cut there, the file behind whole.
TEST_F(CarvedRecordingCuts, ACutAtABlockHeadEndsWhereTheNextFileBegins) {
    const std::vector<std::pair<std::string, Bytes>> nextFiles{
        {"jpeg", carving::jpeg(false)},
        {"png", previewsamples::pngImage(16, 16)},
        {"zip", carving::zip("notes.txt")},
    };
    for (const auto& made : recordings()) {
        ASSERT_GE(made.blocks.size(), 5u) << made.name;
        struct Case {
            std::size_t cut, gap;
            const std::pair<std::string, Bytes>* next;
        };
        std::vector<Case> cases;
        for (const auto& [head, frameAt] : made.blocks) {
            for (const std::size_t cut : {head + 1, frameAt}) {
                for (const auto& next : nextFiles) {
                    for (const std::size_t gap : {std::size_t{0}, std::size_t{7}}) cases.push_back({cut, gap, &next});
                }
            }
        }
        for (const Filler filler : {Filler::zero, Filler::random}) {
            RawImage image((cases.size() + 1) * slot, filler);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                const std::size_t at = (i + 1) * slot;
                image.place(at, Bytes(made.bytes.begin(), made.bytes.begin() + static_cast<std::ptrdiff_t>(c.cut)))
                    .place(at + c.cut + c.gap, c.next->second);
            }
            const auto items = scan(image);
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                SCOPED_TRACE(made.name + " cut at " + std::to_string(c.cut) + ", " + c.next->first + " at gap " +
                             std::to_string(c.gap) + (filler == Filler::zero ? ", zero filler" : ", random filler"));
                const std::size_t at = (i + 1) * slot;
                const std::size_t nextAt = at + c.cut + c.gap;
                const auto* item = itemAt(items, at);
                ASSERT_NE(item, nullptr);
                EXPECT_NE(item->integrity, RescueIntegrity::excellent);
                EXPECT_EQ(item->byteOffset + static_cast<std::uint64_t>(item->byteLength), nextAt) << item->notes;
                expectWhole(items, nextAt, c.next->second);
            }
        }
    }
}

// Cut by the end of the source inside its last cluster (one byte into a block's head, right after
// it, inside a frame): every byte that survived is the item's, and its words say how much of the
// stated size that is, where its segment states one.
TEST_F(CarvedRecordingCuts, ACutByTheSourceEndKeepsItsLastPartialCluster) {
    for (const auto& made : recordings()) {
        const auto [head, frameAt] = made.blocks[3];
        for (const std::size_t cut : {head + 1, frameAt, frameAt + 100}) {
            SCOPED_TRACE(made.name + " cut at " + std::to_string(cut));
            const std::size_t at = slot - cut;
            const Bytes survived(made.bytes.begin(), made.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            const auto items = scan(RawImage(slot, Filler::random).place(at, survived));
            const auto* item = itemAt(items, at);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->integrity, RescueIntegrity::partial);
            EXPECT_EQ(item->byteLength, static_cast<std::int64_t>(cut));
            if (!layoutOf(made.bytes).sizedSegment) continue;
            EXPECT_NE(item->notes.find(std::to_string(cut) + " of the " + std::to_string(made.bytes.size()) +
                                       " bytes its header states"),
                      std::string::npos)
                << item->notes;
        }
    }
}

// Recordings written live (clusters of a stated size, or of unknown size as a streaming muxer
// leaves them), piped (a segment of unknown size, each cluster under a checksum), with chapters,
// an attachment and index space before their clusters, with 130 tracks (numbers of two bytes in their blocks), and of motion JPEG, cut
// before the first cluster (inside its elements or between them), between clusters, inside a
// cluster's ID or size field, one byte into a block's head, right after it, inside a frame, inside a
// block group's size, and inside or right after the elements behind the last cluster, with a JPEG
// or another recording right behind: the recording ends at the cut, never whole, and the file
// behind is whole. Uncut, the recording ends where that file begins.
TEST_F(CarvedRecordingCuts, RecordingsWrittenLiveOrOfPicturesEndWhereTheyAreCut) {
    const std::vector<std::string> video{"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=3"};
    const std::vector<std::string> sound{"-f", "lavfi", "-i", "sine=duration=3"};
    const auto chapters = dir / "chapters.txt";
    testsupport::writeFile(chapters, ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
                                     "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n");
    const auto font = dir / "font.ttf";
    testsupport::writeFile(font, testsupport::sampleContent(3000, true, 7));
    const std::vector<std::string> chaptered{"-i", chapters.string(), "-map", "0", "-map_chapters", "1", "-attach",
                                             font.string(), "-metadata:s:t", "mimetype=application/x-truetype-font",
                                             "-reserve_index_space", "2000"};
    // 129 sound tracks and a video track, the last few named by numbers of two bytes.
    std::vector<std::string> manyTracks{"-f", "lavfi", "-i", "sine=duration=3:sample_rate=8000"};
    for (int i = 0; i < 129; ++i) manyTracks.insert(manyTracks.end(), {"-map", "1:a"});
    manyTracks.insert(manyTracks.end(), {"-map", "0:v"});
    const std::vector<std::string> motion{"-c:v", "mjpeg", "-q:v", "5", "-cluster_time_limit", "500"};
    struct Kind {
        std::string name;
        std::vector<std::string> arguments;
        bool piped = false;
        bool streamed = false;  // its clusters' sizes rewritten as unknown, as a streaming muxer leaves them
        Filler filler = Filler::random;
        bool recordingBehind = false;  // the file behind the cut another recording, not a JPEG
    };
    const auto join = [](std::vector<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const std::vector<Kind> kinds{
        {"live.webm", join({video, sound, {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libopus", "-live", "1",
                                           "-cluster_time_limit", "500", "-f", "webm"}})},
        {"streamed.webm",
         join({video, sound, {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libopus", "-live", "1",
                              "-cluster_time_limit", "500", "-f", "webm"}}),
         true, true},
        {"motion.mkv", join({video, motion, {"-f", "matroska"}})},
        {"piped.mkv", join({video, {"-c:v", "mpeg4", "-q:v", "4", "-cluster_time_limit", "500", "-f", "matroska"}}),
         true},
        {"piped-motion.mkv", join({video, motion, {"-f", "matroska"}}), true, false, Filler::zero},
        {"chaptered.mkv", join({video, chaptered, {"-c:v", "mpeg4", "-cluster_time_limit", "500", "-f", "matroska"}})},
        {"chaptered-motion.mkv", join({video, chaptered, motion, {"-f", "matroska"}}), false, false, Filler::zero},
        // Its clusters of unknown size, so that each cut cluster ends where its blocks stop chaining.
        {"tracks.mkv",
         join({video, manyTracks, motion, {"-c:a", "libopus", "-b:a", "6k", "-ac", "1", "-f", "matroska"}}), false,
         true},
        // Pictures with an alpha plane (block groups with additions, references and discard padding).
        {"alpha.webm", join({video, sound, {"-vf", "format=yuva420p", "-c:v", "libvpx-vp9", "-b:v", "200k", "-c:a",
                                            "libopus", "-cluster_time_limit", "500", "-f", "webm"}})},
        // Frames out of order and tags behind the clusters, another recording right behind.
        {"reordered.mkv",
         join({video, sound, {"-c:v", "libx264", "-bf", "2", "-c:a", "libvorbis", "-metadata", "title=Reordered",
                              "-cluster_time_limit", "500", "-f", "matroska"}}),
         false, false, Filler::zero, true},
        {"piped-pair.mkv", join({video, sound, {"-c:v", "mpeg4", "-c:a", "libvorbis", "-f", "matroska"}}), true, false,
         Filler::random, true},
        {"streamed-pair.webm",
         join({video, {"-c:v", "libvpx", "-b:v", "200k", "-live", "1", "-cluster_time_limit", "500", "-f", "webm"}}),
         true, true, Filler::zero, true},
    };
    const auto behindPath = dir / "behind.mkv";
    const auto behindRun = testsupport::runMediaTool(
        testsupport::ffmpegTool, join({{"-v", "error", "-y"}, video, {"-t", "1", "-c:v", "mpeg4", behindPath.string()}}));
    ASSERT_EQ(behindRun.exitCode, 0) << behindRun.standardError;
    const std::string behind = testsupport::readFile(behindPath);
    for (const Kind& kind : kinds) {
        std::vector<std::string> arguments{"-v", "error", "-y"};
        arguments.insert(arguments.end(), kind.arguments.begin(), kind.arguments.end());
        arguments.push_back(kind.piped ? "pipe:1" : (dir / kind.name).string());
        const auto run = testsupport::runMediaTool(testsupport::ffmpegTool, arguments);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const std::string file = kind.piped ? run.standardOutput : testsupport::readFile(dir / kind.name);
        Bytes bytes(file.begin(), file.end());
        const Layout layout = layoutOf(bytes);
        if (kind.streamed) {
            for (const auto& element : layout.elements) {
                if (element.id != clusterID) continue;
                const std::size_t sizeAt = element.at + 4;
                const int length = std::countl_zero(bytes[sizeAt]) + 1;
                bytes[sizeAt] = static_cast<std::uint8_t>(0xFFU >> (length - 1));
                for (int i = 1; i < length; ++i) bytes[sizeAt + static_cast<std::size_t>(i)] = 0xFF;
            }
        }
        // A frame that opens as a JPEG file would is the recording's own, not a next file; a cut
        // right at its start is left out, since the JPEG behind then reads as that frame.
        const auto opensPicture = [&](std::size_t at) { return bytes[at] == 0xFF && bytes[at + 1] == 0xD8; };
        std::vector<std::size_t> cuts;
        std::vector<const Layout::Element*> clusters;
        for (const auto& element : layout.elements) {
            if (element.id == clusterID) {
                clusters.push_back(&element);
                continue;
            }
            cuts.insert(cuts.end(), {element.at + 1, (element.contentAt + element.end) / 2});
            // Where a segment's size is unknown, it may end between any two of its elements.
            if (layout.sizedSegment) cuts.push_back(element.at);
        }
        ASSERT_GE(clusters.size(), 3u) << kind.name;
        const Bytes next = kind.recordingBehind ? Bytes(behind.begin(), behind.end()) : carving::jpeg(false);
        for (const auto* cluster : {clusters[0], clusters[1], clusters[clusters.size() / 2], clusters.back()}) {
            if (layout.sizedSegment) cuts.push_back(cluster->at);
            cuts.insert(cuts.end(), {cluster->at + 2, cluster->at + 5});
            for (const std::size_t i :
                 {std::size_t{0}, cluster->blocks.size() / 2, cluster->blocks.size() - 1, cluster->wideBlock}) {
                const auto [head, frameAt] = cluster->blocks[i];
                cuts.insert(cuts.end(), {head + 1, frameAt + 1, frameAt + 40});
                if (!opensPicture(frameAt)) cuts.push_back(frameAt);
            }
            // Inside a block group's size, at the first and last group.
            for (const auto& groups = cluster->groups; const std::size_t group : groups) {
                if (group == groups.front() || group == groups.back()) cuts.insert(cuts.end(), {group + 1, group + 2});
            }
        }
        if (kind.name == "tracks.mkv") {
            EXPECT_NE(clusters[1]->wideBlock, 0u) << "no block naming a track by two bytes";
        }
        // Shorter than the least a recording is carved at, a piece of one is not listed.
        std::erase_if(cuts, [&](std::size_t cut) { return cut >= bytes.size() || cut < 512; });
        std::ranges::sort(cuts);
        cuts.erase(std::ranges::unique(cuts).begin(), cuts.end());
        cuts.push_back(bytes.size());
        const std::size_t room = std::max(slot, bytes.size() + next.size());
        RawImage image((cuts.size() + 1) * room, kind.filler);
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::size_t at = (i + 1) * room;
            image.place(at, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cuts[i])))
                .place(at + cuts[i], next);
        }
        const auto items = scan(image);
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            SCOPED_TRACE(kind.name + " cut at " + std::to_string(cuts[i]) + " of " + std::to_string(bytes.size()));
            const std::size_t at = (i + 1) * room;
            const auto* item = itemAt(items, at);
            if (item == nullptr) {
                ADD_FAILURE() << "nothing found";
                continue;
            }
            const bool cut = cuts[i] < bytes.size();
            if (cut) {
                EXPECT_NE(item->integrity, RescueIntegrity::excellent) << item->notes;
            }
            // Cut before its first cluster, it holds no frame: listed, but no more than a part.
            if (cuts[i] <= clusters.front()->at) {
                EXPECT_EQ(item->integrity, RescueIntegrity::partial) << item->notes;
            }
            // Written live, the bytes of an element's head that the cut left may as well be the next file's.
            const std::uint64_t end = item->byteOffset + static_cast<std::uint64_t>(item->byteLength);
            if (layout.sizedSegment || !cut) {
                EXPECT_EQ(end, at + cuts[i]) << item->notes;
            } else {
                EXPECT_LE(end, at + cuts[i]) << item->notes;
                EXPECT_GE(end + 12, at + cuts[i]) << item->notes;
            }
            expectWhole(items, at + cuts[i], next);
        }
    }
}

}  // namespace

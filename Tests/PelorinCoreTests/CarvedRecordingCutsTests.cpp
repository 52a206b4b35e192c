// Matroska and WebM recordings as ffmpeg writes them (clusters under a CRC-32, simple blocks of
// video and sound, subtitles in block groups), cut where a block begins: one byte into its head, so
// that only its ID survived, or right after its head, so that none of its frame did. The file
// behind the cut must not pass for the cut block's frame, nor the cut block's ID with the next
// file's first bytes for a block of the recording.

#include <gtest/gtest.h>

#include <bit>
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

class CarvedRecordingCuts : public carving::CardScan {
protected:
    Recording recording(const std::string& name, const std::vector<std::string>& arguments) {
        const auto path = dir / name;
        std::vector<std::string> all{"-v",    "error", "-y", "-f",
                                     "lavfi", "-i",    "testsrc=size=160x120:rate=10:duration=4"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.insert(all.end(), {"-cluster_time_limit", "1000", path.string()});
        const auto run = testsupport::runMediaTool(testsupport::ffmpegTool, all);
        EXPECT_EQ(run.exitCode, 0) << run.standardError;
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
                                         "-c:a", "libopus"})};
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
// stated size that is.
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
            EXPECT_NE(item->notes.find(std::to_string(cut) + " of the " + std::to_string(made.bytes.size()) +
                                       " bytes its header states"),
                      std::string::npos)
                << item->notes;
        }
    }
}

}  // namespace

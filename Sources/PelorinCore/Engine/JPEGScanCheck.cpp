/*
 * Walks a JPEG's marker segments once from front to back, collecting tables and the frame as they
 * come, and tests each scan's data as soon as its header is reached. A scan is split at its
 * restart markers, each stretch is unstuffed into a shared buffer, and the readers in
 * JPEGScanCheckDecoding count its MCUs off against what the frame calls for. The order of the file
 * matters: a scan is judged by the tables and restart interval in force when it starts, and a
 * progressive scan by what earlier scans sent. A check ends in a yes, a no, or no verdict, and the
 * last hands the bytes to the full decoder.
 */
#include "PelorinCore/Engine/JPEGScanCheck.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "PelorinCore/Engine/JPEGScanCheckDecoding.hpp"
#include "PelorinCore/Engine/JPEGDecoding.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::JPEGScanCheck {
namespace {

constexpr std::uint8_t markerPrefix = 0xFF;
constexpr std::uint8_t firstRestart = 0xD0;
constexpr std::uint8_t lastRestart = 0xD7;
constexpr std::uint8_t endOfImage = 0xD9;
constexpr std::uint8_t startOfScan = 0xDA;
constexpr int lastCoefficient = 63;
constexpr int largestApproximation = 13;

// Fills every place, which a plain initializer would not: `{-1}` would set the first value and
// leave the others 0, and 0 here means a coefficient already sent down to its last bit.
constexpr std::array<std::int8_t, lastCoefficient + 1> filledWith(std::int8_t value) {
    std::array<std::int8_t, lastCoefficient + 1> values{};
    values.fill(value);
    return values;
}

// One colour component of the frame. The sampling factors and quantization table come from the
// frame header and stay; the DC and AC table numbers are overwritten by each scan header that
// names the component.
struct Component {
    int id = 0;
    int horizontal = 1;
    int vertical = 1;
    int quantTable = 0;
    int dcTable = 0;
    int acTable = 0;
    std::int64_t blocksWide = 0;
    std::int64_t blocksHigh = 0;
    // Progressive files: per coefficient, the bit down to which the scans so far sent it; -1 before
    // any did.
    std::array<std::int8_t, lastCoefficient + 1> sentDownTo = filledWith(-1);
    // Progressive files: per block, the coefficients made non-zero; empty until the first AC scan.
    std::span<std::uint64_t> seen;
};

// What a check needs memory for, kept by each thread from one photo to the next: a camera's card
// holds hundreds of photos of the same size.
struct Scratch {
    // Overwritten by every stretch, so a reader made over it is good only until the next one is
    // unstuffed.
    GrowingLargePageBuffer unstuffed;           // the stretch being read
    std::array<GrowingLargePageBuffer, 4> seen;  // per component

    // What a very large photo needed is not kept for the next.
    void trim() {
        // At eight bytes a block, 16 MiB hold the coefficient bits of 2,097,152 blocks, or about
        // 134 million samples of one component.
        constexpr std::size_t kept = 16 * 1'048'576;
        if (unstuffed.capacity() > kept) unstuffed = {};
        for (auto& bits : seen) {
            if (bits.capacity() > kept) bits = {};
        }
    }
};

// `none` lasts until a frame header is read, so it also tells a scan that comes before its frame
// and a second frame after the first.
enum class Process { none, sequential, progressive };

struct Scan {
    std::vector<std::size_t> components;  // indices into the frame's
    int spectralStart = 0;
    int spectralEnd = lastCoefficient;
    int approximationHigh = 0;
    int approximationLow = 0;
};

// Rounds up, for `a` not negative and `b` above zero: 17 samples in blocks of 8 give (17 + 7) / 8
// = 3 blocks.
std::int64_t ceilingDivision(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The stretches of one scan's data between its header, its restart markers and the marker after
// it; nothing when an FF byte inside is a restart marker out of turn, or when the data have no end.
struct ScanData {
    // Views into the file's own bytes, with the stuffed zeros still in and the markers left out.
    std::vector<Bytes> stretches;
    std::size_t end = 0;  // where the marker after the data begins
};

// Jumps from one FF byte to the next and decides by the byte after it: a zero is stuffing and
// stays in the stretch, a restart marker closes the stretch and opens another, and anything else
// ends the data.
std::optional<ScanData> splitScanData(Bytes bytes, std::size_t from) {
    ScanData data;
    std::size_t stretchStart = from;
    // The search leaves out the last byte, so an FF that is found always has a byte after it to
    // read.
    for (std::size_t at = from; at + 1 < bytes.size();) {
        const auto* ff =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data() + at, markerPrefix, bytes.size() - at - 1));
        if (ff == nullptr) break;
        at = static_cast<std::size_t>(ff - bytes.data());
        const std::uint8_t next = bytes[at + 1];
        if (next == 0x00) {
            at += 2;
            continue;
        }
        data.stretches.push_back(bytes.subspan(stretchStart, at - stretchStart));
        if (next >= firstRestart && next <= lastRestart) {
            // Restart markers count from D0 to D7 and start over. The stretch just closed is
            // already in the list, so after the first one (1 - 1) % 8 gives D0, after the eighth
            // D7, and after the ninth D0 again.
            const auto expected = static_cast<std::uint8_t>(firstRestart + (data.stretches.size() - 1) % 8);
            if (next != expected) return std::nullopt;
            at += 2;
            stretchStart = at;
            continue;
        }
        // A fill byte before the next marker ends the data too, since FF followed by FF is neither
        // stuffing nor a restart; `run` then steps over it.
        data.end = at;
        return data;
    }
    return std::nullopt;
}

// The check of one photo, good for a single run: the frame, the tables and the progress of each
// coefficient build up in its fields and are not reset.
class Check {
public:
    Check(Bytes bytes, Scratch& scratch) : bytes_(bytes), scratch_(scratch) {}

    // Nothing when the file is of a kind this check does not read (arithmetic coding, lossless, a
    // height left to a DNL marker): the caller decodes it instead.
    std::optional<bool> run() {
        // Four bytes are the least that can hold a start and an end of image; with no scan between
        // them they still fail at the end marker.
        if (bytes_.size() < 4 || bytes_[0] != markerPrefix || bytes_[1] != 0xD8) return false;
        bool sawScan = false;
        std::size_t at = 2;
        while (at + 2 <= bytes_.size()) {
            if (bytes_[at] != markerPrefix) return false;
            const std::uint8_t marker = bytes_[at + 1];
            if (marker == markerPrefix) {
                ++at;  // fill byte
                continue;
            }
            // The end marker must be the very last two bytes: anything after it fails the photo,
            // as does an end reached before any scan.
            if (marker == endOfImage) return sawScan && at + 2 == bytes_.size();
            if (marker == 0x01 || (marker >= firstRestart && marker <= lastRestart)) {
                at += 2;  // markers without a length
                continue;
            }
            if (at + 4 > bytes_.size()) return false;
            // The length counts its own two bytes but not the marker's. With the marker at 2 and a
            // length of 16, the segment is the 14 bytes from 6 to 19 and the next marker is looked
            // for at 20.
            const auto length =
                static_cast<std::size_t>(RawSourceReader::readUInt16BE(bytes_, static_cast<std::int64_t>(at) + 2));
            if (length < 2 || at + 2 + length > bytes_.size()) return false;
            const Bytes segment = bytes_.subspan(at + 4, length - 2);
            const std::size_t after = at + 2 + length;
            if (marker == startOfScan) {
                if (process_ == Process::none) return false;
                // A height of zero means that it comes later, so the MCUs cannot be counted here
                // and the decoder must judge.
                if (height_ == 0) return std::nullopt;
                const auto next = readScan(segment, after);
                if (!next) return false;
                sawScan = true;
                // The header's length does not cover the coded data after it, so the place to go
                // on from comes from the scan itself.
                at = *next;
                continue;
            }
            // C4, C8 and CC lie in the range of the frame markers but do not start a frame; they
            // go to `readTables`. Of the frames, baseline, extended sequential and progressive
            // Huffman are read here, and the others get no verdict.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) return std::nullopt;
                if (process_ != Process::none) return false;
                process_ = marker == 0xC2 ? Process::progressive : Process::sequential;
                if (!readFrame(segment)) return false;
            } else if (!readTables(marker, segment)) {
                return false;
            }
            at = after;
        }
        return false;
    }

private:
    bool readTables(std::uint8_t marker, Bytes segment) {
        switch (marker) {
            case 0xDB: return readQuantTables(segment);
            case 0xC4: return readHuffmanTables(segment);
            case 0xDD:
                if (segment.size() < 2) return false;
                // Holds for the scans that follow until another such segment changes it; zero
                // turns restarts off.
                restartInterval_ = RawSourceReader::readUInt16BE(segment, 0);
                return true;
            default: return true;  // application data, comments
        }
    }

    // Notes only which tables exist, since no coefficient is ever multiplied. One segment may hold
    // several: two of 8-bit values take 2 × 65 = 130 bytes.
    bool readQuantTables(Bytes segment) {
        for (std::size_t at = 0; at < segment.size();) {
            const int precision = segment[at] >> 4;
            const int table = segment[at] & 15;
            if (precision > 1 || table > 3) return false;
            at += 1 + (precision == 1 ? 128 : 64);
            if (at > segment.size()) return false;
            quantTables_[static_cast<std::size_t>(table)] = true;
        }
        return true;
    }

    // Each table is a class and number byte, 16 counts of codes by length, and as many symbols as
    // the counts add up to: with 12 symbols it takes 17 + 12 = 29 bytes, and the next begins right
    // after.
    bool readHuffmanTables(Bytes segment) {
        for (std::size_t at = 0; at < segment.size();) {
            const int tableClass = segment[at] >> 4;
            const int table = segment[at] & 15;
            if (tableClass > 1 || table > 3 || at + 17 > segment.size()) return false;
            const Bytes counts = segment.subspan(at + 1, 16);
            std::size_t total = 0;
            for (const std::uint8_t count : counts) total += count;
            if (total > 256 || at + 17 + total > segment.size()) return false;
            auto& tables = tableClass == 0 ? dcTables_ : acTables_;
            // A table may be defined again between scans. `define` then drops the lookups made for
            // the old codes, which is why `prepareACTables` runs for every scan.
            if (!tables[static_cast<std::size_t>(table)].define(counts, segment.subspan(at + 17, total))) return false;
            at += 17 + total;
        }
        return true;
    }

    bool readFrame(Bytes segment) {
        if (segment.size() < 6) return false;
        const int precision = segment[0];
        if (precision != 8 && precision != 12) return false;
        // Twelve-bit photos have larger coefficients, so the readers must allow wider ones than
        // the default limits do.
        if (precision == 12) limits_ = twelveBitLimits;
        // A zero height is let through here, unlike a zero width; `run` deals with it when the
        // first scan comes.
        height_ = RawSourceReader::readUInt16BE(segment, 1);
        width_ = RawSourceReader::readUInt16BE(segment, 3);
        const std::size_t count = segment[5];
        if (width_ == 0 || count == 0 || count > 4 || segment.size() < 6 + 3 * count) return false;
        for (std::size_t i = 0; i < count; ++i) {
            const Bytes c = segment.subspan(6 + 3 * i, 3);
            Component component;
            component.id = c[0];
            // Both sampling factors share a byte: 0x21 is 2 across and 1 down.
            component.horizontal = c[1] >> 4;
            component.vertical = c[1] & 15;
            component.quantTable = c[2];
            if (component.horizontal < 1 || component.horizontal > 4 || component.vertical < 1 ||
                component.vertical > 4 || component.quantTable > 3) {
                return false;
            }
            // The largest factors set the size of an MCU and the scale of the other components, so
            // they are final only after the last component.
            widest_ = std::max(widest_, component.horizontal);
            tallest_ = std::max(tallest_, component.vertical);
            components_.push_back(std::move(component));
        }
        return true;
    }

    // The blocks of each component, once the height is known.
    void measureComponents() {
        for (Component& c : components_) {
            // Samples are rounded up first, then blocks. In a photo 1001 wide whose widest factor
            // is 2, a component of factor 1 has 501 samples across, hence 63 blocks. Padding to
            // whole MCUs is not counted.
            c.blocksWide = ceilingDivision(ceilingDivision(width_ * c.horizontal, widest_), 8);
            c.blocksHigh = ceilingDivision(ceilingDivision(height_ * c.vertical, tallest_), 8);
        }
    }

    std::optional<Scan> readScanHeader(Bytes segment) {
        if (segment.empty()) return std::nullopt;
        const std::size_t count = segment[0];
        if (count == 0 || count > 4 || segment.size() < 4 + 2 * count) return std::nullopt;
        Scan scan;
        for (std::size_t i = 0; i < count; ++i) {
            const int id = segment[1 + 2 * i];
            const int tables = segment[2 + 2 * i];
            const auto found = std::find_if(components_.begin(), components_.end(),
                                            [&](const Component& c) { return c.id == id; });
            if (found == components_.end()) return std::nullopt;
            // Kept in the frame's component rather than in the scan, so they are right only until
            // the next header naming it.
            found->dcTable = tables >> 4;
            found->acTable = tables & 15;
            if (found->dcTable > 3 || found->acTable > 3) return std::nullopt;
            scan.components.push_back(static_cast<std::size_t>(found - components_.begin()));
        }
        scan.spectralStart = segment[1 + 2 * count];
        scan.spectralEnd = segment[2 + 2 * count];
        scan.approximationHigh = segment[3 + 2 * count] >> 4;
        scan.approximationLow = segment[3 + 2 * count] & 15;
        return scan;
    }

    // Whether the scan's parameters and tables are those its process allows.
    bool sound(const Scan& scan) {
        // In a progressive file a scan starting at coefficient 0 may hold nothing else, and one
        // starting higher must have a single component. A refinement goes down exactly one bit,
        // for instance from 2 to 1.
        const bool dcScan = scan.spectralStart == 0;
        if (process_ == Process::sequential) {
            if (scan.spectralStart != 0 || scan.spectralEnd != lastCoefficient || scan.approximationHigh != 0 ||
                scan.approximationLow != 0) {
                return false;
            }
        } else if (scan.spectralEnd > lastCoefficient || scan.spectralStart > scan.spectralEnd ||
                   (dcScan && scan.spectralEnd != 0) || (!dcScan && scan.components.size() != 1) ||
                   scan.approximationHigh > largestApproximation || scan.approximationLow > largestApproximation ||
                   (scan.approximationHigh != 0 && scan.approximationLow != scan.approximationHigh - 1)) {
            return false;
        }
        for (const std::size_t index : scan.components) {
            // This loop changes the component as well as testing it, so it must run once for each
            // scan. A failure part of the way leaves it half updated, which does no harm because
            // the whole check ends there.
            Component& c = components_[index];
            if (!quantTables_[static_cast<std::size_t>(c.quantTable)]) return false;
            // A DC refinement is one plain bit a block, without codes, so it needs no DC table.
            const bool needsDC = process_ == Process::sequential || (dcScan && scan.approximationHigh == 0);
            const bool needsAC = process_ == Process::sequential || !dcScan;
            if (needsDC && !dcTables_[static_cast<std::size_t>(c.dcTable)].defined()) return false;
            if (needsAC && !acTables_[static_cast<std::size_t>(c.acTable)].defined()) return false;
            if (process_ != Process::progressive) continue;
            // AC scans follow the component's first DC scan, whose data hold at least a bit a
            // block: the coefficient map below never outgrows the file.
            if (!dcScan && c.sentDownTo[0] < 0) return false;
            if (!continuesProgression(c, scan)) return false;
            if (!dcScan && c.seen.empty()) {
                // A component of 4000 by 3000 samples has 500 × 375 = 187,500 blocks, so 1.5
                // million bytes.
                const auto blocks = static_cast<std::size_t>(c.blocksWide * c.blocksHigh);
                auto* bits =
                    reinterpret_cast<std::uint64_t*>(scratch_.seen[index].holding(blocks * sizeof(std::uint64_t)));
                c.seen = std::span(bits, blocks);
                // The memory may still hold the last photo's bits, which would make a refinement
                // expect correction bits for coefficients this photo never set.
                std::ranges::fill(c.seen, 0);
            }
        }
        return true;
    }

    // Whether each coefficient of the scan's band is sent anew by a first scan, or refined by the
    // bit below the last one sent, and so marked. A refinement of coefficients never sent, or of
    // other bits, is read against coefficients the decoder does not have.
    static bool continuesProgression(Component& c, const Scan& scan) {
        for (int k = scan.spectralStart; k <= scan.spectralEnd; ++k) {
            std::int8_t& sent = c.sentDownTo[static_cast<std::size_t>(k)];
            // A first scan has a high value of 0, which matches the -1 of a coefficient not yet
            // sent. With a low value of 2 it leaves 2 behind, so the next scan must go from 2 to
            // 1, and the one after from 1 to 0.
            if (scan.approximationHigh != std::max<int>(sent, 0)) return false;
            sent = static_cast<std::int8_t>(scan.approximationLow);
        }
        return true;
    }

    // A scan of one component has one block to an MCU and leaves out the padding; an interleaved
    // one covers whole MCUs. At 1000 by 700 with 2 by 2 luma, the interleaved scan has 63 × 44 =
    // 2772 MCUs with 11,088 luma blocks, while luma alone has 125 × 88 = 11,000.
    std::int64_t mcuCount(const Scan& scan) const {
        if (scan.components.size() == 1) {
            const Component& c = components_[scan.components.front()];
            return c.blocksWide * c.blocksHigh;
        }
        return ceilingDivision(width_, 8 * widest_) * ceilingDivision(height_, 8 * tallest_);
    }

    // The scan's header and data; where the marker after its data begins.
    std::optional<std::size_t> readScan(Bytes segment, std::size_t dataStart) {
        // Left until the first scan because the frame is complete and its height known to be above
        // zero by then; later scans use the same sizes.
        if (!measured_) {
            measureComponents();
            measured_ = true;
        }
        const auto scan = readScanHeader(segment);
        if (!scan || !sound(*scan)) return std::nullopt;
        const auto data = splitScanData(bytes_, dataStart);
        if (!data) return std::nullopt;
        const std::int64_t mcus = mcuCount(*scan);
        // Without restarts the whole scan is one interval, so exactly one stretch is expected.
        const std::int64_t interval = restartInterval_ > 0 ? restartInterval_ : mcus;
        // With 2772 MCUs and an interval of 100 there must be 28 stretches, the last holding 72. A
        // lost or extra restart marker shows here before any code is read.
        if (static_cast<std::int64_t>(data->stretches.size()) != ceilingDivision(mcus, interval)) return std::nullopt;
        prepareACTables(*scan);
        const std::vector<BlockTables> mcu = blocksOfMCU(*scan);
        for (std::size_t i = 0; i < data->stretches.size(); ++i) {
            const std::int64_t first = interval * static_cast<std::int64_t>(i);
            if (!readInterval(*scan, mcu, data->stretches[i], first, std::min(interval, mcus - first))) {
                return std::nullopt;
            }
        }
        return data->end;
    }

    // The AC tables the scan reads, made ready for how it reads them.
    void prepareACTables(const Scan& scan) {
        using Use = HuffmanTable::Use;
        if (process_ == Process::progressive && scan.spectralStart == 0) return;  // DC alone
        // The three ways of reading use different lookups, and a table unprepared for its use
        // would still be read correctly, only by the slower path.
        const Use use = process_ == Process::sequential ? Use::sequential
                        : scan.approximationHigh != 0   ? Use::refinements
                                                        : Use::firstScans;
        // Components may share a table; `prepareFor` returns at once the second time.
        for (const std::size_t index : scan.components) {
            acTables_[static_cast<std::size_t>(components_[index].acTable)].prepareFor(use);
        }
    }

    // The tables of each block of the scan's MCU, in the order they come.
    std::vector<BlockTables> blocksOfMCU(const Scan& scan) const {
        std::vector<BlockTables> blocks;
        for (const std::size_t index : scan.components) {
            const Component& c = components_[index];
            // Alone in its scan, a component gives one block whatever its factors. Interleaved, 2
            // by 2 luma with two 1 by 1 chroma components gives 4 + 1 + 1 = 6.
            const int count = scan.components.size() > 1 ? c.horizontal * c.vertical : 1;
            // Pointers into this check's own tables, which cannot change while the scan is read.
            // In a progressive DC scan the AC one may be undefined, but it is not followed.
            const BlockTables tables{&dcTables_[static_cast<std::size_t>(c.dcTable)],
                                     &acTables_[static_cast<std::size_t>(c.acTable)]};
            blocks.insert(blocks.end(), static_cast<std::size_t>(count), tables);
        }
        return blocks;
    }

    // `count` MCUs from MCU `first`, which must use up the stretch.
    bool readInterval(const Scan& scan, std::span<const BlockTables> mcu, Bytes stretch, std::int64_t first,
                      std::int64_t count) {
        BitReader reader(unstuff(stretch, scratch_.unstuffed));
        bool read = false;
        if (process_ == Process::sequential) {
            read = readSequentialMCUs(reader, mcu, count, limits_);
        } else if (scan.spectralStart == 0) {
            read = readProgressiveDCMCUs(reader, mcu, count, limits_, scan.approximationHigh != 0);
        } else {
            Component& c = components_[scan.components.front()];
            const ProgressiveBand band{scan.spectralStart, scan.spectralEnd, scan.approximationHigh != 0};
            // This scan has one component and one block to an MCU, so MCU numbers serve directly
            // as places in `seen`. Each interval gets just its own blocks, and an end-of-band run
            // cannot reach into the next.
            read = readProgressiveACBlocks(reader, acTables_[static_cast<std::size_t>(c.acTable)], band, limits_,
                                           c.seen.subspan(static_cast<std::size_t>(first),
                                                          static_cast<std::size_t>(count)));
        }
        return read && reader.usedUp();
    }

    Bytes bytes_;
    Process process_ = Process::none;
    BlockLimits limits_;
    std::int64_t width_ = 0;
    std::int64_t height_ = 0;
    // Both start at 1, the least a factor can be, and only grow.
    int widest_ = 1;
    int tallest_ = 1;
    bool measured_ = false;
    std::vector<Component> components_;
    std::array<HuffmanTable, 4> dcTables_;
    std::array<HuffmanTable, 4> acTables_;
    std::array<bool, 4> quantTables_{};
    std::int64_t restartInterval_ = 0;
    // Must outlive the check, since the components' `seen` spans point into its buffers.
    Scratch& scratch_;
};

}  // namespace

bool holdsTogether(std::span<const std::uint8_t> bytes) {
    thread_local Scratch scratch;
    const auto verdict = Check(bytes, scratch).run();
    // The check is gone by now, so no span is left pointing into a buffer that this lets go.
    scratch.trim();
    return verdict ? *verdict : JPEGDecoding::decodesCleanly(bytes);
}

}  // namespace pelorin::JPEGScanCheck

#include "PelorinCore/Engine/JPEGScanCheck.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "PelorinCore/Engine/RasterImage.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"

namespace pelorin::JPEGScanCheck {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Enough MCUs to cross the first rows of a photo, a small part of its data.
constexpr std::int64_t firstMCUsDecoded = 512;
constexpr std::uint8_t markerPrefix = 0xFF;
constexpr std::uint8_t firstRestart = 0xD0;
constexpr std::uint8_t endOfImage = 0xD9;

// A table of canonical Huffman codes, decoded eight bits at a time where the code is that short.
class HuffmanTable {
public:
    // False for a table whose code lengths overflow the code space.
    bool define(Bytes counts, Bytes symbols) {
        int code = 0;
        int index = 0;
        fastLength_.fill(0);
        for (int length = 1; length <= 16; ++length) {
            const int count = counts[static_cast<std::size_t>(length - 1)];
            if (code + count > 1 << length) return false;
            firstCode_[length] = code;
            firstIndex_[length] = index;
            for (int i = 0; i < count; ++i, ++code, ++index) {
                if (length <= 8) {
                    const int shift = 8 - length;
                    for (int fill = 0; fill < 1 << shift; ++fill) {
                        const auto slot = static_cast<std::size_t>(code << shift | fill);
                        fastLength_[slot] = static_cast<std::uint8_t>(length);
                        fastSymbol_[slot] = symbols[static_cast<std::size_t>(index)];
                    }
                }
            }
            lastCode_[length] = count > 0 ? code - 1 : -1;
            code <<= 1;
        }
        symbols_.assign(symbols.begin(), symbols.end());
        defined_ = true;
        return true;
    }

    bool defined() const { return defined_; }

    // The symbol whose code the next sixteen bits begin with, and the code's length; length 0
    // when no code matches.
    std::pair<int, int> lookUp(std::uint32_t next16) const {
        const std::size_t fast = next16 >> 8;
        if (fastLength_[fast] != 0) return {fastSymbol_[fast], fastLength_[fast]};
        for (int length = 9; length <= 16; ++length) {
            const auto code = static_cast<int>(next16 >> (16 - length));
            if (code <= lastCode_[length]) {
                return {symbols_[static_cast<std::size_t>(firstIndex_[length] + code - firstCode_[length])], length};
            }
        }
        return {0, 0};
    }

private:
    bool defined_ = false;
    std::array<int, 17> firstCode_{};
    std::array<int, 17> firstIndex_{};
    std::array<int, 17> lastCode_{};
    std::array<std::uint8_t, 256> fastLength_{};
    std::array<std::uint8_t, 256> fastSymbol_{};
    std::vector<std::uint8_t> symbols_;
};

// The bits of one stretch of entropy-coded data between markers, stuffed zeros taken out. Past
// its end it gives one bits, as a decoder pads, and remembers that it did.
class BitReader {
public:
    explicit BitReader(Bytes data) : data_(data) {}

    std::uint32_t peek16() {
        fill();
        return static_cast<std::uint32_t>(buffer_ >> (bits_ - 16)) & 0xFFFF;
    }
    void skip(int count) { bits_ -= count; }
    void receive(int count) {
        fill();
        bits_ -= count;
    }
    bool overran() const { return padding_ > bits_; }
    // Whole data bytes not reached.
    std::int64_t bytesLeft() const {
        std::int64_t left = 0;
        for (std::size_t at = position_; at < data_.size(); at += data_[at] == markerPrefix ? 2 : 1) ++left;
        return left + std::max(0, bits_ - padding_) / 8;
    }

private:
    void fill() {
        while (bits_ <= 32) {
            std::uint8_t byte = markerPrefix;
            if (position_ < data_.size()) {
                byte = data_[position_];
                position_ += byte == markerPrefix ? 2 : 1;  // FF 00 stands for FF
            } else {
                padding_ += 8;
            }
            buffer_ = buffer_ << 8 | byte;
            bits_ += 8;
        }
    }

    Bytes data_;
    std::size_t position_ = 0;
    std::uint64_t buffer_ = 0;
    int bits_ = 0;
    int padding_ = 0;
};

struct Component {
    int id = 0;
    int horizontal = 1;
    int vertical = 1;
    int quantTable = 0;
    int dcTable = -1;
    int acTable = -1;
};

struct Headers {
    bool sequentialHuffman = false;
    bool otherProcess = false;
    int precision = 8;
    int width = 0;
    int height = 0;
    std::vector<Component> components;
    std::vector<std::size_t> scanComponents;  // indices into `components`
    int spectralStart = 0;
    int spectralEnd = 63;
    int approximation = 0;
    std::array<HuffmanTable, 4> dcTables;
    std::array<HuffmanTable, 4> acTables;
    std::array<bool, 4> quantTables{};
    std::int64_t restartInterval = 0;
    std::size_t dataStart = 0;  // after the first scan's header
};

bool readQuantTables(Bytes segment, Headers& headers) {
    for (std::size_t at = 0; at < segment.size();) {
        const int precision = segment[at] >> 4;
        const int table = segment[at] & 15;
        if (precision > 1 || table > 3) return false;
        at += 1 + (precision == 1 ? 128 : 64);
        if (at > segment.size()) return false;
        headers.quantTables[static_cast<std::size_t>(table)] = true;
    }
    return true;
}

bool readHuffmanTables(Bytes segment, Headers& headers) {
    for (std::size_t at = 0; at < segment.size();) {
        const int tableClass = segment[at] >> 4;
        const int table = segment[at] & 15;
        if (tableClass > 1 || table > 3 || at + 17 > segment.size()) return false;
        const Bytes counts = segment.subspan(at + 1, 16);
        std::size_t total = 0;
        for (const std::uint8_t count : counts) total += count;
        if (total > 256 || at + 17 + total > segment.size()) return false;
        auto& tables = tableClass == 0 ? headers.dcTables : headers.acTables;
        if (!tables[static_cast<std::size_t>(table)].define(counts, segment.subspan(at + 17, total))) return false;
        at += 17 + total;
    }
    return true;
}

bool readFrame(Bytes segment, Headers& headers) {
    if (segment.size() < 6) return false;
    headers.precision = segment[0];
    headers.height = RawSourceReader::readUInt16BE(segment, 1);
    headers.width = RawSourceReader::readUInt16BE(segment, 3);
    const std::size_t count = segment[5];
    if (count == 0 || count > 4 || segment.size() < 6 + 3 * count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const Bytes c = segment.subspan(6 + 3 * i, 3);
        headers.components.push_back({c[0], c[1] >> 4, c[1] & 15, c[2]});
    }
    return true;
}

bool readScan(Bytes segment, Headers& headers) {
    if (segment.empty()) return false;
    const std::size_t count = segment[0];
    if (count == 0 || count > 4 || segment.size() < 4 + 2 * count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const int id = segment[1 + 2 * i];
        const int tables = segment[2 + 2 * i];
        std::size_t index = 0;
        while (index < headers.components.size() && headers.components[index].id != id) ++index;
        if (index == headers.components.size()) return false;
        headers.components[index].dcTable = tables >> 4;
        headers.components[index].acTable = tables & 15;
        headers.scanComponents.push_back(index);
    }
    headers.spectralStart = segment[1 + 2 * count];
    headers.spectralEnd = segment[2 + 2 * count];
    headers.approximation = segment[3 + 2 * count];
    return true;
}

// The markers from SOI up to the first scan's data; nothing when they are malformed.
std::optional<Headers> readHeaders(Bytes bytes) {
    Headers headers;
    std::size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != markerPrefix) return std::nullopt;
        const std::uint8_t marker = bytes[at + 1];
        if (marker == markerPrefix) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0x01 || (marker >= firstRestart && marker < endOfImage)) {
            at += 2;  // markers without a length
            continue;
        }
        const auto length =
            static_cast<std::size_t>(RawSourceReader::readUInt16BE(bytes, static_cast<std::int64_t>(at) + 2));
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        const Bytes segment = bytes.subspan(at + 4, length - 2);
        bool sound = true;
        switch (marker) {
            case 0xDB: sound = readQuantTables(segment, headers); break;
            case 0xC4: sound = readHuffmanTables(segment, headers); break;
            case 0xDD:
                sound = segment.size() >= 2;
                if (sound) headers.restartInterval = RawSourceReader::readUInt16BE(segment, 0);
                break;
            case 0xDA:
                if (headers.components.empty() || !readScan(segment, headers)) return std::nullopt;
                headers.dataStart = at + 2 + length;
                return headers;
            default:
                if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                    // Every frame kind but the sequential Huffman-coded ones (progressive, lossless,
                    // arithmetic coding) is left to the decoder.
                    headers.sequentialHuffman = marker == 0xC0 || marker == 0xC1;
                    headers.otherProcess = !headers.sequentialHuffman;
                    sound = headers.components.empty() && readFrame(segment, headers);
                }
                break;
        }
        if (!sound) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

// The stretches of data between the scan's header, its restart markers and the EOI.
struct EntropySegments {
    std::vector<Bytes> stretches;
    bool endsImage = false;  // false: a marker that may begin more scans follows (tables, a DNL)
};

// Nothing when an FF byte inside the data is neither a stuffed zero nor the next restart marker
// nor the start of what may follow a scan, or when the data have no end.
std::optional<EntropySegments> splitEntropyData(Bytes bytes, std::size_t from) {
    EntropySegments segments;
    std::size_t stretchStart = from;
    for (std::size_t at = from; at + 1 < bytes.size();) {
        const auto* ff = static_cast<const std::uint8_t*>(std::memchr(bytes.data() + at, markerPrefix, bytes.size() - at - 1));
        if (ff == nullptr) break;
        at = static_cast<std::size_t>(ff - bytes.data());
        const std::uint8_t next = bytes[at + 1];
        if (next == 0x00) {
            at += 2;
            continue;
        }
        segments.stretches.push_back(bytes.subspan(stretchStart, at - stretchStart));
        const auto expected = static_cast<std::uint8_t>(firstRestart + (segments.stretches.size() - 1) % 8);
        if (next == expected) {
            at += 2;
            stretchStart = at;
            continue;
        }
        if (next == endOfImage && at + 2 == bytes.size()) {
            segments.endsImage = true;
            return segments;
        }
        // Tables, a comment or a height may stand between the scans of a file read elsewhere; any
        // other byte after FF (a restart marker out of turn, a stray code) breaks the data.
        const bool betweenScans =
            next == 0xC4 || (next >= 0xDA && next <= 0xDD) || next == 0xFE || (next >= 0xE0 && next <= 0xEF);
        if (!betweenScans) return std::nullopt;
        return segments;
    }
    return std::nullopt;  // no end
}

class ScanDecoder {
public:
    explicit ScanDecoder(const Headers& headers) : headers_(headers) {}

    // Decodes `count` MCUs from the start of `stretch`; with `wholeStretch`, they must also use up
    // all of its bytes.
    bool decode(Bytes stretch, std::int64_t count, bool wholeStretch) const {
        BitReader reader(stretch);
        for (std::int64_t mcu = 0; mcu < count; ++mcu) {
            for (const std::size_t index : headers_.scanComponents) {
                const Component& component = headers_.components[index];
                const int blocks = headers_.scanComponents.size() == 1 ? 1 : component.horizontal * component.vertical;
                for (int block = 0; block < blocks; ++block) {
                    if (!decodeBlock(reader, component)) return false;
                }
            }
            if (reader.overran()) return false;
        }
        return !wholeStretch || reader.bytesLeft() == 0;
    }

private:
    bool decodeBlock(BitReader& reader, const Component& component) const {
        const int largestDC = headers_.precision == 8 ? 11 : 15;
        const int largestAC = headers_.precision == 8 ? 10 : 14;
        const auto [dcSize, dcLength] = headers_.dcTables[static_cast<std::size_t>(component.dcTable)].lookUp(reader.peek16());
        if (dcLength == 0 || dcSize > largestDC) return false;
        reader.skip(dcLength);
        reader.receive(dcSize);
        const HuffmanTable& ac = headers_.acTables[static_cast<std::size_t>(component.acTable)];
        for (int k = 1; k < 64;) {
            const auto [symbol, length] = ac.lookUp(reader.peek16());
            if (length == 0) return false;
            reader.skip(length);
            const int run = symbol >> 4;
            const int size = symbol & 15;
            if (size == 0) {
                if (run != 15) return true;  // end of block
                k += 16;
                if (k > 64) return false;
                continue;
            }
            k += run;
            if (k > 63 || size > largestAC) return false;
            reader.receive(size);
            ++k;
        }
        return true;
    }

    const Headers& headers_;
};

std::int64_t ceilingDivision(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

// The MCUs the frame holds; nothing for a frame this check does not read.
std::optional<std::int64_t> mcuCount(const Headers& headers) {
    int widest = 1;
    int tallest = 1;
    for (const Component& c : headers.components) {
        if (c.horizontal < 1 || c.horizontal > 4 || c.vertical < 1 || c.vertical > 4) return std::nullopt;
        widest = std::max(widest, c.horizontal);
        tallest = std::max(tallest, c.vertical);
    }
    if (headers.components.size() == 1) {
        return ceilingDivision(headers.width, 8) * ceilingDivision(headers.height, 8);
    }
    return ceilingDivision(headers.width, 8 * widest) * ceilingDivision(headers.height, 8 * tallest);
}

}  // namespace

bool holdsTogether(std::span<const std::uint8_t> bytes) {
    const auto headers = readHeaders(bytes);
    if (!headers) return false;
    // A frame read elsewhere: progressive or arithmetic coding, the height left to a DNL marker,
    // several scans.
    const bool oneFullScan = headers->scanComponents.size() == headers->components.size();
    if (!headers->sequentialHuffman || headers->otherProcess || headers->height == 0 || !oneFullScan) {
        return RasterImage::decodes(bytes);
    }
    if (headers->width == 0 || (headers->precision != 8 && headers->precision != 12) ||
        headers->spectralStart != 0 || headers->spectralEnd != 63 || headers->approximation != 0) {
        return false;
    }
    for (const Component& c : headers->components) {
        const auto quant = static_cast<std::size_t>(c.quantTable);
        if (quant > 3 || !headers->quantTables[quant] || c.dcTable < 0 || c.dcTable > 3 || c.acTable < 0 ||
            c.acTable > 3 || !headers->dcTables[static_cast<std::size_t>(c.dcTable)].defined() ||
            !headers->acTables[static_cast<std::size_t>(c.acTable)].defined()) {
            return false;
        }
    }
    const auto mcus = mcuCount(*headers);
    if (!mcus) return false;
    const auto segments = splitEntropyData(bytes, headers->dataStart);
    if (!segments) return false;
    if (!segments->endsImage) return RasterImage::decodes(bytes);

    const auto& stretches = segments->stretches;
    const std::int64_t interval = headers->restartInterval > 0 ? headers->restartInterval : *mcus;
    if (static_cast<std::int64_t>(stretches.size()) != ceilingDivision(*mcus, interval)) return false;

    // The first MCUs, across as many restart intervals as they take, and the last interval whole.
    const ScanDecoder decoder(*headers);
    std::int64_t budget = firstMCUsDecoded;
    for (std::size_t i = 0; i < stretches.size() && budget > 0; ++i) {
        const std::int64_t inStretch = i + 1 == stretches.size() ? *mcus - interval * static_cast<std::int64_t>(i) : interval;
        const std::int64_t count = std::min(inStretch, budget);
        if (!decoder.decode(stretches[i], count, count == inStretch)) return false;
        budget -= count;
    }
    const std::int64_t lastCount = *mcus - interval * static_cast<std::int64_t>(stretches.size() - 1);
    return stretches.size() == 1 || decoder.decode(stretches.back(), lastCount, true);
}

}  // namespace pelorin::JPEGScanCheck

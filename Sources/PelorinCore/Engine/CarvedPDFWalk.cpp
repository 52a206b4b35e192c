#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <string_view>
#include <vector>

#include "PelorinCore/Engine/CarvedFormatWalks.hpp"

namespace pelorin::CarvedFormatWalks {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 5> endMarker{'%', '%', 'E', 'O', 'F'};
constexpr std::array<std::uint8_t, 6> objectEndKeyword{'e', 'n', 'd', 'o', 'b', 'j'};
constexpr std::array<std::uint8_t, 6> streamKeyword{'s', 't', 'r', 'e', 'a', 'm'};
constexpr std::array<std::uint8_t, 9> startXRefBytes{'s', 't', 'a', 'r', 't', 'x', 'r', 'e', 'f'};
constexpr std::string_view startXRefKeyword = "startxref";
// What is read of each part of a document's body to tell what it is; a stream's dictionary up to
// this long is read for its length.
constexpr std::int64_t partHead = 1024;
constexpr std::int64_t longestStreamDictionary = 65'536;
// "startxref", its offset and the line ends around them sit in the last few bytes before "%%EOF".
constexpr std::int64_t startXRefLookBack = 1024;
// A trailer or a cross-reference stream's dictionary, read whole.
constexpr std::int64_t sectionHead = 4096;
// Each entry of a cross-reference table is exactly 20 bytes, its line end included.
constexpr std::int64_t tableEntryLength = 20;
constexpr int longestChain = 64;
// How far the data of a stream of unknown length may reach when no "endobj" follows them.
constexpr std::int64_t unreadStreamGuess = 262'144;

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }
bool isDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::string_view textOf(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(static_cast<std::uint8_t>(text[at]))) ++at;
    return at;
}

// The decimal number at `at` (which moves past it); absent when no digit stands there or the
// number is implausibly long.
std::optional<std::int64_t> numberAt(std::string_view text, std::size_t& at) {
    constexpr std::size_t longestNumber = 15;
    const std::size_t begin = at;
    std::int64_t value = 0;
    while (at < text.size() && isDigit(static_cast<std::uint8_t>(text[at])) && at - begin < longestNumber) {
        value = value * 10 + (text[at++] - '0');
    }
    if (at == begin) return std::nullopt;
    return value;
}

// The value of "/Prev" in a dictionary's text; absent when the key is missing.
std::optional<std::int64_t> previousSection(std::string_view dictionary) {
    const std::size_t key = dictionary.find("/Prev");
    if (key == std::string_view::npos) return std::nullopt;
    std::size_t at = skipSpaces(dictionary, key + 5);
    return numberAt(dictionary, at);
}

class PDFStructure {
public:
    PDFStructure(const CarveSourceReads& reads, std::uint64_t start) : reads_(reads), start_(start) {}

    // Whether the "startxref" before the marker at `marker` leads to a cross-reference section,
    // and every section the chain of "/Prev" entries names is one too, all before the marker.
    bool endsConsistentChain(std::int64_t marker) const {
        const std::int64_t from = std::max<std::int64_t>(0, marker - startXRefLookBack);
        const auto tail = read(from, marker - from);
        if (!tail) return false;
        const std::string_view text = textOf(*tail);
        const std::size_t keyword = text.rfind(startXRefKeyword);
        if (keyword == std::string_view::npos) return false;
        std::size_t at = skipSpaces(text, keyword + startXRefKeyword.size());
        auto section = numberAt(text, at);
        if (!section || skipSpaces(text, at) != text.size()) return false;

        std::set<std::int64_t> visited;
        for (int step = 0; step < longestChain; ++step) {
            if (*section >= marker || !visited.insert(*section).second) return false;
            const auto next = sectionAt(*section, marker);
            if (!next) return false;  // not a cross-reference section
            if (!*next) return true;  // the oldest section
            section = *next;
        }
        return false;
    }

    // Whether more of the document follows `at`: an incremental update or the rest of a
    // linearized file begins with an object or a cross-reference table.
    bool continuesAt(std::int64_t at, std::int64_t limit) const {
        const auto head = read(at, std::min<std::int64_t>(64, limit - at));
        if (!head) return false;
        const std::string_view text = textOf(*head);
        std::size_t position = skipSpaces(text, 0);
        if (text.substr(position).starts_with("xref")) return true;
        return objectHeaderEnd(text, position).has_value();
    }

    // The objects, cross-reference tables, trailers and comment lines from the version line on,
    // each read whole, one right after the other, until one was cut or something else follows.
    PDFBody body(CarvedFooterSearch& footers, std::int64_t limit) const {
        PDFBody body;
        // Past a stream whose length was not read, the parts still chain, but nothing is checked.
        bool checking = true;
        std::int64_t reached = 0;
        for (std::int64_t at = 0; at < limit;) {
            const auto head = read(at, std::min(partHead, limit - at));
            if (!head) break;
            const std::string_view text = textOf(*head);
            const std::size_t position = skipSpaces(text, 0);
            if (position == text.size()) break;  // a stretch of nothing but spaces or zeros
            const std::int64_t part = at + static_cast<std::int64_t>(position);
            const std::string_view rest = text.substr(position);
            std::optional<std::int64_t> end;
            if (rest.starts_with("%")) {
                const std::size_t lineEnd = text.find_first_of("\r\n", position);
                if (lineEnd != std::string_view::npos) end = at + static_cast<std::int64_t>(lineEnd) + 1;
            } else if (rest.starts_with("xref") || rest.starts_with("trailer") || rest.starts_with("startxref")) {
                end = pastStartXRef(footers, part, limit);
            } else if (objectHeaderEnd(text, position)) {
                const auto object = objectAt(footers, part, limit);
                if (!object.whole) {
                    body.length = std::max(object.end, reached);
                    return body;
                }
                checking = checking && !object.lengthUnread;
                end = object.end;
            }
            if (!end) break;
            at = reached = *end;
            if (checking) body.checkedLength = reached;
        }
        body.length = reached;
        return body;
    }

    // Past the CR LF, LF or lone CR at `at`.
    std::int64_t pastLineEnd(std::int64_t at, std::int64_t limit) const {
        const auto next = read(at, std::min<std::int64_t>(2, limit - at));
        if (!next || next->empty()) return at;
        if ((*next)[0] == '\n') return at + 1;
        if ((*next)[0] != '\r') return at;
        return next->size() > 1 && (*next)[1] == '\n' ? at + 2 : at + 1;
    }

private:
    struct ObjectEnd {
        std::int64_t end = 0;
        // false: the object was cut, and `end` is as far as its surviving bytes reach.
        bool whole = false;
        // A stream whose length is not written in its dictionary (a reference to another object):
        // taken to end at the next "endobj", which may be another object's, or another document's.
        bool lengthUnread = false;
    };

    // A table and its trailer, or a lone "startxref", end after the offset that follows "startxref".
    std::optional<std::int64_t> pastStartXRef(CarvedFooterSearch& footers, std::int64_t at, std::int64_t limit) const {
        const auto found = footers.find(start_ + static_cast<std::uint64_t>(at), limit - at, startXRefBytes);
        if (!found || CarvedFormatWalks::findZeroFill(reads_, start_ + static_cast<std::uint64_t>(at), *found)) {
            return std::nullopt;
        }
        const std::int64_t keywordEnd = at + *found + std::ssize(startXRefBytes);
        const auto tail = read(keywordEnd, std::min<std::int64_t>(32, limit - keywordEnd));
        if (!tail) return std::nullopt;
        const std::string_view text = textOf(*tail);
        std::size_t position = skipSpaces(text, 0);
        if (!numberAt(text, position) || position == text.size()) return std::nullopt;
        return keywordEnd + static_cast<std::int64_t>(position);
    }

    // The object at `at` ends after its "endobj". A stream whose dictionary states its length must
    // be followed there by "endstream"; one that is not was cut, and its data reach no further
    // than that length. Nothing of an object reaches into cleared space.
    ObjectEnd objectAt(CarvedFooterSearch& footers, std::int64_t at, std::int64_t limit) const {
        const std::uint64_t from = start_ + static_cast<std::uint64_t>(at);
        const auto objectEnd = footers.find(from, limit - at, objectEndKeyword);
        const auto keyword = footers.find(from, objectEnd.value_or(limit - at), streamKeyword);
        std::int64_t dataStart = at;
        std::optional<std::int64_t> statedEnd;
        if (keyword) {
            dataStart = pastLineEnd(at + *keyword + std::ssize(streamKeyword), limit);
            if (const auto length = statedLength(at, *keyword)) statedEnd = dataStart + *length;
        }
        if (statedEnd && *statedEnd < limit) {
            if (const auto end = afterEndStream(*statedEnd, limit)) return {*end, true};
        }
        // Without an "endobj", the data of a stream of unknown length reach no further than a cut
        // file's guess.
        const bool lengthUnread = keyword && !statedEnd;
        const std::int64_t reach =
            std::min(statedEnd.value_or(limit), objectEnd ? at + *objectEnd + std::ssize(objectEndKeyword)
                                                : lengthUnread ? std::min(limit, dataStart + unreadStreamGuess)
                                                               : limit);
        const auto zeros = CarvedFormatWalks::findZeroFill(reads_, start_ + static_cast<std::uint64_t>(dataStart),
                                                           std::max<std::int64_t>(reach - dataStart, 0));
        if (zeros) return {dataStart + *zeros, false, lengthUnread};
        return {reach, objectEnd && !statedEnd, lengthUnread};
    }

    // The value of a direct "/Length" in the dictionary before the "stream" keyword `keyword`
    // bytes after the object's start; nothing for an indirect one.
    std::optional<std::int64_t> statedLength(std::int64_t at, std::int64_t keyword) const {
        if (keyword > longestStreamDictionary) return std::nullopt;
        const auto dictionary = read(at, keyword);
        if (!dictionary) return std::nullopt;
        const std::string_view text = textOf(*dictionary);
        const std::size_t key = text.find("/Length");
        if (key == std::string_view::npos) return std::nullopt;
        std::size_t position = skipSpaces(text, key + 7);
        const auto length = numberAt(text, position);
        const std::size_t next = skipSpaces(text, position);
        if (!length || (next < text.size() && isDigit(static_cast<std::uint8_t>(text[next])))) return std::nullopt;
        return length;
    }

    // Past "endstream" and "endobj" at `at`, with spaces before and between them.
    std::optional<std::int64_t> afterEndStream(std::int64_t at, std::int64_t limit) const {
        const auto tail = read(at, std::min<std::int64_t>(64, limit - at));
        if (!tail) return std::nullopt;
        const std::string_view text = textOf(*tail);
        std::size_t position = skipSpaces(text, 0);
        if (!text.substr(position).starts_with("endstream")) return std::nullopt;
        position = skipSpaces(text, position + 9);
        if (!text.substr(position).starts_with("endobj")) return std::nullopt;
        return at + static_cast<std::int64_t>(position) + 6;
    }

    std::optional<Bytes> read(std::int64_t offset, std::int64_t count) const {
        if (count <= 0) return std::nullopt;
        return reads_.readBytes(start_ + static_cast<std::uint64_t>(offset), count);
    }

    // "N G obj" at `at`: the position after it.
    static std::optional<std::size_t> objectHeaderEnd(std::string_view text, std::size_t at) {
        if (!numberAt(text, at)) return std::nullopt;
        const std::size_t generation = skipSpaces(text, at);
        if (generation == at) return std::nullopt;
        at = generation;
        if (!numberAt(text, at)) return std::nullopt;
        const std::size_t keyword = skipSpaces(text, at);
        if (keyword == at || !text.substr(keyword).starts_with("obj")) return std::nullopt;
        return keyword + 3;
    }

    // The section at `offset`: absent when none stands there, else its "/Prev" (absent inside
    // when it has none).
    std::optional<std::optional<std::int64_t>> sectionAt(std::int64_t offset, std::int64_t marker) const {
        const auto head = read(offset, std::min(sectionHead, marker - offset));
        if (!head) return std::nullopt;
        const std::string_view text = textOf(*head);
        const std::size_t begin = skipSpaces(text, 0);
        if (text.substr(begin).starts_with("xref")) {
            return tableTrailer(offset + static_cast<std::int64_t>(begin) + 4, marker);
        }
        // A cross-reference stream: an object whose dictionary has the type XRef.
        const auto dictionary = objectHeaderEnd(text, begin);
        if (!dictionary) return std::nullopt;
        const std::string_view rest = text.substr(*dictionary);
        const std::string_view streamDictionary = rest.substr(0, rest.find("stream"));
        if (streamDictionary.find("/XRef") == std::string_view::npos) return std::nullopt;
        return std::optional<std::optional<std::int64_t>>(previousSection(streamDictionary));
    }

    // Steps over the table's subsections ("first count" and count entries each) to its trailer.
    std::optional<std::optional<std::int64_t>> tableTrailer(std::int64_t at, std::int64_t marker) const {
        for (int subsection = 0; subsection < longestChain * 16 && at < marker; ++subsection) {
            const auto head = read(at, std::min(sectionHead, marker - at));
            if (!head) return std::nullopt;
            const std::string_view text = textOf(*head);
            std::size_t position = skipSpaces(text, 0);
            if (text.substr(position).starts_with("trailer")) {
                const std::size_t dictionaryEnd = text.find(startXRefKeyword, position);
                const std::string_view dictionary = text.substr(position, dictionaryEnd - position);
                return std::optional<std::optional<std::int64_t>>(previousSection(dictionary));
            }
            if (!numberAt(text, position)) return std::nullopt;
            const std::size_t countAt = skipSpaces(text, position);
            if (countAt == position) return std::nullopt;
            position = countAt;
            const auto count = numberAt(text, position);
            if (!count) return std::nullopt;
            position = skipSpaces(text, position);
            at += static_cast<std::int64_t>(position) + *count * tableEntryLength;
        }
        return std::nullopt;
    }

    const CarveSourceReads& reads_;
    std::uint64_t start_;
};

}  // namespace

bool opensPDF(const CarveSourceReads& reads, std::uint64_t start, std::int64_t maxLength) {
    // The version line, a comment line of binary bytes, and the first object or table.
    constexpr std::int64_t headLength = 1024;
    const auto head = reads.readBytes(start, std::min(maxLength, headLength));
    if (!head) return false;
    const std::string_view text = textOf(*head);
    std::size_t at = 5;  // past "%PDF-"
    if (!numberAt(text, at) || at >= text.size() || text[at++] != '.' || !numberAt(text, at)) return false;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at >= text.size() || (text[at] != '\r' && text[at] != '\n')) return false;
    for (at = skipSpaces(text, at); at < text.size() && text[at] == '%'; at = skipSpaces(text, at)) {
        at = text.find_first_of("\r\n", at);
        if (at == std::string_view::npos) return false;
    }
    if (text.substr(at).starts_with("xref")) return true;
    if (!numberAt(text, at)) return false;
    at = skipSpaces(text, at);
    if (!numberAt(text, at)) return false;
    return text.substr(skipSpaces(text, at)).starts_with("obj");
}

PDFBody walkPDFBody(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t start,
                    std::int64_t limit) {
    return PDFStructure(reads, start).body(footers, limit);
}

std::optional<PDFEnd> findPDFEnd(const CarveSourceReads& reads, CarvedFooterSearch& footers, std::uint64_t start,
                                 std::int64_t limit) {
    const PDFStructure structure(reads, start);
    std::optional<std::int64_t> lastEnd;
    std::optional<std::int64_t> lastConsistentEnd;
    bool continues = false;
    for (std::int64_t from = 0; from < limit;) {
        const auto found = footers.find(start + static_cast<std::uint64_t>(from), limit - from, endMarker);
        if (!found) break;
        const std::int64_t marker = from + *found;
        // The marker is a line of its own: the CR, LF or CR LF after it is part of the file.
        const std::int64_t end = structure.pastLineEnd(marker + std::ssize(endMarker), limit);
        lastEnd = end;
        if (structure.endsConsistentChain(marker)) lastConsistentEnd = end;
        continues = structure.continuesAt(end, limit);
        if (!continues) break;
        from = end;
    }
    if (!lastEnd) return std::nullopt;
    // Whatever follows the last end the walk trusts was part of the document and is lost with it.
    if (lastConsistentEnd) {
        const bool whole = *lastConsistentEnd == *lastEnd && !continues;
        return PDFEnd{*lastConsistentEnd, whole ? RescueIntegrity::excellent : RescueIntegrity::partial, true, false};
    }
    return PDFEnd{*lastEnd, continues ? RescueIntegrity::partial : RescueIntegrity::good, false, continues};
}

}  // namespace pelorin::CarvedFormatWalks

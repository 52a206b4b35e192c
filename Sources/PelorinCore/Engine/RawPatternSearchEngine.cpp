/*
 * Searches a disk or file for a byte pattern and reports each match with its offset, a readable
 * snippet and a hex dump. The query becomes bytes first, so a bad pattern throws before anything
 * is opened. The source is then read in large overlapping chunks, and a Search value tests each
 * position in the buffer. Matches are collected in source order and also handed to the callback as
 * they are found; cancelling returns those found so far.
 */
#include "PelorinCore/Engine/RawPatternSearchEngine.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <span>

#include "HostPlatform/Devices/UncachedIO.hpp"
#include "HostPlatform/HexDigit.hpp"
#include "HostPlatform/UnicodeText.hpp"
#include "PelorinCore/Engine/AlignedBuffer.hpp"
#include "PelorinCore/Engine/RawAccessHost.hpp"
#include "PelorinCore/Engine/RawSourceReader.hpp"
#include "PelorinCore/Models/FileCarvingError.hpp"
#include "PelorinCore/Models/RawPatternSearchError.hpp"
#include "HostPlatform/FileDescriptor.hpp"

namespace pelorin::RawPatternSearchEngine {
namespace {

// How far a full read moves the search on. The buffer is larger than this, and the excess is the
// overlap between chunks.
constexpr std::uint64_t chunkBytes = 4'194'304;  // 4 MiB
// A smaller requested context is raised to this minimum; the maximum is applied later, when the
// kept length of a match is worked out.
constexpr std::int64_t minimumContext = 512;
constexpr std::int64_t maximumContext = 65'536;
constexpr std::int64_t snippetRadius = 96;
constexpr std::int64_t hexLeadIn = 16;
constexpr std::int64_t hexBytes = 256;

using Bytes = std::vector<std::uint8_t>;

// Every "0x" and "0X" removed, then white space and the separators , : -.
std::string hexDigitsOf(std::string_view text) {
    // Prefixes go first, in a pass of their own, so that "0x4D, 0x5A" becomes "4D, 5A" and then
    // "4D5A".
    std::string withoutPrefixes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            ++i;
            continue;
        }
        withoutPrefixes += text[i];
    }
    std::string digits;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(withoutPrefixes.data());
    const auto length = static_cast<std::int32_t>(withoutPrefixes.size());
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // A malformed UTF-8 sequence gives a negative `c`. Its bytes stay in the result instead of
        // vanishing, so that bad input is not quietly shortened into a different pattern.
        if (c >= 0 && (u_isUWhiteSpace(c) || c == ',' || c == ':' || c == '-')) continue;
        digits.append(withoutPrefixes, static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
    }
    return digits;
}

// Case-insensitive patterns are lowered here once; the scan then folds only the source bytes A to
// Z. This lowering is what Search relies on when `foldCase` is set.
Bytes patternBytes(const std::string& query, RawSearchMode mode) {
    switch (mode) {
        case RawSearchMode::utf8CaseInsensitive: {
            const std::string lower = host::lowercased(query);
            return {lower.begin(), lower.end()};
        }
        case RawSearchMode::utf8Exact: return {query.begin(), query.end()};
        case RawSearchMode::hexBytes: break;
    }
    auto parsed = parseHexPattern(query);
    if (!parsed) throw RawPatternSearchError(RawPatternSearchError::InvalidHexPattern{query});
    return std::move(*parsed);
}

// Printable characters around `at`; line breaks and tabs read as blanks, anything else as a middle dot.
std::string extractPrintableSnippet(const std::uint8_t* bytes, std::int64_t at, std::int64_t limit,
                                    std::int64_t radius) {
    std::string text;
    // The window is cut at both ends of the buffer: a match at 10 with radius 96 covers bytes 0 to
    // 105.
    for (std::int64_t i = std::max<std::int64_t>(at - radius, 0); i < std::min(at + radius, limit); ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= 0x20 && byte <= 0x7E) {
            text += static_cast<char>(byte);
        } else if (byte == 9 || byte == 10 || byte == 13) {
            text += ' ';
        } else {
            text += "\u00B7";
        }
    }
    const auto first = text.find_first_not_of(" \t");
    // A window of nothing but blanks gives an empty snippet; this also keeps npos out of the
    // substring arithmetic below.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Compares the pattern with the bytes at one position. It holds the pattern by reference, so the
// pattern must outlive it and must not be empty. The two variants of the first byte reject most
// positions cheaply, before the loop and its folding. The caller must make sure that a whole
// pattern length is readable from `bytes`.
struct Search {
    const Bytes& pattern;
    bool foldCase;
    std::uint8_t first;
    std::uint8_t firstAlternative;

    bool matchesAt(const std::uint8_t* bytes) const {
        if (bytes[0] != first && bytes[0] != firstAlternative) return false;
        for (std::size_t k = 1; k < pattern.size(); ++k) {
            std::uint8_t byte = bytes[k];
            // Setting bit 0x20 turns 'A' (0x41) into 'a' (0x61). The range check is needed because
            // other bytes would change too: '[' (0x5B) would become '{' (0x7B) and match wrongly.
            if (foldCase && byte >= 0x41 && byte <= 0x5A) byte |= 0x20;
            if (byte != pattern[k]) return false;
        }
        return true;
    }
};

}  // namespace

std::optional<std::vector<std::uint8_t>> parseHexPattern(std::string_view text) {
    const std::string digits = hexDigitsOf(text);
    // Two digits make a byte, so "4D5A" gives 77 and 90, while "4D5" is refused rather than
    // padded.
    if (digits.empty() || digits.size() % 2 != 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = host::hexDigitValue(digits[i]);
        const int low = host::hexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

std::vector<RawPatternMatch> search(const std::string& sourcePath, std::optional<std::int32_t> sourceFD,
                                    std::string_view query, RawSearchMode mode, std::uint64_t startOffset,
                                    std::optional<std::uint64_t> maxLength, std::int64_t contextBytes,
                                    std::int64_t maxMatches, const std::function<bool()>& shouldCancel,
                                    const std::function<void(const RawPatternMatch&)>& onMatchFound) {
    // Trimming applies in every mode, so even an exact search cannot look for leading or trailing
    // white space.
    const std::string trimmed = host::trimmingWhitespaceAndNewlines(query);
    if (trimmed.empty()) throw RawPatternSearchError(RawPatternSearchError::EmptyPattern{});
    const Bytes pattern = patternBytes(trimmed, mode);
    if (pattern.empty()) throw RawPatternSearchError(RawPatternSearchError::EmptyPattern{});
    const auto patternLength = static_cast<std::int64_t>(pattern.size());

    host::FileDescriptor ownDescriptor;
    // A caller's descriptor is only borrowed; just the one opened here goes into `ownDescriptor`.
    // `sourcePath` is not opened when a descriptor is given.
    int fd = sourceFD && *sourceFD >= 0 ? *sourceFD : -1;
    if (fd < 0) {
        ownDescriptor.reset(RawAccessHost::current().openReadOnly(sourcePath));
        if (!ownDescriptor.isOpen()) {
            throw FileCarvingError(FileCarvingError::CannotOpenSource{sourcePath, errno});
        }
        fd = ownDescriptor.get();
    }
    host::disableCache(fd);

    const std::int64_t blockSize = RawSourceReader::blockSize(fd);
    const std::uint64_t sourceSize = RawSourceReader::measureByteSize(fd);
    std::vector<RawPatternMatch> hits;
    if (sourceSize == 0 || startOffset >= sourceSize) return hits;

    std::uint64_t end = sourceSize;
    // The subtraction tests for overflow before the sum is formed. A missing or zero `maxLength`,
    // or one that reaches past the source, means searching to the end.
    if (maxLength && *maxLength > 0 && *maxLength <= std::numeric_limits<std::uint64_t>::max() - startOffset &&
        startOffset + *maxLength < sourceSize) {
        end = startOffset + *maxLength;
    }

    // The overlap must hold a whole pattern, so that a match starting just before the chunk limit
    // is complete in the buffer. For a 4-byte pattern it is 4096 bytes, for one of 3000 bytes it
    // is 6000.
    const std::uint64_t bufferSize =
        chunkBytes + static_cast<std::uint64_t>(std::max<std::int64_t>(4096, 2 * patternLength));
    AlignedBuffer buffer(bufferSize, 4096);
    const std::int64_t context = std::max(contextBytes, minimumContext);
    const bool foldCase = mode == RawSearchMode::utf8CaseInsensitive;
    const std::uint8_t first = pattern[0];
    const bool lowerLetter = first >= 'a' && first <= 'z';
    // Subtracting 32 gives the capital: 'm' (109) pairs with 'M' (77). Without folding, or when
    // the pattern starts with something other than a to z, both variants are the same byte.
    const Search matcher{pattern, foldCase, first,
                         foldCase && lowerLetter ? static_cast<std::uint8_t>(first - 32) : first};
    const auto hitCount = [&] { return static_cast<std::int64_t>(hits.size()); };

    for (std::uint64_t position = startOffset; position < end && hitCount() < maxMatches;) {
        if (shouldCancel && shouldCancel()) break;
        const auto count = static_cast<std::int64_t>(std::min(end - position, bufferSize));
        const std::int64_t got = RawSourceReader::preadAligned(fd, buffer.data(), count, position, blockSize);
        if (got <= 0) {
            // An unreadable place is stepped over, at least 4096 bytes at a time, so that one bad
            // area does not end the search.
            position += static_cast<std::uint64_t>(std::max<std::int64_t>(blockSize, 4096));
            continue;
        }
        const bool lastChunk = position + static_cast<std::uint64_t>(got) >= end;
        // Except in the last chunk, matches may start only within the first 4 MiB; the rest of a
        // full read is there to complete them. A 4-byte match at buffer index 4,194,302 ends in
        // the overlap and is found now. One at 4,194,304 is left to the next round, which starts
        // exactly there, so it is not reported twice.
        const std::int64_t scanLimit = lastChunk ? got : std::min<std::int64_t>(got, chunkBytes);
        // Requiring the whole pattern to fit within `got` keeps matchesAt inside the bytes just
        // read, not stale ones from an earlier chunk.
        for (std::int64_t i = 0; i < scanLimit && i + patternLength <= got && hitCount() < maxMatches;) {
            if (!matcher.matchesAt(buffer.data() + i)) {
                ++i;
                continue;
            }
            const std::uint64_t matchOffset = position + static_cast<std::uint64_t>(i);
            // Clearing the low 12 bits rounds down to a multiple of 4096. A match at 9,900 in a
            // source of 10,000 bytes gets sector offset 8192, and a context of 4096 is cut to the
            // 1,808 bytes left. The subtraction cannot wrap, because the match lies inside the
            // source.
            const std::uint64_t sectorOffset = matchOffset & ~std::uint64_t{0xFFF};
            const auto kept = std::min<std::uint64_t>({static_cast<std::uint64_t>(context), sourceSize - sectorOffset,
                                                       static_cast<std::uint64_t>(maximumContext)});
            // Starting 16 bytes early puts the match at the beginning of the second dump row.
            // Nearer to the buffer's start the dump begins at the buffer's first byte, and it
            // never runs past the bytes read.
            const std::int64_t dumpStart = std::max<std::int64_t>(i - hexLeadIn, 0);
            const std::int64_t dumpEnd = std::min(dumpStart + hexBytes, got);
            RawPatternMatch match(host::Uuid::random(), matchOffset, sectorOffset, static_cast<std::int64_t>(kept),
                                  extractPrintableSnippet(buffer.data(), i, got, snippetRadius),
                                  RawSourceReader::formatHexDump(
                                      std::span<const std::uint8_t>(buffer.data() + dumpStart,
                                                                    static_cast<std::size_t>(dumpEnd - dumpStart)),
                                      position + static_cast<std::uint64_t>(dumpStart), hexBytes),
                                  trimmed);
            hits.push_back(match);
            if (onMatchFound) onMatchFound(hits.back());
            // Continues behind the match, so matches within a chunk do not overlap: "aa" in "aaaa"
            // is found at 0 and 2.
            i += patternLength;
        }
        // Moves on by what was scanned, not by what was read, so the overlap is read again as the
        // start of the next chunk.
        position += static_cast<std::uint64_t>(scanLimit);
    }
    return hits;
}

}  // namespace pelorin::RawPatternSearchEngine

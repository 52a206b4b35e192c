// What a finished scan can be turned into: CSV rows, a rescue mapfile, and the files that lie on
// its problematic blocks.

#include <fmt/format.h>
#include <fmt/printf.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "DrevonCore/Engine/SurfaceLatencyScanner.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "HostPlatform/UnicodeText.hpp"

namespace drevon {
namespace {

int severityRank(SurfaceLatencyTier tier) {
    return tier == SurfaceLatencyTier::untested ? 0 : static_cast<int>(tier) - 1;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// Names and paths come from outside (a device's model, a file name) and may hold any byte. Every line
// of an export is one record, so control characters are written as C escapes ("\\u202E" for a
// bidirectional override or isolate, or a C1 control) and a backslash as two: a newline in a name can
// neither start a forged line nor hide in a CSV field, a name cannot reorder what a reader of the line
// sees, and it can still be read back exactly.
std::string escapedForLine(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::string out;
    out.reserve(text.size());
    for (std::int32_t at = 0; at < length;) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0 && c < 0x80 && host::isControlCharacter(static_cast<char32_t>(c))) {
                    out += fmt::format("\\x{:02X}", c);
                } else if (c >= 0x80 && host::isControlCharacter(static_cast<char32_t>(c))) {
                    out += fmt::format("\\u{:04X}", c);
                } else {
                    out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
                }
        }
    }
    return out;
}

std::string doubledQuotes(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out;
}

// The scan record keeps the system's device path ("/dev/rdisk22"); the reader is told the node behind it
// ("/dev/loop7 (disk22)"), after the target's name unless that name is only the path's last part ("rdisk22").
std::string targetLine(const SurfaceScanSummary& summary) {
    const auto shown = host::shownDevicePath(summary.targetPath);
    if (summary.targetDisplayName == shown ||
        (shown != summary.targetPath &&
         std::filesystem::path(summary.targetPath).filename() == summary.targetDisplayName)) {
        return "# Target: " + escapedForLine(shown);
    }
    return "# Target: " + escapedForLine(summary.targetDisplayName) + " (" + escapedForLine(shown) + ")";
}

const std::vector<SurfaceBlockSample>& mapSamples(const SurfaceScanSummary& summary) {
    return summary.cellSamples.empty() ? summary.problematicBlocks : summary.cellSamples;
}

struct MapBlock {
    std::uint64_t pos;
    std::uint64_t size;
    char status;
};

// The byte ranges a sample read ('+') and could not read ('-'). A sample saved before scans kept
// their ranges stands for its own offset and length.
void addSampleRanges(const SurfaceBlockSample& s, std::vector<MapBlock>& read, std::vector<MapBlock>& failed) {
    if (!s.readRange) {
        const auto size = static_cast<std::uint64_t>(std::max<std::int64_t>(s.byteLength, 512));
        (s.tier == SurfaceLatencyTier::badBlock ? failed : read).push_back({s.byteOffset, size, 0});
        return;
    }
    read.push_back({s.readRange->offset, s.readRange->length, 0});
    if (s.unreadableRanges) {
        for (const auto& range : *s.unreadableRanges) failed.push_back({range.offset, range.length, 0});
    }
}

// The mapfile reader wants blocks in position order, without overlaps and without holes from 0 on:
// a byte is '-' when any read of it failed, '+' when it was read, '?' when no read reached it.
std::vector<MapBlock> mapBlocks(const std::vector<SurfaceBlockSample>& samples) {
    std::vector<MapBlock> read;
    std::vector<MapBlock> failed;
    for (const auto& s : samples) addSampleRanges(s, read, failed);

    struct Edge {
        std::uint64_t at;
        int readDelta;
        int failedDelta;
    };
    std::vector<Edge> edges;
    const auto addEdges = [&](const std::vector<MapBlock>& ranges, bool isFailed) {
        for (const auto& r : ranges) {
            if (r.size == 0) continue;
            const std::uint64_t end = r.pos + std::min(r.size, UINT64_MAX - r.pos);
            edges.push_back({r.pos, isFailed ? 0 : 1, isFailed ? 1 : 0});
            edges.push_back({end, isFailed ? 0 : -1, isFailed ? -1 : 0});
        }
    };
    addEdges(read, false);
    addEdges(failed, true);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.at < b.at; });

    std::vector<MapBlock> blocks;
    const auto append = [&](std::uint64_t from, std::uint64_t to, char status) {
        if (to <= from) return;
        if (!blocks.empty() && blocks.back().status == status) {
            blocks.back().size += to - from;
        } else {
            blocks.push_back({from, to - from, status});
        }
    };
    std::uint64_t cursor = 0;
    int reading = 0;
    int failing = 0;
    for (const auto& edge : edges) {
        append(cursor, edge.at, failing > 0 ? '-' : reading > 0 ? '+' : '?');
        cursor = std::max(cursor, edge.at);
        reading += edge.readDelta;
        failing += edge.failedDelta;
    }
    return blocks;
}

}  // namespace

void toJson(host::Json& out, const AffectedFileSummary& v) {
    host::JsonObjectWriter{out}("filePath", v.filePath)("worstTier", v.worstTier)("badBlockCount", v.badBlockCount)(
        "slowBlockCount", v.slowBlockCount)("maxLatencyMs", v.maxLatencyMs);
}

void fromJson(const host::Json& in, AffectedFileSummary& v) {
    host::JsonObjectReader{in}("filePath", v.filePath)("worstTier", v.worstTier)("badBlockCount", v.badBlockCount)(
        "slowBlockCount", v.slowBlockCount)("maxLatencyMs", v.maxLatencyMs);
}

std::string SurfaceLatencyScanner::exportCSV(const SurfaceScanSummary& summary, bool onlyProblematic) {
    const auto& rows =
        onlyProblematic || summary.cellSamples.empty() ? summary.problematicBlocks : summary.cellSamples;
    std::vector<std::string> lines;
    lines.reserve(rows.size() + 1);
    lines.emplace_back("block_index,lba_512,byte_offset_hex,length_bytes,latency_ms,throughput_mbps,tier,errno,file_path");
    // A row names the bytes the mapfile gives the sample's status: where its reads failed, one row per
    // unreadable range, not the start of its cell.
    for (const auto& s : rows) {
        const auto errnoText = s.errnoCode ? std::to_string(*s.errnoCode) : std::string();
        const auto pathText = s.filePath ? doubledQuotes(escapedForLine(*s.filePath)) : std::string();
        for (const auto& range : s.locatedRanges()) {
            lines.push_back(fmt::sprintf("%d,%llu,0x%llX,%llu,%.3f,%.2f,%s,%s,\"%s\"", s.index, range.offset / 512,
                                         range.offset, range.length, s.latencyMs, s.throughputMBps, labelEN(s.tier),
                                         errnoText, pathText));
        }
    }
    return joinLines(lines);
}

std::string SurfaceLatencyScanner::exportDDRescueMapfile(const SurfaceScanSummary& summary) {
    if (isFileBased(summary.mode)) throw SurfaceScanError::mapNeedsRawScan(summary.targetPath);
    std::vector<std::string> lines = {
        "# Mapfile generated by Drevon (Brantovel Suite)",
        targetLine(summary),
        "# current_pos  current_status  current_pass",
        "0x00000000     +               1",
        "#      pos        size  status",
    };
    for (const auto& block : mapBlocks(mapSamples(summary))) {
        lines.push_back(fmt::sprintf("0x%010llX  0x%08llX  %c", block.pos, block.size, block.status));
    }
    return joinLines(lines);
}

std::vector<AffectedFileSummary> SurfaceLatencyScanner::extractAffectedFiles(const SurfaceScanSummary& summary) {
    std::vector<AffectedFileSummary> files;
    std::map<std::string, std::size_t> byPath;
    for (const auto& s : summary.problematicBlocks) {
        if (!s.filePath || s.filePath->empty()) continue;
        auto [it, added] = byPath.try_emplace(*s.filePath, files.size());
        if (added) files.push_back({*s.filePath, s.tier, 0, 0, 0});
        auto& file = files[it->second];
        if (severityRank(s.tier) > severityRank(file.worstTier)) file.worstTier = s.tier;
        ++(s.tier == SurfaceLatencyTier::badBlock ? file.badBlockCount : file.slowBlockCount);
        file.maxLatencyMs = std::max(file.maxLatencyMs, s.latencyMs);
    }
    std::stable_sort(files.begin(), files.end(), [](const AffectedFileSummary& a, const AffectedFileSummary& b) {
        if (a.badBlockCount != b.badBlockCount) return a.badBlockCount > b.badBlockCount;
        if (severityRank(a.worstTier) != severityRank(b.worstTier))
            return severityRank(a.worstTier) > severityRank(b.worstTier);
        return a.maxLatencyMs > b.maxLatencyMs;
    });
    return files;
}

std::string SurfaceLatencyScanner::exportAffectedFilesManifest(const SurfaceScanSummary& summary) {
    const auto files = extractAffectedFiles(summary);
    std::vector<std::string> lines = {
        "# Drevon — Affected Files Rescue Priority List",
        targetLine(summary),
        fmt::format("# Unique Affected Files: {}", files.size()),
        "# Priority Order: UNREADABLE BAD BLOCKS first, then >500ms CRITICAL DELAYS, then >100ms VERY SLOW",
        "",
    };
    for (const auto& f : files) {
        lines.push_back(fmt::sprintf("[%s] bad=%d slow=%d max=%.1fms | %s", labelEN(f.worstTier), f.badBlockCount,
                                     f.slowBlockCount, f.maxLatencyMs, escapedForLine(f.filePath)));
    }
    return joinLines(lines);
}

}  // namespace drevon

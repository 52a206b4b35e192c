/*
 * Renders the sections that follow the drive cards: surface scan, filesystem verification, stress
 * test and top writers. Each public function turns one result into a self-contained card and keeps
 * no state between calls. The surface section is the largest: it joins the tier counts, the heat
 * map from renderSurfaceHeatmapSVG and a table of problem blocks. Names, paths and messages are
 * escaped where they enter the markup, while numbers, labels and finished pieces are inserted
 * directly.
 */
#include <fmt/format.h>
#include <fmt/printf.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "DrevonCore/Services/DiskHealthReportBuilder.hpp"
#include "DrevonCore/Services/DiskHealthReportFragments.hpp"
#include "HostPlatform/Disks/DiskAliases.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace drevon::DiskHealthReportBuilder::fragments {

namespace {

// Labels go into the markup without escaping, unlike text from the results, so an opening angle
// bracket in one would be read as the start of a tag.
constexpr ReportLabel surfaceTitle{"Surface & Bad-Sector Latency Map", "Yüzey & Bozuk Sektör Tarama Haritası"};
constexpr ReportLabel badBlocksLabel{"Bad Blocks", "Bozuk Sektör"};
constexpr ReportLabel sectorLogTitle{"Slow & Bad Sector Log", "Yavaş / Bozuk Sektör Kayıtları"};
constexpr ReportLabel blockColumn{"Block", "Blok"};
constexpr ReportLabel lengthColumn{"Length", "Uzunluk"};
constexpr ReportLabel latencyColumn{"Latency", "Gecikme"};
constexpr ReportLabel tierColumn{"Tier", "Seviye"};
constexpr ReportLabel detailColumn{"Detail", "Detay"};
constexpr ReportLabel verificationTitle{"Filesystem Integrity Verification", "Dosya Sistemi Doğrulama (İlk Yardım)"};
constexpr ReportLabel stressTitle{"Throughput & Thermal Stress Test (O_DIRECT)",
                                  "Hız & Termal Yavaşlama Testi (O_DIRECT)"};
constexpr ReportLabel seqReadLabel{"Seq Read", "Sıralı Okuma"};
constexpr ReportLabel seqWriteLabel{"Seq Write", "Sıralı Yazma"};
constexpr ReportLabel randomReadLabel{"4K Read IOPS", "4K Okuma IOPS"};
constexpr ReportLabel accessTimeLabel{"4K Access Time", "Erişim Gecikmesi"};
constexpr ReportLabel thermalDeltaLabel{"Thermal Delta", "Sıcaklık Değişimi"};
constexpr ReportLabel throttlingLabel{"Throttling", "Termal Kısma"};
constexpr ReportLabel throttlingDetected{"Detected", "Tespit Edildi"};
constexpr ReportLabel throttlingNone{"None", "Yok"};
constexpr ReportLabel writersTitle{"Top SSD TBW Writing Processes", "En Çok SSD Yazan Süreçler (TBW Tüketimi)"};
constexpr ReportLabel processColumn{"Process", "Uygulama / Süreç"};
constexpr ReportLabel writtenColumn{"Written", "Yazılan"};
constexpr ReportLabel readColumn{"Read", "Okunan"};

// Bounds the log however many problem blocks a scan holds: of 250, the first 100 are shown.
constexpr std::size_t maxSectorLogRows = 100;
constexpr std::size_t maxWriterRows = 10;

std::string sectorLogRow(const SurfaceBlockSample& block, bool turkish) {
    // One detail per row, by priority: the file path if known, else the error number, else a dash.
    // A block with both a path and an error number shows only the path.
    std::string detail;
    if (block.filePath) {
        detail = *block.filePath;
    } else if (block.errnoCode) {
        detail = fmt::format("errno={}", *block.errnoCode);
    } else {
        detail = absentValue;
    }
    // Where the reads failed, every range as the scan's CSV and mapfile name it, not where its cell starts.
    std::string located;
    for (const auto& range : block.locatedRanges()) {
        // The offset counts bytes. The LBA is in units of 512 bytes whatever sector size the drive
        // uses, and the hex figure is the byte offset itself: 1048576 prints as "LBA 2048
        // (0x100000)". The line-break tag comes before every range but the first, when the text is
        // still empty.
        located += fmt::format("{}LBA {} (0x{}) · {} B", located.empty() ? "" : "<br>", range.offset / 512,
                               fmt::sprintf("%llX", range.offset), range.length);
    }
    // The located text goes in unescaped because it holds only numbers, fixed words and line-break
    // tags; escaping it would print those tags. The detail may be a file path, so it is escaped.
    return fmt::format(
        "<tr>\n  <td class=\"mono\">#{}</td>\n  <td class=\"mono\">{}</td>\n  <td class=\"mono\">{}</td>\n"
        "  <td>{}</td>\n  <td class=\"mono\">{}</td>\n</tr>",
        block.index, located, fmt::sprintf("%.1f ms", block.latencyMs), escapeHTML(turkish ? labelTR(block.tier) : labelEN(block.tier)),
        escapeHTML(detail));
}

std::string sectorLog(const std::vector<SurfaceBlockSample>& blocks, bool turkish) {
    // Without problem blocks the heading disappears along with the table.
    if (blocks.empty()) return {};
    // Five columns, matching the cells of sectorLogRow: block, location with length, latency,
    // tier, detail.
    std::string out = fmt::format(
        "<h3>{}</h3>\n<table>\n  <thead><tr><th>{}</th><th>LBA / Offset · {}</th><th>{}</th><th>{}</th>"
        "<th>{}</th></tr></thead>\n  <tbody>",
        sectorLogTitle.in(turkish), blockColumn.in(turkish), lengthColumn.in(turkish), latencyColumn.in(turkish),
        tierColumn.in(turkish), detailColumn.in(turkish));
    // The smaller of the two counts keeps the index inside short lists. Nothing is sorted here, so
    // the order of the list decides which blocks make the cut.
    const std::size_t shown = std::min(blocks.size(), maxSectorLogRows);
    for (std::size_t i = 0; i < shown; ++i) out += sectorLogRow(blocks[i], turkish);
    out += "</tbody>\n</table>";
    return out;
}

// The rise from start to peak; a cooling drive shows +0, never a negative rise.
std::string temperatureText(const ThermalStressResult& result) {
    // Both readings are needed; with only one there is no rise to state, and the cell shows a
    // dash.
    if (!result.tempStartCelsius || !result.tempPeakCelsius) return std::string(absentValue);
    const std::int64_t start = *result.tempStartCelsius;
    const std::int64_t peak = *result.tempPeakCelsius;
    // From 40 to a peak of 52 reads "40°C → 52°C (Δ +12°C)"; from 45 to 43 reads "45°C → 43°C (Δ
    // +0°C)". The plus sign is fixed text, which is why the difference must not go below zero.
    return fmt::format("{}°C → {}°C (Δ +{}°C)", start, peak, peak > start ? peak - start : 0);
}

// The formatter is given a signed 64-bit count, so larger values are first limited to
// 9223372036854775807; a bare cast would turn them into negative sizes.
std::string byteText(std::uint64_t bytes) {
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return vyra::VyraByteFormatter::format(static_cast<std::int64_t>(std::min(bytes, largest)));
}

// A kernel thread has no executable to show; what stands there is that its bytes are written for others, which
// the writers' own figures hold too.
std::string writerRow(const ProcessDiskIOItem& writer, bool turkish) {
    const auto under = writer.writesForOthers()
                           ? std::string(turkish ? "[başkaları için] başka süreçlerin yazdığını yazar"
                                                 : "[for others] writes what other processes wrote")
                           : writer.executablePath;
    // Four cells in the order of the header in writersSection: PID, process, written, read. The
    // process cell holds the name with the path or the explanatory text beneath it.
    return fmt::format(
        "<tr><td class=\"mono\">{}</td><td><strong>{}</strong><div class=\"muted\">{}</div></td>"
        "<td class=\"mono\">{}</td><td class=\"mono\">{}</td></tr>",
        writer.pid, escapeHTML(writer.processName), escapeHTML(under), escapeHTML(byteText(writer.bytesWritten)),
        escapeHTML(byteText(writer.bytesRead)));
}

// A check that could not run is shown as a warning, neither the pass colour nor the fault colour.
std::string_view verificationColor(const VolumeVerifyReport& report) {
    // A pass is tested first, so wasNotChecked matters only for a report that did not pass: green
    // for passed, amber for not checked, red for the rest.
    if (report.passed) return severityColour(SmartAttributeSeverity::ok);
    return severityColour(report.wasNotChecked() ? SmartAttributeSeverity::warning : SmartAttributeSeverity::critical);
}

}  // namespace

std::string surfaceSection(const SurfaceScanSummary& scan, bool turkish) {
    // The device path goes through shownDevicePath before escaping, so the card prints the form
    // meant for display and not necessarily the raw target path.
    std::string out =
        fmt::format("<section class=\"card\">\n  <h2>{}</h2>\n  <div class=\"meta\">{} · {} · {}",
                    surfaceTitle.in(turkish), escapeHTML(scan.targetDisplayName),
                    escapeHTML(host::shownDevicePath(scan.targetPath)),
                    escapeHTML(turkish ? titleTR(scan.mode) : titleEN(scan.mode)));
    out += fmt::format("</div>\n  <p class=\"verdict\">{}",
                       escapeHTML(turkish ? scan.surfaceVerdictTR() : scan.surfaceVerdictEN()));
    // The comparison signs are written as entities because this text is markup and never passes
    // through escapeHTML. The six arguments must keep the order of the boxes, from the fastest
    // tier to bad blocks, or counts would appear under the wrong range.
    out += fmt::format(
        "</p>\n  <div class=\"metrics-grid\">\n"
        "    <div class=\"metric\"><span>&lt; 5 ms</span><strong>{}</strong></div>\n"
        "    <div class=\"metric\"><span>5–20 ms</span><strong>{}</strong></div>\n"
        "    <div class=\"metric\"><span>20–100 ms</span><strong>{}</strong></div>\n"
        "    <div class=\"metric\"><span>100–500 ms</span><strong>{}</strong></div>\n"
        "    <div class=\"metric\"><span>&gt; 500 ms</span><strong>{}</strong></div>\n"
        "    <div class=\"metric\"><span>{}</span><strong style=\"color:#EF4444;\">{}",
        scan.excellentCount, scan.goodCount, scan.slowCount, scan.verySlowCount, scan.criticalDelayCount,
        badBlocksLabel.in(turkish), scan.badBlockCount);
    out += "</strong></div>\n  </div>\n  <div class=\"svg-wrap\">";
    // The map draws every entry of cellTiers, while the log below lists only the problem blocks.
    // Without cells the framed box stays, but empty.
    out += renderSurfaceHeatmapSVG(scan.cellTiers);
    out += "</div>\n  ";
    out += sectorLog(scan.problematicBlocks, turkish);
    out += "\n</section>";
    return out;
}

// The checker's raw output is placed in a preformatted block, which keeps its line breaks and
// spacing; it is escaped so that angle brackets in it show as text. The verdict's colour comes
// from verificationColor, its wording from the report's summary in the chosen language.
std::string verificationSection(const VolumeVerifyReport& report, bool turkish) {
    return fmt::format(
        "<section class=\"card\">\n  <h2>{}</h2>\n  <div class=\"meta\">{} ({}) · {}</div>\n"
        "  <p class=\"verdict\" style=\"color:{};\">{}</p>\n  <pre class=\"log\">{}</pre>\n</section>",
        verificationTitle.in(turkish), escapeHTML(report.volumeName), escapeHTML(report.targetIdentifier),
        fmt::sprintf("%.1fs", report.elapsedSeconds), verificationColor(report),
        escapeHTML(turkish ? report.summaryTR : report.summaryEN), escapeHTML(report.rawOutput));
}

std::string stressSection(const ThermalStressResult& result, bool turkish) {
    const auto& benchmark = result.benchmark;
    // The order of this list is the order on the page. metric does not escape, so the temperature
    // text is escaped here; the other values are printf-formatted numbers or fixed labels.
    const std::vector<std::string> metrics{
        metric(seqReadLabel.in(turkish), fmt::sprintf("%.0f MB/s", benchmark.sequentialReadMBps)),
        metric(seqWriteLabel.in(turkish), fmt::sprintf("%.0f MB/s", benchmark.sequentialWriteMBps)),
        metric(randomReadLabel.in(turkish), fmt::sprintf("%.0f", benchmark.random4KReadIOPS)),
        metric(accessTimeLabel.in(turkish), fmt::sprintf("%.2f ms", result.randomReadAccessTimeMs)),
        metric(thermalDeltaLabel.in(turkish), escapeHTML(temperatureText(result))),
        metric(throttlingLabel.in(turkish),
               (result.throttlingDetected ? throttlingDetected : throttlingNone).in(turkish)),
    };
    // Sample size is shown in MiB although the throughput figures above use MB/s. fmt::join reads
    // the vector during this call, which is why the cells are kept in a named local.
    return fmt::format(
        "<section class=\"card\">\n  <h2>{}</h2>\n  <div class=\"meta\">{} · {} MiB · {}</div>\n"
        "  <div class=\"metrics-grid\">\n    {}\n  </div>\n</section>",
        stressTitle.in(turkish), escapeHTML(benchmark.volumeName), benchmark.sampleSizeMB,
        fmt::sprintf("%.1fs", benchmark.elapsedSeconds), fmt::join(metrics, "\n    "));
}

std::string writersSection(const std::vector<ProcessDiskIOItem>& writers, bool turkish) {
    if (writers.empty()) return {};
    std::vector<std::string> rows;
    // Takes writers from the front of the list without sorting, so the caller must pass them in
    // the order they should rank.
    const std::size_t shown = std::min(writers.size(), maxWriterRows);
    for (std::size_t i = 0; i < shown; ++i) rows.push_back(writerRow(writers[i], turkish));
    return fmt::format(
        "<section class=\"card\">\n  <h2>{}</h2>\n  <table>\n    <thead><tr><th>PID</th><th>{}</th><th>{}</th>"
        "<th>{}</th></tr></thead>\n    <tbody>{}</tbody>\n  </table>\n</section>",
        writersTitle.in(turkish), processColumn.in(turkish), writtenColumn.in(turkish), readColumn.in(turkish),
        fmt::join(rows, "\n"));
}

}  // namespace drevon::DiskHealthReportBuilder::fragments

/*
 * Turns one memory summary into finished texts, colours, fractions and commands, so the widgets
 * only have to draw them. The pill and the card are built independently and rank their colours by
 * different rules, so a change to one does not carry over to the other. The card's status colour
 * also tints its virtual-memory gauge. Absent badges and details are empty optionals rather than
 * empty strings, and the results keep no reference to the summary.
 */
#include "VyraKit/Design/VyraVirtualMemoryBadgeContent.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace vyra {
namespace {

using VyraByteFormatter::format;

std::string joined(const std::vector<std::string>& names) {
    return fmt::format("{}", fmt::join(names, ", "));
}

// Lets a list without names, which `joined` turns into an empty text, drop its detail line instead
// of leaving a blank one.
std::optional<std::string> nonEmpty(std::string text) {
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

// The summary's percentages stay within 0 to 100, so they always round to a whole number.
std::string percent(double value) { return fmt::format("{}%", std::llround(value)); }

// The first match wins: critical pressure hides an active expansion, and an expansion hides swap
// in use. Unlike the pill, the card gives "warning" pressure no colour of its own, so with no
// expansion and no swap in use it stays at success.
VyraColor cardStatusColor(const VyraVirtualMemorySummary& summary) {
    if (summary.pressureLevel == "critical") return VyraGlassTokens::danger();
    if (summary.isKestrinVirtualExpansionActive()) return VyraSuiteColors::expansionViolet();
    if (summary.swapUsedBytes >= 1) return VyraSuiteColors::swapCyan();
    return VyraGlassTokens::success();
}

// `text` picks the wording for the language its caller has already bound. The order of the four
// entries is the order in which the card adds them to its grid.
std::array<VyraMemoryStatPill, 4> statPills(const VyraVirtualMemorySummary& summary,
                                            const std::function<std::string(const char*, const char*)>& text) {
    std::optional<std::string> swapDetail;
    // Without any swap space there is no share to report, so the detail stays absent. With 25.4
    // percent used and encryption on it reads "25% • AES-XTS".
    if (summary.swapTotalBytes >= 1) {
        swapDetail = fmt::format("{}% • {}", std::llround(summary.swapUsedPercent()),
                                 summary.swapEncrypted ? "AES-XTS" : "Plain");
    }
    const bool pools = summary.activeDiskPoolCount >= 1;
    const bool sparseDisks = summary.mountedSparseDiskCount >= 1;
    const bool ramDisks = summary.mountedRAMDiskCount >= 1;
    std::optional<std::string> frozenDetail;
    // Reclaimed bytes take precedence over the RAM disks' names; the names appear only when
    // nothing was reclaimed, and with neither the pill has no detail.
    if (summary.reclaimedFromFrozenBytes >= 1) {
        frozenDetail = "↓ " + format(summary.reclaimedFromFrozenBytes);
    } else {
        frozenDetail = nonEmpty(joined(summary.ramDiskNames));
    }
    // The fields are filled by position: label, value, detail, tint. The last pill serves two
    // features: a mounted RAM disk shows its size, otherwise the value counts frozen apps, and
    // either one is enough for the warning tint.
    return {{
        {summary.swapFileCount < 1 ? "macOS Swap" : fmt::format("macOS Swap ({})", summary.swapFileCount),
         format(summary.swapUsedBytes) + " / " + format(summary.swapTotalBytes), swapDetail,
         summary.swapUsedBytes >= 1 ? VyraSuiteColors::swapCyan() : VyraGlassTokens::textSecondary()},
        {text("mmap Disk Pools", "Disk Bellek Havuzu"),
         pools ? format(summary.diskPoolActualDiskBytes) + " / " + format(summary.diskPoolVirtualBytes)
               : text("Off", "Kapalı"),
         nonEmpty(joined(summary.diskPoolNames)),
         pools ? VyraSuiteColors::expansionViolet() : VyraGlassTokens::textMuted()},
        {text("Virtual APFS Disk", "Sanal APFS Disk"),
         sparseDisks ? format(summary.sparseDiskActualBytes) + " / " + format(summary.sparseDiskVirtualBytes)
                     : text("Off", "Kapalı"),
         nonEmpty(joined(summary.sparseDiskNames)),
         sparseDisks ? VyraSuiteColors::diskMint() : VyraGlassTokens::textMuted()},
        {text("RAM-Disk / Frozen", "RAM-Disk / Donuk"),
         ramDisks ? format(summary.ramDiskTotalBytes)
                  : fmt::format("{} {}", summary.frozenAppCount, text("frozen", "donuk")),
         frozenDetail,
         ramDisks || summary.frozenAppCount >= 1 ? VyraGlassTokens::warning() : VyraGlassTokens::textMuted()},
    }};
}

}  // namespace

VyraVirtualMemoryPillContent vyraVirtualMemoryPillContent(const VyraVirtualMemorySummary& summary,
                                                          VyraLanguage language) {
    const bool expansion = summary.isKestrinVirtualExpansionActive();
    VyraColor color = VyraSuiteColors::swapCyan();
    // The order matters: "warning" pressure is tested after the expansion, so an active expansion
    // keeps its violet under "warning" but gives way to "critical". Cyan remains when none of the
    // three applies.
    if (summary.pressureLevel == "critical") {
        color = VyraGlassTokens::danger();
    } else if (expansion) {
        color = VyraSuiteColors::expansionViolet();
    } else if (summary.pressureLevel == "warning") {
        color = VyraGlassTokens::warning();
    }
    const std::string badge = summary.compactBadgeText();
    // An empty badge text gives "VM ON"; a badge text of "4 GB" would give "VM: 4 GB".
    return {color, expansion ? "externaldrive.badge.timemachine" : "memorychip",
            vyraText("VM", "Sanal Bellek", std::nullopt, language) + (badge.empty() ? " ON" : ": " + badge),
            vyraText("Virtual Memory active — click to open Kestrin",
                     "Sanal Bellek aktif — Kestrin ile yönetmek için tıklayın", std::nullopt, language)};
}

VyraGaugeCardContent vyraGaugeCardContent(const VyraVirtualMemorySummary& summary, VyraLanguage language,
                                          const VyraColor& accentColor, bool kestrinInstalled) {
    const auto text = [&](const char* en, const char* tr) { return vyraText(en, tr, std::nullopt, language); };
    const auto status = cardStatusColor(summary);
    const std::int64_t allocated = summary.totalVirtualAllocatedBytes();
    const std::int64_t used = summary.totalVirtualUsedBytes();

    std::vector<VyraMemoryCardAction> actions;
    // Without the sibling app the list stays empty, and the card's header then creates no button
    // area at all.
    if (kestrinInstalled) {
        actions.push_back({VyraSuiteCommandKind::kestrinSmartOffload, text("Smart Offload", "Akıllı RAM Aç"),
                           "bolt.fill", true, false,
                           text("Triggered Kestrin Smart RAM Offload", "Kestrin Akıllı RAM Açma tetiklendi")});
        if (summary.frozenAppCount >= 1) {
            // The count closes the bracket that the translated label opens, so three frozen apps
            // give "Thaw (3)" in English.
            const auto count = fmt::format("{})", summary.frozenAppCount);
            actions.push_back({VyraSuiteCommandKind::kestrinThawAll, text("Thaw (", "Uyandır (") + count,
                               "sun.max.fill", false, false,
                               text("Sent Thaw All to Kestrin", "Kestrin donukları uyandırma komutu gönderildi")});
        }
        // Opening the disk lab asks for the app to come to the front and carries no confirmation,
        // so the card reports nothing after sending it.
        actions.push_back({VyraSuiteCommandKind::kestrinOpenDiskLab, text("Disk Lab", "Disk Lab"),
                           "externaldrive.badge.timemachine", false, true, std::nullopt});
    }
    // Filled by position, so the order must follow the fields of `VyraGaugeCardContent`; several
    // neighbours share a type, and a swap between them would still compile. Percentages are
    // divided by 100 because the gauges take fractions, 1 being a full track.
    return {
        status,
        text("Virtual Memory & Kestrin Pools", "Sanal Bellek & Kestrin Havuzları"),
        summary.isAnyVirtualMemoryActive() ? text("ACTIVE", "AÇIK") : text("STANDBY", "HAZIR"),
        summary.isKestrinRunning ? std::optional<std::string>("Kestrin Live") : std::nullopt,
        allocated >= 1 ? std::optional(text("Effective: ", "Efektif: ") +
                                       format(summary.totalEffectiveMemoryCapacityBytes()))
                       : std::nullopt,
        std::move(actions),
        {text("Physical RAM", "Fiziksel RAM"),
         format(summary.physicalUsedBytes) + " / " + format(summary.physicalTotalBytes) + " (" +
             percent(summary.physicalUsedPercent()) + ")",
         summary.physicalUsedPercent() / 100, accentColor},
        {text("Virtual RAM Area (Swap + Kestrin)", "Sanal RAM Alanı (Swap + Kestrin)"),
         allocated < 1 ? text("0 B (Standby)", "0 B (Boşta)")
                       : format(used) + " / " + format(allocated) + " (" + percent(summary.virtualUsedPercent()) + ")",
         summary.virtualUsedPercent() / 100, status},
        statPills(summary, text),
    };
}

// On a track of 200 points, 0.25 fills 50, 1.5 stops at 200, and 0.01 would fill 2 but is raised
// to 4. Zero and negative fractions give 0, and so does a NaN, because it fails every comparison.
double vyraGaugeFillWidth(double fraction, double trackWidth) {
    double share = 0;
    if (fraction >= 1) {
        share = trackWidth;
    } else if (fraction >= 0) {
        share = fraction * trackWidth;
    }
    return std::max(fraction > 0 ? 4.0 : 0.0, share);
}

}  // namespace vyra

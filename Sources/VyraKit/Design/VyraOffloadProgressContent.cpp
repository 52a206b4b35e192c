/*
 * Maps one progress record to the values the banner paints, in a single pass that keeps nothing
 * between calls. The accent is chosen first, because the step pills reuse it for the current step.
 * Texts are picked by language, the button follows from the running flag and what the host allows,
 * and the bar width is worked out separately once the track's width is known.
 */
#include "VyraKit/Design/VyraOffloadProgressContent.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSuiteColors.hpp"
#include "VyraKit/Localization/VyraText.hpp"
#include "VyraKit/Utilities/VyraByteFormatter.hpp"

namespace vyra {
namespace {

struct StepTitle {
    const char* en;
    const char* tr;
};

// Read at step - 1, so the rows must stay in running order and there must be one for each of the
// four pills.
const StepTitle kStepTitles[] = {
    {"1. Measure RAM", "1. Bellek Ölçümü"},
    {"2. Freeze Idle Apps", "2. Pasifleri Dondur"},
    {"3. Swap Wave", "3. Swap Dalgası"},
    {"4. Release & Verify", "4. İade & Sonuç"},
};

// Past ±10^15 percent a value no longer reads as a whole number; the sibling wrote nonsense and the banner says so
// with a dash instead of a figure.
constexpr double kLargestShownPercent = 1e15;

// Completion is tested before pressure, so a finished run gets the success colour even if its last
// reported pressure was critical. An unknown pressure word falls through to violet.
VyraColor accentOf(const KestrinOffloadLiveProgress& progress) {
    if (progress.isCompletedSummary) return VyraGlassTokens::success();
    if (progress.livePressure == "critical") return VyraGlassTokens::danger();
    if (progress.livePressure == "warning") return VyraGlassTokens::warning();
    return VyraSuiteColors::expansionViolet();
}

// The range test comes before the rounding because llround has no defined result for NaN, infinity
// or values too large for its type. A fraction of 0.666 gives "67%", and 1.2 gives "120%", since
// nothing is clamped.
std::string percentageText(double fraction) {
    const double percent = fraction * 100;
    if (!std::isfinite(percent) || std::abs(percent) > kLargestShownPercent) return "—%";
    return fmt::format("{}%", std::llround(percent));
}

// Steps count from 1 and the title lookup is unchecked, so pass only 1 to 4. With stepIndex 2 in a
// running record, pill 1 is done, pill 2 is current, and pills 3 and 4 are muted circles. Once the
// run has stopped without completing, pill 2 is muted too.
VyraOffloadStepPill stepPill(const KestrinOffloadLiveProgress& progress, std::int64_t step, const VyraColor& accent,
                             VyraLanguage language) {
    const bool done = progress.isCompletedSummary || step < progress.stepIndex;
    const bool current = progress.isRunning && step == progress.stepIndex;
    const auto& title = kStepTitles[step - 1];
    return {vyraText(title.en, title.tr, std::nullopt, language),
            done ? "checkmark.circle.fill" : current ? "bolt.circle.fill" : "circle",
            done ? VyraGlassTokens::success() : current ? accent : VyraGlassTokens::textMuted(),
            current ? 0.22 : done ? 0.14 : 0.06, done || current};
}

}  // namespace

VyraOffloadProgressContent vyraOffloadProgressContent(const KestrinOffloadLiveProgress& progress,
                                                      VyraLanguage language, bool canCancel, bool canDismiss) {
    const auto accent = accentOf(progress);
    const auto text = [&](const std::string& en, const std::string& tr) {
        return vyraText(en, tr, std::nullopt, language);
    };
    const auto steps = fmt::format("{}/{}", progress.stepIndex, progress.totalSteps);
    const std::string detail = text(progress.detailEN, progress.detailTR);

    // The two conditions exclude each other through isRunning, so their order does not matter.
    VyraOffloadBannerButton button = VyraOffloadBannerButton::none;
    if (progress.isRunning && canCancel) button = VyraOffloadBannerButton::cancel;
    if (!progress.isRunning && canDismiss) button = VyraOffloadBannerButton::dismiss;

    std::optional<std::string> allocation;
    // Without a positive target there is nothing to measure against, so the text stays absent.
    if (progress.isRunning && progress.targetBytes > 0) {
        allocation = VyraByteFormatter::format(progress.allocatedBytes) + " / " +
                     VyraByteFormatter::format(progress.targetBytes);
    }
    // The step count joins only the running form, as + binds tighter than the conditional: "STEP
    // 2/4", but plain "DONE".
    return {accent,
            progress.isRunning,
            progress.isCompletedSummary ? text("DONE", "TAMAMLANDI") : text("STEP ", "ADIM ") + steps,
            text(progress.phaseTitleEN, progress.phaseTitleTR),
            std::move(allocation),
            percentageText(progress.fractionCompleted),
            button,
            text("Cancel", "İptal"),
            detail.empty() ? std::nullopt : std::optional(detail),
            {stepPill(progress, 1, accent, language), stepPill(progress, 2, accent, language),
             stepPill(progress, 3, accent, language), stepPill(progress, 4, accent, language)}};
}

double vyraOffloadBarFillWidth(double fractionCompleted, double trackWidth) {
    // Written as a negated comparison so that NaN also gives 0. On a track 200 wide, 0.01 gives 6
    // instead of 2, and 0.5 gives 100.
    if (!(fractionCompleted > 0)) return 0;
    return std::max(6.0, fractionCompleted * trackWidth);
}

}  // namespace vyra

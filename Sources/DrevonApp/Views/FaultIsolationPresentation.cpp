/*
 * Derives the fault-isolation card's colours, symbols and texts from a report or a single pillar,
 * without touching widgets or keeping state. The report's primary cause domain drives the tint,
 * the header symbol and the choice of highlighted tile, so these agree with each other. Texts are
 * picked by interface language, and the safety rule also depends on the rescue tools found.
 */
#include "DrevonApp/Views/FaultIsolationPresentation.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonCore/Engine/RescueCloneTool.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"

namespace drevon::app {

vyra::VyraColor faultIsolationTint(const DriveFaultIsolationReport& report) {
    if (!report.primaryCauseDomain) return SmartVisualStyle::accent();
    // A report can name a domain that none of its pillars has, so the result must be compared with
    // end() before it is dereferenced.
    const auto primary = std::ranges::find(report.pillars, *report.primaryCauseDomain, &FaultPillarVerdict::domain);
    return primary == report.pillars.end() ? SmartVisualStyle::accent() : SmartVisualStyle::color(primary->severity);
}

std::string_view faultIsolationHeaderSymbol(const DriveFaultIsolationReport& report) {
    return report.primaryCauseDomain ? "scope" : "checkmark.shield.fill";
}

bool isPrimaryCausePillar(const DriveFaultIsolationReport& report, const FaultPillarVerdict& pillar) {
    // An empty optional equals no domain, so without a primary cause no tile is highlighted.
    return report.primaryCauseDomain == pillar.domain;
}

std::string_view faultDomainSymbol(FaultDomainKind domain) {
    switch (domain) {
        case FaultDomainKind::mediaSurface:
            return "internaldrive.fill";
        case FaultDomainKind::cableBusPower:
            return "cable.connector";
        case FaultDomainKind::thermalEndurance:
            return "thermometer.medium";
        case FaultDomainKind::filesystemAPFS:
            // Leaves the switch for the shared return below, which also gives a value outside the
            // enumeration a symbol. Having no default label lets the compiler warn when a new
            // domain is not handled.
            break;
    }
    return "folder.badge.gearshape";
}

std::string faultIsolationTitle(vyra::VyraLanguage language) {
    return studioText("4-Pillar Root-Cause Fault Isolation", "4 Eksenli Kök Neden Ayrıştırma (Arıza Yalıtımı)",
                         language);
}

std::string faultNextStepText(const DriveFaultIsolationReport& report, vyra::VyraLanguage language) {
    // Every language other than Turkish gets the English prefix.
    const std::string prefix = language == vyra::VyraLanguage::tr ? "Önerilen Adım: " : "Next Step: ";
    return prefix + recordText(report.recommendedNextStepEN, report.recommendedNextStepTR, language);
}

std::string pillarScoreText(const FaultPillarVerdict& pillar) {
    // Tested before the score is used, so that an unread pillar shows a dash rather than a
    // percentage that looks measured.
    if (!pillar.hadEvidence) return "—";
    return fmt::format("{}%", pillar.score);
}

FaultSafetyRuleTexts faultSafetyRuleTexts(const RescueToolsFound& found, const std::string& driveID,
                                          vyra::VyraLanguage language) {
    // Both language versions are composed, each with the tool's name in its own language, before
    // studioText() picks one.
    return {
        .title = studioText("Data-Recovery Lab Safety Rule: Do NOT Run First-Aid / fsck Repair Yet!",
                               "Veri Kurtarma Güvenlik Kuralı: İlk Yardım / fsck Onarımı Çalıştırmayın!", language),
        .detail = studioText("Physical media errors are present. Writing repairs onto failing sectors can destroy "
                                "recoverable data — clone read-only " + rescueCloneTool(found, driveID).en + " first.",
                                "Fiziksel medya hatası varken onarım (yazma) yapmak kurtarılabilir verileri silebilir "
                                "— önce " + rescueCloneTool(found, driveID).tr + " salt-okunur klon alın.",
                                language),
    };
}

}  // namespace drevon::app

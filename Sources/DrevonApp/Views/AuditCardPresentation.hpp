#pragma once
// What the full-system audit card shows of an audit report: the summary line, the numbered actions and the colour
// of its grade badge.

#include <string>
#include <vector>

#include "DrevonCore/Models/SurfaceAndAuditModels.hpp"
#include "VyraKit/Design/VyraColor.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

namespace drevon::app::AuditCardPresentation {

// The drive count, then the audit's headline figures after its grade (findings, kernel errors of the examined
// window, panics of 30 days), one a line, in the words every form of the audit uses.
std::string summaryLine(const SystemStorageAuditReport& report, vyra::VyraLanguage language);
// What the grade leaves out ("Not covering: the kernel log (not read)"), shown beside it; empty when nothing.
std::string gradeCoverageLine(const SystemStorageAuditReport& report, vyra::VyraLanguage language);
// The five most urgent actions, numbered from 1, in Turkish for Turkish and in English for every other language.
std::vector<std::string> numberedActions(const SystemStorageAuditReport& report, vyra::VyraLanguage language);
// The health-grade colour of the score; the letter itself is the report's own. An audit of which nothing was
// read has no grade: the badge says "—" over "not graded", in the colour of no grade.
vyra::VyraColor badgeColor(const SystemStorageAuditReport& report);
std::string badgeLetter(const SystemStorageAuditReport& report);
std::string badgeScoreText(const SystemStorageAuditReport& report, vyra::VyraLanguage language);
// The stage the audit is at, or the general note while the engine has named none.
std::string runningSubtitle(const std::string& stageText, vyra::VyraLanguage language);

}  // namespace drevon::app::AuditCardPresentation

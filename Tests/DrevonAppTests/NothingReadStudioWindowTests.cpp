// The studio window as a person finds it on the simulated machine of which nothing could be read (no S.M.A.R.T.,
// no error counters, the kernel log and the crash records closed), after two looks at the drives and a full
// audit: every tab the program has, and the tray item with its popover, in English and Turkish. What is checked is
// what the widgets draw, whichever widgets they are, so a view that comes to show a drive's health or a grade is
// checked without being named here.

#include <QApplication>
#include <QRegularExpression>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DrevonApp/Controllers/MenuBarStatusItemController.hpp"
#include "DrevonApp/Controllers/StudioWindowController.hpp"
#include "DrevonApp/Views/AuditCardPresentation.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "StudioSupport/ShownStudio.hpp"
#include "StudioSupport/SimulatedStudio.hpp"
#include "UISupport/PaintedTexts.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace {

using namespace drevon;
using namespace drevon::app;
using testsupport::WidgetDrawing;
using vyra::VyraLanguage;

bool isTurkish(VyraLanguage language) { return language == VyraLanguage::tr; }

QString estimateWords(VyraLanguage language) {
    return QString::fromUtf8(isTurkish(language) ? kHealthEstimateNothingReadTR : kHealthEstimateNothingReadEN);
}

// What one widget shows: the lines and runs it draws joined as they read, and what it gives a screen reader for
// what it draws without words (a chart's points).
QString shownText(const WidgetDrawing& drawing) {
    QStringList texts;
    for (const auto& text : drawing.texts) texts << text.text;
    texts << drawing.widget->accessibleName() << drawing.widget->accessibleDescription();
    return texts.join(QLatin1Char(' ')).simplified();
}

// The rgb of the grades that stand for a drive or audit found good; an unread drive is shown in neither.
bool isAGoodGradesColour(const QColor& color) {
    const auto near = [&](const vyra::VyraColor& grade) {
        const auto rgb = vyra::toQColor(grade);
        return std::abs(color.red() - rgb.red()) <= 1 && std::abs(color.green() - rgb.green()) <= 1 &&
               std::abs(color.blue() - rgb.blue()) <= 1;
    };
    return color.alpha() > 0 && (near(SmartVisualStyle::color(DriveHealthGrade::excellent)) ||
                                 near(SmartVisualStyle::color(DriveHealthGrade::good)));
}

class NothingReadStudioWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApplication();
        studio_ = testsupport::studioOnSimulatedMachine("linux-vm-nothing-read");
        auto& viewModel = *studio_->viewModel;
        ASSERT_EQ(viewModel.driveReports().size(), 1u);
        drive_ = viewModel.driveReports().front();
        ASSERT_TRUE(drive_.healthRestsOnNothingRead());
        ASSERT_TRUE(drive_.healthScore.has_value());
        // A second look: the history and the baseline now hold what the first one kept.
        viewModel.refreshAllDrives();
        studio_->runUntil([&] { return !viewModel.isLoadingDrives(); });
        viewModel.runFullSystemAudit();
        studio_->runUntil([&] { return !viewModel.isRunningFullAudit(); });
        ASSERT_TRUE(viewModel.systemAuditReport());
        ASSERT_TRUE(viewModel.systemAuditReport()->gradeRestsOnNothingRead());
        ASSERT_FALSE(viewModel.historySnapshots().empty());
        ASSERT_TRUE(viewModel.selectedDriveBaselineDelta());
    }

    // Hands every widget's drawing in the window on each tab, then in the popover, to `check`, in the view model's
    // language, while the widgets live (a tab's view goes when another tab is chosen).
    using ViewCheck = std::function<void(const std::string& view, const std::vector<WidgetDrawing>& drawings)>;
    void checkEveryView(QWidget& window, MenuBarSmartController& tray, const ViewCheck& check) {
        auto& viewModel = *studio_->viewModel;
        for (const auto tab : allCases(host::Tag<DrevonTab>{})) {
            viewModel.setActiveTab(tab);
            testsupport::settleStudio();
            check(std::string(rawValue(tab)), testsupport::widgetDrawings(window));
        }
        tray.togglePopover();
        testsupport::settleStudio();
        ASSERT_NE(tray.popoverView(), nullptr);
        check("menu-bar popover", testsupport::widgetDrawings(*tray.popoverView()));
        tray.togglePopover();
        testsupport::settleStudio();
    }


    std::unique_ptr<testsupport::SimulatedStudio> studio_;
    DriveDiagnosticReport drive_;
};

TEST_F(NothingReadStudioWindow, EveryShownScoreFigureOrGradeSaysItIsTheEstimate) {
    auto& viewModel = *studio_->viewModel;
    testsupport::ShownStudio shown(viewModel);
    auto& window = shown.window;
    auto& tray = shown.tray;

    // The drive's estimated score where it stands as a number of its own, a change of health ("+0%", "%+0"), and
    // an audit's score out of 100.
    const QRegularExpression score(QStringLiteral("(?<![\\d.,])%1(?![\\d.,])").arg(*drive_.healthScore));
    const QRegularExpression healthChange(QStringLiteral("(^|\\s|%)[+\u2212-]\\d+(%|$|\\s)"));
    const QRegularExpression auditScore(QStringLiteral("\\d+\\s*/\\s*100"));
    // Any other score: a percentage standing as a figure of its own ("100%", "%100"), such as a performance tile's.
    const QRegularExpression percentFigure(QStringLiteral("^(%\\d+|\\d+(\\.\\d+)?\\s*%)$"));
    // A verdict opening with a good word ("Clean: …", "HEALTHY", "Sıfır hata"), not a compound ("Zero-Root").
    const QRegularExpression goodVerdict(
        QStringLiteral("^(excellent|healthy|clean|zero|mükemmel|sağlıklı|temiz|sıfır)(?![\\w-])"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    std::vector<QString> letterGrades;
    for (const auto grade : {SystemAuditLetterGrade::aPlus, SystemAuditLetterGrade::a, SystemAuditLetterGrade::b,
                             SystemAuditLetterGrade::c, SystemAuditLetterGrade::d, SystemAuditLetterGrade::f}) {
        letterGrades.push_back(QString::fromUtf8(rawValue(grade)));
    }

    for (const auto language : {VyraLanguage::en, VyraLanguage::tr}) {
        viewModel.setLanguage(language);
        const auto words = estimateWords(language);
        std::vector<QRegularExpression> goodGradeWords;
        for (const auto grade : {DriveHealthGrade::excellent, DriveHealthGrade::good}) {
            const auto label = isTurkish(language) ? labelTR(grade) : labelEN(grade);
            goodGradeWords.emplace_back(
                QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(QString::fromUtf8(label))),
                QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        }
        // What the audit says of its grade where it has none ("not graded").
        const auto notGraded =
            QString::fromStdString(AuditCardPresentation::badgeScoreText(*viewModel.systemAuditReport(), language));
        std::size_t figuresSeen = 0;
        std::size_t auditVerdictsSeen = 0;
        checkEveryView(*window.window(), tray, [&](const std::string& view,
                                                   const std::vector<WidgetDrawing>& drawings) {
            for (const auto& drawing : drawings) {
                const auto shown = shownText(drawing);
                if (shown.isEmpty()) continue;
                const auto said = shown + QLatin1Char(' ') + testsupport::spokenAbout(*drawing.widget);
                SCOPED_TRACE(view + (isTurkish(language) ? " (tr): " : " (en): ") + shown.toStdString() +
                             " | " + said.toStdString());
                for (const auto& grade : goodGradeWords) EXPECT_FALSE(grade.match(shown).hasMatch());
                EXPECT_FALSE(goodVerdict.match(shown).hasMatch());
                EXPECT_FALSE(auditScore.match(shown).hasMatch());
                EXPECT_EQ(std::count(letterGrades.begin(), letterGrades.end(), shown), 0);
                // The settings tab's percentages are the user's thresholds, no score.
                const bool figure = score.match(shown).hasMatch() || healthChange.match(shown).hasMatch() ||
                                    (view != "settings" && percentFigure.match(shown).hasMatch());
                const bool auditVerdict = shown.contains(notGraded);
                if (!figure && !auditVerdict) continue;
                // A figure of health is the estimate, said so in its words. It and the audit's verdict are drawn in
                // no good grade's colour, beside nothing drawn in one (a grade's dot, a tick), and on no plate
                // filled with one.
                figuresSeen += figure ? 1 : 0;
                auditVerdictsSeen += auditVerdict ? 1 : 0;
                EXPECT_TRUE(!figure || said.contains(words));
                const auto* plate = drawing.widget->parentWidget();
                for (const auto& other : drawings) {
                    if (other.widget == plate) {
                        for (const auto& color : other.fills) EXPECT_FALSE(isAGoodGradesColour(color));
                    }
                    if (other.widget != drawing.widget && other.widget->parentWidget() != plate) continue;
                    for (const auto& text : other.texts) EXPECT_FALSE(isAGoodGradesColour(text.color));
                    for (const auto& colors : {other.strokes, other.fills}) {
                        for (const auto& color : colors) EXPECT_FALSE(isAGoodGradesColour(color));
                    }
                }
            }
        });
        // The header chip, the sidebar's ring, the hero ring, the strip above the other tabs, the matrix and the
        // popover at least.
        EXPECT_GE(figuresSeen, 6u);
        // The audit card's at least (the toast that announced it keeps the language it was written in).
        EXPECT_GE(auditVerdictsSeen, 1u);
        EXPECT_FALSE(tray.trayIcon()->toolTip().contains(score)) << tray.trayIcon()->toolTip().toStdString();
    }
}

}  // namespace

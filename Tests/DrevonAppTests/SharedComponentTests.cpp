/*
 * Checks small drive widgets through the texts of their child labels, and the colour tables by
 * comparing entries. The badge and the status box are built straight from arguments, while the bar
 * is built on the fixture's view model: drives are set on the fixture's inspection, refresh()
 * brings them in, and the bar's labels are read back. The expected lists fix the order as well as
 * the wording.
 */
#include <QLabel>

#include <gtest/gtest.h>

#include "DrevonApp/Views/ActiveDriveContextBar.hpp"
#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"
#include "DrevonApp/Views/ScanSpeedBadge.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app::testing {
namespace {

using testsupport::childrenOf;

// Does not ask whether a label is visible, so a hint label that was merely hidden would still turn
// up as an extra entry.
QStringList labelTexts(const QWidget& parent) {
    QStringList texts;
    for (auto* label : childrenOf<QLabel>(parent)) texts << label->text();
    return texts;
}

TEST(SmartVisualStyleTests, TheTablesShareTheirColoursWhereTheyShouldAndKeepTheirOwnElsewhere) {
    using SmartVisualStyle::color;
    // The first two checks pin literal values; the others tie two lookups together, so a shared
    // colour can change without touching them.
    EXPECT_EQ(color(DriveHealthGrade::unknown), (vyra::VyraColor{0.56, 0.68, 0.70, 1}));
    EXPECT_EQ(color(SurfaceLatencyTier::untested), vyra::VyraColor::white(0.08));
    EXPECT_EQ(color(DriveHealthGrade::good), SmartVisualStyle::accent());
    EXPECT_EQ(color(ScanSpeedTier::medium), SmartVisualStyle::secondaryAccent());
    EXPECT_EQ(color(SmartAttributeSeverity::critical), color(DriveHealthGrade::failing));
    EXPECT_EQ(color(SmartAttributeSeverity::ok), color(DriveHealthGrade::excellent));
}

TEST(SharedComponentTests, ABadgeSpeaksTurkishOnlyInTurkishAndShowsAHintOnlyWhenThereIsOne) {
    testsupport::qtApplication();
    // German has no text of its own here and gets the English one.
    EXPECT_EQ(ScanSpeedBadge::label(ScanSpeedTier::ultraSlow, vyra::VyraLanguage::de), "ULTRA SLOW");
    EXPECT_EQ(ScanSpeedBadge::label(ScanSpeedTier::ultraSlow, vyra::VyraLanguage::tr), "ULTRA YAVAŞ");
    EXPECT_EQ(labelTexts(ScanSpeedBadge(ScanSpeedTier::fast, vyra::VyraLanguage::en, "")), QStringList{"FAST"});
    EXPECT_EQ(labelTexts(ScanSpeedBadge(ScanSpeedTier::fast, vyra::VyraLanguage::en, "~4 h")),
              (QStringList{"FAST", "· ~4 h"}));
    EXPECT_EQ(labelTexts(ActiveOperationStatusBox("Exporting…", "")), QStringList{"Exporting…"});
}

class ActiveDriveContextBarTests : public StudioFixture {
protected:
    ActiveDriveContextBarTests() { testsupport::qtApplication(); }

    static QStringList texts(const ActiveDriveContextBar& bar) {
        QStringList shown;
        for (auto* label : childrenOf<SmartLineLabel>(bar)) {
            // The bar itself is not shown on screen, so isVisible() would be false for its labels;
            // isVisibleTo() asks whether a label would appear once the bar did.
            if (label->isVisibleTo(&bar)) shown << label->text();
        }
        return shown;
    }
};

TEST_F(ActiveDriveContextBarTests, TheBarNamesTheSelectedDriveAndItsHealthOnlyWhenKnown) {
    ActiveDriveContextBar bar(viewModel());
    EXPECT_TRUE(bar.isHidden());  // no drives yet

    auto scored = makeDrive("sdb", "Backup Plus");
    scored.smartSource = SmartTelemetrySource::smartctlJSON;  // a measured score, not an estimate
    scored.healthScore = 64;
    // Sizes are shown in decimal units: 8,001,563,222,016 / 10^12 is 8.0016, so 8.00 TB; in units
    // of 1024^4 it would read 7.28.
    scored.physicalDisk.sizeBytes = 8'001'563'222'016;
    NVMeExtendedTelemetry unnamed;  // an empty model name gives way to the disk's title
    scored.nvmeTelemetry = unnamed;
    inspection->setDrives({scored, makeDrive("sdc", "Ultra Fit")});
    refresh();
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(texts(bar), (QStringList{"ACTIVE DRIVE:", "Backup Plus", "/dev/sdb · 8.00 TB", "Health 64%"}));
    // Ends the test on a mismatch, since front() on an empty list is undefined.
    ASSERT_EQ(childrenOf<SmartSymbolView>(bar).size(), 1u);
    const auto& symbol = childrenOf<SmartSymbolView>(bar).front()->symbol();
    EXPECT_EQ(symbol, "externaldrive.fill");
    EXPECT_TRUE(vyra::vyraHasSymbol(symbol));  // drawn from the theme, not as the fallback ring

    viewModel().setSelectedDriveID("sdc");
    viewModel().setLanguage(vyra::VyraLanguage::tr);
    // No refresh() in between: the bar has to follow the selection and the language by itself.
    // This drive was given no size or score above, so the size reads 0 B and no health text
    // follows.
    EXPECT_EQ(texts(bar), (QStringList{"AKTİF DİSK:", "Ultra Fit", "/dev/sdc · 0 B"}));
    EXPECT_TRUE(vyra::vyraHasSymbol("internaldrive.fill"));
}

}  // namespace
}  // namespace drevon::app::testing

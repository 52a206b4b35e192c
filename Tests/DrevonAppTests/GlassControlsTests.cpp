// The platform's own controls that the studio shows on its dark glass: in the desktop's light palette (the default
// of a bare session) as in its dark one, the integrity tab's pickers and the quit question stay glass instead of
// showing the platform's white boxes, and the question is shown whole, in the box and in its title bar.
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include "DrevonApp/App/QuitQuestionAlert.hpp"
#include "DrevonApp/Views/IntegrityAndStressView.hpp"
#include "DrevonAppTests/StudioFixture.hpp"
#include "UISupport/ChildWidgets.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFileDialog.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraMenuText.hpp"

namespace drevon::app::testing {
namespace {

// The mean lightness (0 to 255) of the widget drawn over the studio's dark ground.
double lightnessOnGround(QWidget& widget) {
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(16, 26, 30));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) sum += QColor(image.pixel(x, y)).lightness();
    }
    return sum / (image.width() * image.height());
}

class GlassControlsTests : public StudioFixture {
protected:
    GlassControlsTests() { testsupport::qtApplication(); }
    ~GlassControlsTests() override { testsupport::useColorScheme(false); }
};

TEST_F(GlassControlsTests, TheIntegrityTabsPickersAreGlassInEitherPalette) {
    inspection->setDrives({makeDrive("disk4", "USB", {"/media/usb", "/media/backup"})});
    refresh();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        testsupport::useColorScheme(dark);
        IntegrityAndStressView tab(viewModel());
        tab.resize(1000, 640);
        const auto pickers = testsupport::childrenOf<QComboBox>(tab);
        ASSERT_GE(pickers.size(), 5u) << "size, volume and kernel-log window pickers";
        for (auto* picker : pickers) {
            picker->resize(picker->sizeHint());
            EXPECT_LT(lightnessOnGround(*picker), 90) << picker->currentText().toStdString();
        }
    }
}

// The save dialog's own question, whether to replace a file that is there, is a child of the glass dialog: it takes
// the glass alert's fill and text, not light text on the desktop's light grey.
TEST_F(GlassControlsTests, TheSaveDialogsReplaceQuestionIsAGlassAlertInEitherPalette) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark palette" : "light palette");
        testsupport::useColorScheme(dark);
        QFileDialog dialog;
        vyra::vyraPrepareFileDialog(dialog);
        QMessageBox question(QMessageBox::Warning, "Save As", "report.html already exists.\nDo you want to replace it?",
                             QMessageBox::Yes | QMessageBox::No, &dialog);
        question.setAttribute(Qt::WA_DontShowOnScreen);
        question.show();
        EXPECT_LT(lightnessOnGround(question), 90) << "not on the glass fill";
        auto* text = question.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->palette().color(text->foregroundRole()).lightness(), 160) << "not the glass text";
        question.hide();
    }
}

TEST_F(GlassControlsTests, TheQuitQuestionIsAGlassAlertWithItsHeadlineWhole) {
    for (const bool dark : {false, true}) {
        for (const vyra::VyraLanguage language : {vyra::VyraLanguage::en, vyra::VyraLanguage::tr}) {
            SCOPED_TRACE(std::string(dark ? "dark, " : "light, ") + std::string(language.rawValue()));
            testsupport::useColorScheme(dark);
            const auto question = quitQuestion(language);
            QuitQuestionAlert alert(question);
            alert.setAttribute(Qt::WA_DontShowOnScreen);
            alert.show();
            EXPECT_EQ(alert.windowTitle().toStdString(), question.message);
            auto titleFont = alert.font();
            titleFont.setBold(true);
            EXPECT_GE(alert.width(), QFontMetrics(titleFont).horizontalAdvance(alert.windowTitle()) +
                                         vyra::vyraTitleBarButtonsWidth)
                << "a title bar would cut the question";
            EXPECT_EQ(static_cast<QAbstractButton*>(alert.defaultButton()), alert.keepRunningButton());
            EXPECT_EQ(alert.escapeButton(), alert.keepRunningButton());
            EXPECT_EQ(alert.stopAndQuitButton()->text(), vyra::vyraMenuText(question.stopAndQuitTitle));
            auto* headline = alert.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(headline, nullptr);
            EXPECT_EQ(headline->text().toStdString(), question.message);
            EXPECT_TRUE(headline->font().bold());
            EXPECT_GE(headline->width(), QFontMetrics(headline->font()).horizontalAdvance(headline->text()));
            EXPECT_LT(lightnessOnGround(alert), 90);
            alert.hide();
        }
    }
}

}  // namespace
}  // namespace drevon::app::testing

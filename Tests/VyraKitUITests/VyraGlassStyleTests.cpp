// The application's glass scroll bars, wherever a scroll bar appears: in a see-through scroll area (whose style
// sheet must not take its bars over) and in a text field; glass pickers in the light palette; tooltips on the
// glass's dark ground.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <functional>
#include <memory>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"

namespace {

struct Case {
    const char* name;
    // Makes a shown widget whose vertical scroll bar has something to scroll, scrolled to the top.
    std::function<std::unique_ptr<QWidget>(QScrollBar*&)> make;
};

std::unique_ptr<QWidget> clearArea(QScrollBar*& bar) {
    auto area = std::make_unique<QScrollArea>();
    auto* content = new QWidget;
    content->setMinimumHeight(2000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    vyra::vyraMakeScrollAreaClear(area.get());
    bar = area->verticalScrollBar();
    return area;
}

std::unique_ptr<QWidget> textField(QScrollBar*& bar) {
    auto field = std::make_unique<QPlainTextEdit>(QString("line\n").repeated(200));
    bar = field->verticalScrollBar();
    return field;
}

TEST(VyraGlassStyle, EveryScrollBarIsAThinTranslucentHandleOnAClearTrack) {
    testsupport::qtApplication();
    for (const Case& c : {Case{"clear scroll area", clearArea}, Case{"text field", textField}}) {
        SCOPED_TRACE(c.name);
        QScrollBar* bar = nullptr;
        auto widget = c.make(bar);
        widget->resize(240, 200);
        widget->show();
        QApplication::processEvents();
        ASSERT_GT(bar->maximum(), 0);
        bar->setValue(0);
        EXPECT_EQ(bar->width(), 8);

        QImage drawn(bar->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        bar->render(&drawn, {}, {}, QWidget::DrawChildren);
        // The handle at the top, a white at about a quarter; the track below it and the ends without arrows
        // clear.
        const QColor handle = drawn.pixelColor(4, 12);
        EXPECT_EQ(handle.red(), 255);
        EXPECT_NEAR(handle.alpha(), 70, 4);
        EXPECT_EQ(drawn.pixelColor(4, bar->height() - 6).alpha(), 0);
        EXPECT_EQ(drawn.pixelColor(4, bar->height() - 1).alpha(), 0);
    }
}

// The brightest pixel of a part of the picture.
int brightest(const QImage& image, const QRect& part) {
    int lightest = 0;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) lightest = std::max(lightest, image.pixelColor(x, y).lightness());
    }
    return lightest;
}

TEST(VyraGlassStyle, AGlassPickerShowsItsArrowAndOpensWithoutLightStripsInTheLightPalette) {
    testsupport::useColorScheme(false);
    QComboBox picker;
    picker.addItems({"64 MiB", "256 MiB"});
    vyra::vyraStyleGlassPopUp(&picker);
    picker.resize(150, 26);
    // On a dark ground, as over the glass.
    QImage closed(picker.size(), QImage::Format_ARGB32_Premultiplied);
    closed.fill(QColor(0x10, 0x30, 0x2a));
    picker.render(&closed, {}, {}, QWidget::DrawChildren);
    // The arrow: light ink in the last 20 points, beyond the text.
    EXPECT_GT(brightest(closed, QRect(closed.width() - 20, 6, 14, closed.height() - 12)), 150);

    picker.show();
    picker.showPopup();
    QApplication::processEvents();
    const QImage opened = picker.view()->window()->grab().toImage();
    picker.hidePopup();
    ASSERT_GT(opened.width(), 4);
    // Every edge of the opened list's window is its grey border or dark fill, not the palette's near-white window.
    for (const QRect& edge : {QRect(0, 0, opened.width(), 2), QRect(0, opened.height() - 2, opened.width(), 2),
                              QRect(0, 0, 2, opened.height()), QRect(opened.width() - 2, 0, 2, opened.height())}) {
        EXPECT_LT(brightest(opened, edge), 200) << edge.x() << "," << edge.y();
    }
}

}  // namespace

// A note at the pointer (a tooltip, or the feedback page's "opening…") is light text on a dark ground, not the
// platform's pale yellow slip amid the dark glass.
TEST(VyraGlassStyle, TooltipsAreLightTextOnADarkGround) {
    testsupport::qtApplication();
    const auto tip = QToolTip::palette();
    EXPECT_LT(tip.color(QPalette::ToolTipBase).lightness(), 64);
    EXPECT_GT(tip.color(QPalette::ToolTipText).lightness(), 200);
}

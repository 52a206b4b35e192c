// The application's glass scroll bars, wherever a scroll bar appears: in a see-through scroll area (whose style
// sheet must not take its bars over) and in a text field.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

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

}  // namespace

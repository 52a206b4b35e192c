// Accented capitals stand above the ascent many fonts report: every label of the kit leaves them room at its top
// edge, at the sizes and weights the studio uses.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

#include <vector>
#include <memory>

#include "UISupport/QtTestApplication.hpp"
#include "UISupport/TextChangeRepaint.hpp"
#include "UISupport/TextInk.hpp"
#include "VyraKit/Design/VyraElidedLabel.hpp"
#include "VyraKit/Design/VyraFont.hpp"
#include "VyraKit/Design/VyraLineMetrics.hpp"
#include "VyraKit/Design/VyraSymbolLabel.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"
#include "VyraKit/Design/VyraWrappingLabel.hpp"

namespace {

const QString accented = QString::fromUtf8("İĞÜŞÖÇ Âİ");

std::unique_ptr<QWidget> wrappingLabel(const QFont& font) {
    auto label = std::make_unique<vyra::VyraWrappingLabel>();
    label->setFont(font);
    label->setText(accented);
    return label;
}

TEST(VyraLabels, LeaveAccentedCapitalsRoomAtTheirTopEdge) {
    testsupport::qtApplication();
    const QColor ink = Qt::white;
    const testsupport::LabelKind kinds[] = {
        {"elided", [&](const QFont& font) { return std::make_unique<vyra::VyraElidedLabel>(accented,
                                                     vyra::VyraElidedLabelLook{.font = font, .color = ink}); }},
        {"elided, two lines",
         [&](const QFont& font) {
             return std::make_unique<vyra::VyraElidedLabel>(
                 accented, vyra::VyraElidedLabelLook{.font = font, .color = ink, .maximumLines = 2});
         }},
        {"wrapping", wrappingLabel},
        {"symbol", [&](const QFont& font) { return std::make_unique<vyra::VyraSymbolLabel>("tag.fill", accented,
                                                                                           font, ink); }},
        {"text", [&](const QFont& font) {
             return std::unique_ptr<QWidget>(vyra::vyraTextLabel(accented, font, vyra::VyraColor::white(1)));
         }},
    };
    std::vector<QFont> fonts;
    for (const double points : {9.0, 10.0, 11.0, 12.5, 13.0, 16.0}) {
        for (const auto weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
            fonts.push_back(vyra::vyraSystemFont(points, weight));
            fonts.push_back(vyra::vyraMonospacedFont(points, weight));
        }
    }
    testsupport::expectNoInkCut(kinds, fonts);
}

// A status line that turns from "SAĞLIKLI" to "DİKKAT" leaves no breve over the K and gains the dot of its İ.
TEST(VyraLabels, RepaintTheirAccentRoomWhenTheirTextChanges) {
    testsupport::qtApplication();
    const auto font = vyra::vyraSystemFont(10, QFont::DemiBold);
    ASSERT_GT(vyra::vyraAccentRoom(font), 0);
    const auto setLabelText = [](QWidget& label, const QString& text) { static_cast<QLabel&>(label).setText(text); };
    const testsupport::TextChangingLabel kinds[] = {
        {"wrapping",
         [&] {
             auto label = std::make_unique<vyra::VyraWrappingLabel>();
             label->setFont(font);
             return label;
         },
         setLabelText},
        {"text", [&] { return std::unique_ptr<QWidget>(vyra::vyraTextLabel({}, font, vyra::VyraColor::white(1))); },
         setLabelText},
        {"elided",
         [&] {
             const vyra::VyraElidedLabelLook look{.font = font, .color = Qt::white};
             return std::make_unique<vyra::VyraElidedLabel>(QString(), look);
         },
         [](QWidget& label, const QString& text) { static_cast<vyra::VyraElidedLabel&>(label).setText(text); }},
    };
    testsupport::expectTextChangesRepaintWhole(kinds, QString::fromUtf8("SAĞLIKLI"), QString::fromUtf8("DİKKAT"));
}

// Paints of a widget, counted as they come.
class PaintCount final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void pumpFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A label wider than what its parent shows of it is painted as it is shown and then left alone: asking again and
// again for the part of its room that is never shown would repaint it for ever.
TEST(VyraLabels, AskForTheirAccentRoomOnceWhereItIsHidden) {
    testsupport::qtApplication();
    const auto font = vyra::vyraSystemFont(10, QFont::DemiBold);
    ASSERT_GT(vyra::vyraAccentRoom(font), 0);
    QWidget parent;
    parent.resize(200, 40);
    auto* label = vyra::vyraTextLabel(accented, font, vyra::VyraColor::white(1));
    label->setParent(&parent);
    label->setGeometry(30, 0, 300, 40);
    PaintCount count;
    label->installEventFilter(&count);
    parent.show();
    pumpFor(300);
    ASSERT_GT(count.paints, 0) << "the label was never shown";
    const int shown = count.paints;
    pumpFor(300);
    EXPECT_EQ(count.paints, shown) << "painted again with nothing changed";
    label->setText(QString::fromUtf8("DİKKAT"));
    pumpFor(300);
    EXPECT_GT(count.paints, shown) << "a new text is painted";
    const int changed = count.paints;
    pumpFor(300);
    EXPECT_EQ(count.paints, changed);
}

}  // namespace

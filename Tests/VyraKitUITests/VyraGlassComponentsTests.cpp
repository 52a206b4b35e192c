#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <vector>

#include "UISupport/DesktopOpenerStandIn.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraBrandMark.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraButtonStyle.hpp"
#include "VyraKit/Design/VyraFeedbackButton.hpp"
#include "VyraKit/Design/VyraGlassInputField.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"
#include "VyraKit/Design/VyraToastBanner.hpp"

namespace {

using vyra::VyraColor;
namespace tokens = vyra::VyraGlassTokens;

// A press changes the fill and the scale but leaves the opacity at 1, the reverse of the glass
// style, which fades and keeps its size.
TEST(VyraButtonStyle, PrimaryDarkensAndShrinksWhilePressedWithAnEaseOut) {
    const auto released = vyra::buttonLook(vyra::VyraPrimaryButtonStyle{}, false);
    const auto pressed = vyra::buttonLook(vyra::VyraPrimaryButtonStyle{}, true);
    EXPECT_EQ(released.fill, VyraColor::white(0.96));
    EXPECT_EQ(pressed.fill, VyraColor::white(0.82));
    EXPECT_EQ(released.scale, 1);
    EXPECT_EQ(pressed.scale, 0.98);
    EXPECT_EQ(pressed.opacity, 1);
    EXPECT_EQ(released.pressAnimationSeconds, 0.12);
    // The edge is optional: the primary style has none, while the glass style gives a colour that
    // depends on whether it is active.
    EXPECT_FALSE(released.edge);
    EXPECT_EQ(released.foreground, VyraColor::rgb8(0, 0, 0, 0.9));
    EXPECT_EQ(released.cornerRadius, 9);
    EXPECT_EQ(released.fontSize, 13);
}

// Active picks the stronger fill and border, and pressing changes only the opacity, at once, since
// the animation time is 0. The two states therefore stay distinguishable while the button is held
// down.
TEST(VyraButtonStyle, GlassFadesWhilePressedAndBrightensWhileActive) {
    struct Case {
        bool active;
        const VyraColor& fill;
        const VyraColor& edge;
    };
    for (const auto& c : {Case{true, tokens::surface3(), tokens::borderStrong()},
                          Case{false, tokens::surface2(), tokens::borderSubtle()}}) {
        const auto released = vyra::buttonLook(vyra::VyraGlassButtonStyle{c.active}, false);
        const auto pressed = vyra::buttonLook(vyra::VyraGlassButtonStyle{c.active}, true);
        EXPECT_EQ(released.fill, c.fill);
        EXPECT_EQ(released.edge, c.edge);
        EXPECT_EQ(released.opacity, 1);
        EXPECT_EQ(pressed.opacity, 0.78);
        EXPECT_EQ(pressed.scale, 1);
        EXPECT_EQ(pressed.pressAnimationSeconds, 0);
        EXPECT_EQ(pressed.fill, released.fill);
    }
}

TEST(VyraButton, TakesItsLabelsSizeAndElidesWhenSqueezed) {
    testsupport::qtApplication();
    vyra::VyraButton button("Rescan all drives", vyra::VyraGlassButtonStyle{false});
    const QSize ideal = button.sizeHint();
    // Only a lower bound is checked, because text widths depend on the fonts installed; part of
    // the label is measured with the button's own font.
    EXPECT_GT(ideal.width(), 22 + QFontMetrics(button.font()).horizontalAdvance("Rescan"));
    // A minimum below the ideal width is what lets a layout squeeze the button until its label is
    // elided.
    EXPECT_LT(button.minimumSizeHint().width(), ideal.width());
    // The hit area is the rounded rectangle: a corner is outside.
    button.resize(ideal);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    // Counting starts after the first corner click. Of the two clicks that follow, the one at (1,
    // 1) falls outside the rounded shape and the centre one lands, hence exactly 1.
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicks, 1);
}

TEST(VyraBrandMark, CurrentAppOutsideTheSuiteShowsTheVectorMark) {
    testsupport::qtApplication();  // the test program resolves to no suite application
    EXPECT_TRUE(vyra::VyraBrandMark(32, vyra::VyraBrandMarkStyle::currentApp()).showsVectorMark());
    EXPECT_TRUE(vyra::VyraBrandMark(32, vyra::VyraBrandMarkStyle::brantovelSuite()).showsVectorMark());
    // Even a default-built identity counts as a named application, so it gets an emblem rather
    // than the vector mark; the size hint is the side passed in.
    const vyra::VyraBrandMark emblem(32, vyra::VyraBrandMarkStyle::app(vyra::VyraAppIdentity{}));
    EXPECT_FALSE(emblem.showsVectorMark());
    EXPECT_EQ(emblem.sizeHint(), QSize(32, 32));

    namespace geometry = vyra::VyraBrandMarkGeometry;
    // Addresses are compared, so the list must point at the same piece objects the accessors
    // return, in this order.
    EXPECT_EQ(geometry::allPieces()[0], &geometry::topRightPiece());
    EXPECT_EQ(geometry::allPieces()[1], &geometry::leftPiece());
    for (const auto* piece : geometry::allPieces()) {
        for (const auto& point : *piece) {
            // Points must stay in the square from 0 to 64, borders included.
            EXPECT_TRUE(point.x() >= 0 && point.x() <= 64 && point.y() >= 0 && point.y() <= 64);
        }
    }
}

TEST(VyraToastBanner, ShowsAWarningForAnErrorAndACheckOtherwise) {
    testsupport::qtApplication();
    EXPECT_STREQ(vyra::VyraToastBanner("Saved", false).symbol(), "checkmark.circle.fill");
    EXPECT_STREQ(vyra::VyraToastBanner("Failed", true).symbol(), "exclamationmark.triangle.fill");
    for (const auto* symbol : {"checkmark.circle.fill", "exclamationmark.triangle.fill", "globe", "checkmark",
                               "bubble.left.and.exclamationmark.bubble.right"}) {
        EXPECT_TRUE(vyra::vyraHasSymbol(symbol)) << symbol;
    }
    // An unknown name must be refused, otherwise the checks above would pass for a lookup that
    // accepts everything.
    EXPECT_FALSE(vyra::vyraHasSymbol("thermometer"));
}

// The sizes of the separate patches of ink in the picture, neighbours counted across edges only.
std::vector<int> inkPatches(const QImage& image) {
    // One flag per pixel, stored row by row at y * width + x, so a pixel is counted in one patch
    // only.
    std::vector<bool> seen(static_cast<std::size_t>(image.width() * image.height()), false);
    // Only pixels more than half opaque are ink, so faint antialiased edges cannot join two shapes
    // that lie close together.
    const auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
    std::vector<int> patches;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!inked(x, y) || seen[static_cast<std::size_t>(y * image.width() + x)]) continue;
            int size = 0;
            std::vector<QPoint> open{{x, y}};
            // Pixels are marked when they are put on the stack, not when taken off; otherwise one
            // reached from two neighbours would be counted twice.
            seen[static_cast<std::size_t>(y * image.width() + x)] = true;
            while (!open.empty()) {
                const QPoint p = open.back();
                open.pop_back();
                ++size;
                // No diagonal steps: two pixels touching only at a corner give two patches of size
                // 1.
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint next = p + step;
                    // The bounds test must come first, because reading a pixel outside the image
                    // is invalid.
                    if (!image.rect().contains(next) || !inked(next.x(), next.y())) continue;
                    const auto at = static_cast<std::size_t>(next.y() * image.width() + next.x());
                    if (!seen[at]) {
                        seen[at] = true;
                        open.push_back(next);
                    }
                }
            }
            patches.push_back(size);
        }
    }
    return patches;
}

TEST(VyraSymbols, TheFeedbackSymbolIsTwoSpeechBubbles) {
    testsupport::qtApplication();
    for (const int side : {13, 64}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, which could be taken for ink if they were not
        // cleared.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        vyra::vyraPaintSymbol(painter, "bubble.left.and.exclamationmark.bubble.right", QRectF(0, 0, side, side),
                              Qt::black);
        painter.end();
        // Two solid bubbles, each a good part of the box: not an outline, not one bubble with marks beside it.
        const auto patches = inkPatches(image);
        // Stops here on a wrong count. Each patch must then exceed an eighth of the box in whole
        // numbers: 169 / 8 gives 21 at 13 px, 4096 / 8 gives 512 at 64 px.
        ASSERT_EQ(patches.size(), 2u) << side << " px";
        for (const int size : patches) EXPECT_GT(size, side * side / 8) << side << " px";
    }
}

TEST(VyraGlassInputField, DropsTheBezelAndKeepsTheTextReadable) {
    testsupport::qtApplication();
    QLineEdit field;
    vyra::vyraGlassInputField(&field, 8, 10, 6);
    EXPECT_FALSE(field.hasFrame());
    EXPECT_TRUE(field.styleSheet().contains("border-radius: 8px"));
    field.resize(200, 30);
    // Qt applies a style sheet when it polishes a widget, at the latest on first show, and that
    // can alter the palette; the text colour is therefore read only afterwards.
    field.show();
    EXPECT_EQ(field.palette().color(QPalette::Text).alpha(), 245);
}

TEST(VyraFeedbackButton, OpensThePageOnEveryPressWithTheGivenValues) {
    testsupport::qtApplication();
    testsupport::DesktopOpenerStandIn browser;
    const vyra::VyraAppVersion version{"2.3.0", "41"};
    vyra::VyraFeedbackButton compact("Drevon", version, vyra::VyraFeedbackKind::bug, vyra::VyraLanguage::tr,
                                     vyra::VyraFeedbackButtonStyle::compactIcon, "https://feedback.test/");
    // Two presses must give two openings of the same address, so the button may neither disable
    // itself nor drop a repeat.
    compact.button()->click();
    compact.button()->click();
    const auto opened = browser.opened(2);
    ASSERT_EQ(opened.size(), 2u);
    const QUrl& page = opened[0];
    EXPECT_EQ(page, opened[1]);
    EXPECT_EQ(page.host(), "feedback.test");
    // The language picks the path, and the kind, name and version travel as query values; the name
    // is lowercased, "Drevon" becoming "drevon".
    EXPECT_EQ(page.path(), "/tr/geri-bildirim");
    const QUrlQuery query(page);
    EXPECT_EQ(query.queryItemValue("type"), "bug");
    EXPECT_EQ(query.queryItemValue("app"), "drevon");
    EXPECT_EQ(query.queryItemValue("version"), "2.3.0");
    EXPECT_EQ(compact.button()->toolTip().toStdString(), "Sizi dinliyoruz \u2014 Hata bildir veya fikir payla\u015f");
    // The icon-only look takes its tooltip as accessible name, while the pill below leaves that
    // name empty because Qt falls back to the button's visible text.
    EXPECT_EQ(compact.button()->accessibleName(), compact.button()->toolTip());

    // The compact look keeps its own size, whatever room it is given.
    EXPECT_EQ(compact.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(compact.button()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    const vyra::VyraFeedbackButton pill("Drevon", version, vyra::VyraFeedbackKind::feature, vyra::VyraLanguage::tr,
                                        vyra::VyraFeedbackButtonStyle::labeledPill, std::nullopt);
    EXPECT_EQ(pill.button()->text().toStdString(), "Geri Bildirim & Fikir G\u00f6nder");
    EXPECT_EQ(vyra::VyraFeedbackButton::pillTitle(vyra::VyraLanguage::en), "Send Feedback & Ideas");
    EXPECT_TRUE(pill.button()->accessibleName().isEmpty());
}

}  // namespace

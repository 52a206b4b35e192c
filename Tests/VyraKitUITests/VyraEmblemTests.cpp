/*
 * Checks emblem drawing from the paints up to the widget: tone values first, then the artwork
 * painted with them, then bitmaps, cached images and PNG data, and last the view that shows them.
 * Pixel tests turn canvas coordinates, centred on (50, 50), into image pixels and mostly read
 * alpha, because a white-glass cut-out takes ink away while a flat tone lays colour over it. The
 * same points are therefore clear or faint in one tone and opaque in the other. Expected alphas
 * follow from the fractions checked in the tone test, so a changed tone value also moves the
 * artwork expectations.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/Emblems/VyraAppEmblem.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemArtwork.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemPainter.hpp"
#include "VyraKit/Design/Emblems/VyraEmblemRenderer.hpp"
#include "VyraKit/Design/Emblems/VyraFlatDraw.hpp"

namespace {

using vyra::VyraAppIdentity;
using vyra::VyraEmblemTone;
using vyra::VyraFlatPaint;
namespace renderer = vyra::VyraEmblemRenderer;

constexpr int side = 512;

// The pixel of a 512-pixel emblem at canvas point (x, y).
QRgb canvasPixel(const QImage& image, double x, double y) {
    // Sixty canvas units span 88 % of the image, so k is about 7.51 and canvas 20 lands on pixel
    // 30 (256 - 30 * 7.51 = 30.7). Only canvas points from about 15.9 to 84.1 fall inside the
    // image; anything further out would ask for a pixel that does not exist.
    const double k = side * 0.88 / 60;
    return image.pixel(static_cast<int>(std::floor(side / 2.0 + (x - 50) * k)),
                       static_cast<int>(std::floor(side / 2.0 + (y - 50) * k)));
}

int alphaAt(const QImage& image, double x, double y) { return qAlpha(canvasPixel(image, x, y)); }

// A tone drawn straight into a transparent square at 4 pixels per canvas unit.
template <class Draw>
QImage drawnAtScale4(Draw draw) {
    // At this scale the whole canvas from 0 to 100 fits, without the renderer's 88 % framing, so
    // canvas (50, 40) is simply pixel (200, 160).
    QImage image(400, 400, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(4, 4);
    draw(painter);
    return image;
}

// A paint that is a plain colour gives -1, which matches none of the expected fractions, so the
// comparison fails instead of reading an absent cut-out.
double cutoutOf(const VyraFlatPaint& paint) { return paint.asCutout() ? paint.asCutout()->fraction : -1; }

TEST(VyraEmblemTone, PaintsOfBothTones) {
    const auto& glass = VyraEmblemTone::whiteGlass();
    EXPECT_TRUE(glass.isWhiteGlass);
    EXPECT_EQ(&glass, &VyraEmblemTone::whiteGlass());
    // The expected pairs fit 1.15 times the asked fraction, held between 0.55 and 1: 0.5 gives
    // 0.575, 0.42 gives 0.483 and is raised to 0.55, 0.9 gives 1.035 and is lowered to 1.
    const std::pair<double, double> cuts[] = {{0.2, 0.55}, {0.5, 0.575}, {0.42, 0.55}, {0.9, 1}, {1, 1}};
    for (const auto& [asked, cut] : cuts) EXPECT_NEAR(cutoutOf(glass.cutout(asked)), cut, 1e-12) << asked;
    EXPECT_NEAR(cutoutOf(glass.onPrimaryAccent()), 0.86, 1e-12);
    // Replaced alphas, not multiplied by the primary colour's own 0.98.
    EXPECT_NEAR(glass.soft().asColor()->alphaF(), 0.16, 1e-4);
    EXPECT_NEAR(glass.mid().asColor()->alphaF(), 0.46, 1e-4);
    EXPECT_NEAR(glass.stroke().asColor()->alphaF(), 0.42, 1e-4);
    EXPECT_NEAR(glass.primary().asColor()->alphaF(), 0.98, 1e-4);
    EXPECT_NEAR(glass.accent().asColor()->alphaF(), 0.72, 1e-4);

    const auto flat = VyraEmblemTone::flatLight(QColor(20, 60, 200), QColor(250, 150, 0));
    // In a flat tone a cut-out is an ordinary colour. rgb() leaves the alpha out, so colour and
    // alpha are compared separately.
    EXPECT_EQ(flat.cutout(0.42).asColor()->rgb(), qRgb(238, 241, 247));
    EXPECT_NEAR(flat.cutout(0.42).asColor()->alphaF(), 0.42, 1e-4);
    EXPECT_EQ(flat.cutout(0).asColor()->alpha(), 0);
    EXPECT_EQ(*flat.onPrimaryAccent().asColor(), QColor(250, 150, 0));
    EXPECT_NEAR(flat.soft().asColor()->alphaF(), 0.11, 1e-4);
    EXPECT_NEAR(flat.stroke().asColor()->alphaF(), 0.28, 1e-4);
}

TEST(VyraEmblemArtwork, EveryIdentityIsDrawnByExactlyOneGroupThatRestoresThePainter) {
    testsupport::qtApplication();
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (const auto app : allCases(host::Tag<VyraAppIdentity>{})) {
        // Cleared for each identity, or ink left by the one before would satisfy the check at the
        // end of the loop.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.scale(0.64, 0.64);
        // Pen, brush and scale all differ from a new painter's defaults, so a group that resets
        // them instead of restoring them is caught.
        painter.setPen(QPen(Qt::red, 2.5, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::green);
        const auto transform = painter.transform();
        // All three groups are offered every identity and the answers are added up: 0 means that
        // nobody draws it, 2 or more that groups overlap.
        const int drawn = int(vyra::VyraEmblemArtworkProductivity::draw(app, painter, VyraEmblemTone::whiteGlass())) +
                          int(vyra::VyraEmblemArtworkMedia::draw(app, painter, VyraEmblemTone::whiteGlass())) +
                          int(vyra::VyraEmblemArtworkSystemNet::draw(app, painter, VyraEmblemTone::whiteGlass()));
        EXPECT_EQ(drawn, 1) << rawValue(app);
        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver) << rawValue(app);
        EXPECT_EQ(painter.pen(), QPen(Qt::red, 2.5, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin)) << rawValue(app);
        EXPECT_EQ(painter.brush(), QBrush(Qt::green)) << rawValue(app);
        EXPECT_EQ(painter.transform(), transform) << rawValue(app);
        painter.end();
        bool anyInk = false;
        for (int y = 0; y < image.height() && !anyInk; ++y) {
            for (int x = 0; x < image.width() && !anyInk; ++x) anyInk = qAlpha(image.pixel(x, y)) > 0;
        }
        EXPECT_TRUE(anyInk) << rawValue(app);
    }
}

TEST(VyraEmblemArtwork, OwnEmblemCutsTheTraceAndDotOutOfThePlaque) {
    testsupport::qtApplication();
    const QImage image = renderer::renderBitmap(VyraAppIdentity::drevon, side);
    // The pixel lookups below assume this size, so the test stops here if it differs.
    ASSERT_EQ(image.size(), QSize(side, side));

    EXPECT_EQ(alphaAt(image, 20, 50), 0);   // left of the plaque
    EXPECT_EQ(alphaAt(image, 50, 80), 0);   // below it
    EXPECT_EQ(alphaAt(image, 16, 16), 0);
    EXPECT_NEAR(alphaAt(image, 27, 30), 250, 1);  // plaque at 0.98
    EXPECT_NEAR(alphaAt(image, 59, 67.75), 250, 1);  // between the bar's end and the dot

    // The whole trace is clear, across the ring as well.
    const QPointF trace[] = {{30, 45}, {39.5, 45}, {44.5, 34.5}, {51.5, 54.5}, {56.5, 41}, {60.5, 45}, {70, 45}};
    for (std::size_t i = 0; i + 1 < std::size(trace); ++i) {
        // A step of 0.125 is exact in binary, so t reaches 1 and both ends of each segment are
        // sampled.
        for (double t = 0; t <= 1; t += 0.125) {
            const QPointF at = trace[i] + (trace[i + 1] - trace[i]) * t;
            EXPECT_EQ(alphaAt(image, at.x(), at.y()), 0) << at.x() << "," << at.y();
        }
    }
    EXPECT_EQ(alphaAt(image, 65, 67.75), 0);                 // the dot
    EXPECT_NEAR(alphaAt(image, 50, 59), 250 * 0.45, 2);      // ring, cut at 0.55
    // Six units lower than 44.5, because the trace crosses x = 35.5 at y = 45 and would read as
    // clear there.
    EXPECT_NEAR(alphaAt(image, 35.5, 44.5 + 6), 250 * 0.45, 2);
    EXPECT_NEAR(alphaAt(image, 43.5, 67.75), 250 * 0.14, 2); // bar, cut at 0.86
}

TEST(VyraEmblemArtwork, OwnEmblemInAFlatToneIsOpaqueInsideThePlaque) {
    testsupport::qtApplication();
    const auto tone = VyraEmblemTone::flatLight(QColor(20, 60, 200), QColor(250, 150, 0));
    const QImage image = drawnAtScale4([&](QPainter& p) {
        vyra::VyraEmblemArtworkSystemNet::draw(VyraAppIdentity::drevon, p, tone);
    });
    const auto at = [&](double x, double y) { return image.pixel(int(x * 4), int(y * 4)); };
    // The trace, dot, bar and ring points from the white-glass test: here they are painted over
    // the plaque, so none of them lets the background through.
    for (const auto& point : {QPointF(27, 30), QPointF(50, 45), QPointF(65, 67.75), QPointF(43.5, 67.75),
                              QPointF(50, 59)}) {
        EXPECT_EQ(qAlpha(at(point.x(), point.y())), 255) << point.x() << "," << point.y();
    }
    EXPECT_EQ(qAlpha(at(20, 50)), 0);
    EXPECT_EQ(at(43.5, 67.75), qRgb(250, 150, 0));  // bar in the accent colour
    EXPECT_EQ(at(35, 45), qRgb(238, 241, 247));     // trace in the cut-out colour
    // The ring's share is 0.42 here but 0.55 in white glass, whose cut-outs have that lower limit.
    // Red comes to 0.42 * 238 + 0.58 * 20 = 111.6.
    const QRgb ring = at(50, 59);                   // cut-out colour at 42 % over the primary
    EXPECT_NEAR(qRed(ring), 0.42 * 238 + 0.58 * 20, 2);
    EXPECT_NEAR(qBlue(ring), 0.42 * 247 + 0.58 * 200, 2);
}

TEST(VyraFlatDraw, SplitShieldLeavesACentredGapAndCutoutsRemoveWhatIsBelow) {
    testsupport::qtApplication();
    const auto tone = VyraEmblemTone::flatLight(Qt::black, Qt::black);
    const QImage shield = drawnAtScale4([&](QPainter& p) { vyra::VyraFlatDraw::splitShield(p, tone); });
    EXPECT_EQ(qAlpha(shield.pixel(200, 160)), 0);         // x = 50
    EXPECT_EQ(qAlpha(shield.pixel(4 * 48 - 1, 160)), 255); // left half ends at 48.7
    EXPECT_GT(qAlpha(shield.pixel(4 * 52 + 1, 160)), 100); // right half starts at 51.3, in `mid`

    // A cut-out removes everything under it when no layer of its own surrounds the drawing.
    const QImage punched = drawnAtScale4([&](QPainter& p) {
        p.fillRect(QRectF(0, 0, 100, 100), QColor(0, 0, 255, 200));
        vyra::VyraEmblemPainter e(p, VyraEmblemTone::whiteGlass());
        // This fraction is given to the paint directly, so the tone's 0.55 minimum does not apply:
        // a quarter of alpha 200 goes and 150 stays. Pixel (80, 80) is canvas (20, 20), inside the
        // cut; (200, 200) is outside it.
        e.fill(vyra::VyraEmblemPainter::rect(10, 10, 20, 20), VyraFlatPaint::cutout(0.25));
    });
    EXPECT_NEAR(qAlpha(punched.pixel(80, 80)), 150, 1);
    EXPECT_EQ(qAlpha(punched.pixel(200, 200)), 200);
}

TEST(VyraEmblemRenderer, SizesAndKeysOfImageRequests) {
    struct Case {
        double pointSize;
        double scale;
        int pixels;
    };
    // The expected values fit points of at least 10, a scale held to 1 to 3, and a result held to
    // 16 to 1024 pixels with halves rounded up. So 8 @ 1 becomes 10 and then 16, 20 @ 4 becomes
    // 60, and 12.25 @ 2 is 24.5, hence 25. NaN points count as 10 and a NaN scale as 3.
    const Case cases[] = {{16, 2, 32}, {8, 1, 16}, {20, 0.5, 20}, {20, 4, 60}, {13, 2.5, 33},
                          {12.25, 2, 25}, {NAN, 2, 20}, {30, NAN, 90}, {INFINITY, 1, 1024}};
    for (const auto& c : cases) {
        EXPECT_EQ(renderer::pixelSize(c.pointSize, c.scale), c.pixels) << c.pointSize << " @ " << c.scale;
    }
    EXPECT_EQ(renderer::cacheKey(VyraAppIdentity::drevon, 32, true), "drevon_32_tpl");
    EXPECT_EQ(renderer::cacheKey(VyraAppIdentity::ferrow, 16, false), "ferrow_16_glass");
}

TEST(VyraEmblemRenderer, CachedImagesAreSharedAndTemplatesKeepThePixels) {
    testsupport::qtApplication();
    const auto status = renderer::image(VyraAppIdentity::drevon, 16, 2, true);
    EXPECT_EQ(status->bitmap.size(), QSize(32, 32));
    EXPECT_EQ(status->bitmap.deviceIndependentSize(), QSizeF(16, 16));
    EXPECT_TRUE(status->isTemplate);
    EXPECT_EQ(renderer::image(VyraAppIdentity::drevon, 16, 2, true), status);

    const auto plain = renderer::image(VyraAppIdentity::drevon, 16, 2, false);
    // The two are separate cache entries although their bitmaps are equal: the template flag
    // changes no pixels, and tinting is left to whoever draws the image.
    EXPECT_NE(plain, status);
    EXPECT_FALSE(plain->isTemplate);
    EXPECT_EQ(plain->bitmap, status->bitmap);

    const auto small = renderer::image(VyraAppIdentity::pelorin, 8, 1, false);
    EXPECT_EQ(small->bitmap.size(), QSize(16, 16));
    // The 8 points asked for became 10, while the bitmap has the 16-pixel minimum, so its device
    // pixel ratio is 1.6 and not the requested 1.
    EXPECT_EQ(small->bitmap.deviceIndependentSize(), QSizeF(10, 10));
}

TEST(VyraEmblemRenderer, PngDataIsAFreshTransparentBitmap) {
    testsupport::qtApplication();
    const auto png = renderer::pngData(VyraAppIdentity::drevon, side);
    ASSERT_TRUE(png);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
    EXPECT_EQ(decoded.size(), QSize(side, side));
    EXPECT_EQ(qAlpha(decoded.pixel(0, 0)), 0);
    // QImage equality needs equal formats, so the decoded image is brought to the premultiplied
    // one before the pixels are compared.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied),
              renderer::renderBitmap(VyraAppIdentity::drevon, side));
    EXPECT_EQ(renderer::pngData(VyraAppIdentity::drevon, 0), std::nullopt);
}

TEST(VyraAppEmblem, FitsTheScaleTwoImageIntoItsSquareAndTintsTemplates) {
    testsupport::qtApplication();
    vyra::VyraAppEmblem view(VyraAppIdentity::drevon, 48, true);
    EXPECT_EQ(view.sizeHint(), QSize(48, 48));
    QPalette palette = view.palette();
    // Set after construction, so the tint has to follow the view's current palette.
    palette.setColor(view.foregroundRole(), QColor(200, 30, 30));
    view.setPalette(palette);
    view.resize(64, 64);
    QImage shot(64, 64, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the margin
    // checked at (4, 4).
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(renderer::image(VyraAppIdentity::drevon, 48, 2, true)->bitmap.width(), 96);
    // Centred with 8 points of margin: pixel (18, 22) shows canvas point (30, 36), on the plaque.
    const QRgb plaque = shot.pixel(32 - 14, 32 - 10);
    EXPECT_GT(qAlpha(plaque), 200);
    // The limits are loose around the palette's (200, 30, 30); an untinted white plaque would fail
    // the one on green.
    EXPECT_GT(qRed(plaque), 150);
    EXPECT_LT(qGreen(plaque), 60);
    EXPECT_EQ(qAlpha(shot.pixel(4, 4)), 0);
}

}  // namespace

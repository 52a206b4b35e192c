/*
 * Wraps an icon in an engine that recolours dark glyphs in the glass text colours and leaves other
 * pictures as they are. Both painting and pixmap requests end in scaledPixmap, which renders the
 * source icon, tests it for darkness, tints it if needed and caches the result. The decision is
 * made per rendered picture, so one icon may be tinted at one size and not at another.
 */
#include "VyraKit/Design/VyraGlyphOnGlass.hpp"

#include <QHash>
#include <QIconEngine>
#include <QPainter>

#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraQtColor.hpp"

namespace vyra {

namespace {

// No drawn point of a glyph for light grounds is lighter than this (the theme draws them near black).
constexpr int darkestLightPoint = 100;

// A single light point settles it, so coloured icons stay: pure red has a lightness of about 127,
// above 100. Points below about a quarter opacity are skipped as too faint to judge. An empty or
// fully transparent image counts as not dark.
bool isDarkGlyph(const QImage& image) {
    bool drawn = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor point = image.pixelColor(x, y);
            if (point.alpha() < 64) continue;
            if (point.lightness() > darkestLightPoint) return false;
            drawn = true;
        }
    }
    return drawn;
}

class GlyphOnGlassEngine final : public QIconEngine {
public:
    explicit GlyphOnGlassEngine(QIcon icon) : icon_(std::move(icon)) {}

    // The copy shares the icon but starts with an empty cache.
    QIconEngine* clone() const override { return new GlyphOnGlassEngine(icon_); }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon_.actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        const auto key = QStringLiteral("%1x%2/%3/%4@%5")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(static_cast<int>(mode))
                             .arg(static_cast<int>(state))
                             .arg(scale);
        // The key holds everything the result depends on, since icon_ never changes after
        // construction; entries stay as long as the engine.
        if (const auto known = drawn_.constFind(key); known != drawn_.cend()) return *known;
        // Qt's own disabled look greys the glyph further; the muted glass colour stands for it.
        const QIcon::Mode drawnMode = mode == QIcon::Disabled ? QIcon::Normal : mode;
        // The size arrives in device pixels: 32x32 at scale 2 asks the icon for 16x16 at ratio 2.
        const QPixmap picture = icon_.pixmap(size / scale, scale, drawnMode, state);
        QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A disabled icon that turns out not to be dark keeps Qt's greyed look. The test still
        // runs on the normal picture, because greying could lift a dark glyph above the limit.
        QPixmap shown = mode == QIcon::Disabled ? icon_.pixmap(size / scale, scale, mode, state) : picture;
        if (isDarkGlyph(image)) {
            QPainter painter(&image);
            // SourceIn takes the fill's colour and multiplies its alpha by the glyph's, so the
            // shape and its smooth edges survive.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            // The painter works in logical units on an image with a pixel ratio, so the logical
            // size covers every pixel.
            painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()),
                             toQColor(mode == QIcon::Disabled ? VyraGlassTokens::textMuted()
                                                              : VyraGlassTokens::textPrimary()));
            painter.end();
            shown = QPixmap::fromImage(image);
        }
        drawn_.insert(key, shown);
        return shown;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // The cached picture is rendered at the target's own pixel ratio, so it stays sharp on
        // dense screens.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * scale, mode, state, scale));
    }

private:
    QIcon icon_;
    // Lists repaint their icons over and over: each look is drawn once.
    QHash<QString, QPixmap> drawn_;
};

}  // namespace

QIcon vyraGlyphOnGlass(const QIcon& icon) {
    // A null icon goes back unwrapped, because one with an engine would no longer report isNull.
    if (icon.isNull()) return icon;
    // QIcon takes ownership of the engine.
    return QIcon(new GlyphOnGlassEngine(icon));
}

}  // namespace vyra

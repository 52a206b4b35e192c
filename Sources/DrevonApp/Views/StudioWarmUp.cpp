#include "DrevonApp/Views/StudioWarmUp.hpp"

#include <QBackingStore>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include "DrevonApp/Views/HealthOverviewStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

// Every character the studio's English and Turkish texts are made of.
const QString sampleText = QStringLiteral(
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "çğıİöşüÇĞÖŞÜ…—–·°×");

// The studio's text styles in every weight they are drawn in, plain and monospaced, and the larger headings.
std::vector<QFont> studioFonts() {
    std::vector<QFont> fonts;
    for (const auto style : {StudioTextStyle::subheadline, StudioTextStyle::caption, StudioTextStyle::caption2}) {
        for (const auto weight : {QFont::Normal, QFont::Medium, QFont::DemiBold, QFont::Bold}) {
            fonts.push_back(studioFont(style, weight));
            fonts.push_back(studioMonospacedFont(style, weight));
        }
    }
    fonts.push_back(headlineFont());
    fonts.push_back(title3Font());
    return fonts;
}

// Glyphs are cached per pixel format: they are drawn on a canvas like the window's own.
QImage canvasLike(const QWidget& window, const QSize& size) {
    auto* store = window.backingStore();
    const auto* device = store ? store->paintDevice() : nullptr;
    const auto* image = device && device->devType() == QInternal::Image ? static_cast<const QImage*>(device) : nullptr;
    // Before its first paint the window has no picture yet.
    const auto format = image && !image->isNull() ? image->format() : QImage::Format_ARGB32_Premultiplied;
    const double ratio = window.devicePixelRatioF();
    QImage canvas(size * ratio, format);
    canvas.setDevicePixelRatio(ratio);
    canvas.fill(Qt::transparent);
    return canvas;
}

void warmFont(const QWidget& window, const QFont& font) {
    const QFontMetricsF metrics(font);
    QImage canvas = canvasLike(window, metrics.size(Qt::TextSingleLine, sampleText).toSize());
    QPainter painter(&canvas);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(0, metrics.ascent()), sampleText);
}

class StudioWarmUp final : public QObject {
public:
    explicit StudioWarmUp(QWidget& window) : QObject(&window) {
        for (const auto& font : studioFonts()) steps_.push_back([&window, font] { warmFont(window, font); });
        for (const auto symbol : vyra::vyraThemeSymbols()) steps_.push_back([symbol] { vyra::vyraPrepareSymbol(symbol); });
        takeNextTurn();
    }

private:
    void takeNextTurn() { QTimer::singleShot(0, this, [this] { step(); }); }

    void step() {
        if (next_ == steps_.size()) {
            deleteLater();
            return;
        }
        steps_[next_++]();
        takeNextTurn();
    }

    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

}  // namespace

void startStudioWarmUp(QWidget& window) {
    static bool started = false;
    if (started) return;
    started = true;
    new StudioWarmUp(window);
}

}  // namespace drevon::app

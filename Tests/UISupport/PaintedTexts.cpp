/*
 * Renders each widget on its own into a paint device whose engine stores texts and colours and
 * produces no pixels. The painter reports pen and brush changes to the engine, which remembers
 * them and attaches the current colours to the drawing calls that follow. The filled record is
 * then moved out of the short-lived device and labelled with its widget.
 */
#include "UISupport/PaintedTexts.hpp"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QTextItem>

#include <climits>

namespace testsupport {

namespace {

// Keeps what is drawn instead of drawing it.
class RecordingEngine final : public QPaintEngine {
public:
    // Claiming every feature keeps the painter from emulating gradients or transforms itself, so
    // brushes arrive here as they were set.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& changed) override {
        if (changed.state() & QPaintEngine::DirtyPen) pen_ = changed.pen();
        if (changed.state() & QPaintEngine::DirtyBrush) brush_ = changed.brush();
    }

    void drawTextItem(const QPointF&, const QTextItem& item) override {
        drawing.texts.push_back({item.text(), pen_.color()});
    }
    // Rectangles and ellipses also end up here, or in drawPolygon, through the base class.
    void drawPath(const QPainterPath&) override { keepColors(true); }
    void drawPolygon(const QPointF*, int, PolygonDrawMode mode) override { keepColors(mode != PolylineMode); }
    // A picture (a theme icon) is no text, and its colours are its own.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

    WidgetDrawing drawing;

private:
    void keepColors(bool filled) {
        if (pen_.style() != Qt::NoPen) keepBrush(pen_.brush(), drawing.strokes);
        if (filled) keepBrush(brush_, drawing.fills);
    }

    static void keepBrush(const QBrush& brush, std::vector<QColor>& colors) {
        if (brush.style() == Qt::NoBrush) return;
        if (const auto* gradient = brush.gradient()) {
            for (const auto& stop : gradient->stops()) colors.push_back(stop.second);
            return;
        }
        colors.push_back(brush.color());
    }

    QPen pen_;
    QBrush brush_;
};

class RecordingDevice final : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight: return 1 << 14;
            // An inch is 25.4 mm and holds 96 dots: 16384 * 254 / 960 gives 4334 mm, in step with
            // the dpi below.
            case PdmWidthMM:
            case PdmHeightMM: return (1 << 14) * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }
};

WidgetDrawing drawingOf(QWidget& widget) {
    RecordingDevice device;
    // Empty flags leave out the children and the window background, so a text is recorded only for
    // the widget that draws it.
    widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    auto drawing = std::move(device.engine.drawing);
    drawing.widget = &widget;
    return drawing;
}

}  // namespace

std::vector<WidgetDrawing> widgetDrawings(QWidget& root) {
    std::vector<WidgetDrawing> drawings{drawingOf(root)};
    for (auto* widget : root.findChildren<QWidget*>()) {
        // Asks about hiding below the root alone, so a root not yet shown still yields its
        // children.
        if (widget->isVisibleTo(&root)) drawings.push_back(drawingOf(*widget));
    }
    return drawings;
}

QString spokenAbout(const QWidget& widget) {
    QStringList said{widget.accessibleName(), widget.accessibleDescription()};
    for (const auto* place = &widget; place != nullptr; place = place->parentWidget()) said << place->toolTip();
    // Without this, unset names and tooltips would leave stray spaces in the joined text.
    said.removeAll(QString());
    return said.join(QLatin1Char(' '));
}

}  // namespace testsupport

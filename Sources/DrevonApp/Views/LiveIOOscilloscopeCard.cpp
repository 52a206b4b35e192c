/*
 * Lays out the oscilloscope card and switches it between a paused note and a live view with plot,
 * readout and legend. The constructor creates the widgets mostly without text; present() then
 * fills in what depends on the drive and language, stores the language and counter flag, and ends
 * in presentLive(). That second step can be repeated alone for each new sample, relying on the
 * stored values, so present() has to come first. The samples stay in the view model, where both
 * the texts and the plot read them. The button only starts or stops sampling there, and the card
 * changes at the next presentLive().
 */
#include "DrevonApp/Views/LiveIOOscilloscopeCard.hpp"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "DrevonApp/ViewModels/RedidIvuzuvViewModel.hpp"
#include "DrevonApp/Views/LiveIOOscilloscopePresentation.hpp"
#include "DrevonApp/Views/SmartDot.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "DrevonApp/Views/TelemetryPresentation.hpp"
#include "VyraKit/Design/VyraButton.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

constexpr double plotHeight = 82;
constexpr double plotInset = 6;
constexpr double plotCornerRadius = 9;

// Reads the samples at each paint, so a new sample needs only a repaint.
class OscilloscopePlot : public QWidget {
public:
    // Keeps a reference to the view model, which must outlive the plot. The height is fixed at 82
    // plus an inset of 6 above and below, 94 in all, while the width follows the card.
    explicit OscilloscopePlot(const RedidIvuzuvViewModel& viewModel) : viewModel_(viewModel) {
        setFixedHeight(static_cast<int>(plotHeight + 2 * plotInset));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without a pen the backdrop is filled but gets no outline; stroke() sets its own pen
        // afterwards.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.32));
        painter.drawRoundedRect(QRectF(rect()), plotCornerRadius, plotCornerRadius);
        const auto area = QRectF(rect()).adjusted(plotInset, plotInset, -plotInset, -plotInset);
        // The traces are computed for the current inner rectangle, so a resized plot is right at
        // its next paint. With fewer than two samples both are empty and the backdrop alone is
        // drawn. The write curve comes second and covers the read curve where they cross.
        const auto traces = oscilloscopeTraces(viewModel_.liveIOSamples(), area);
        stroke(painter, traces.read, SmartVisualStyle::accent());
        stroke(painter, traces.write, SmartVisualStyle::secondaryAccent());
    }

private:
    static void stroke(QPainter& painter, const std::vector<QPointF>& points, const vyra::VyraColor& color) {
        // front() on an empty vector is undefined, so this test has to come before the path is
        // started.
        if (points.empty()) return;
        QPainterPath path(points.front());
        for (std::size_t index = 1; index < points.size(); ++index) path.lineTo(points[index]);
        painter.setPen(QPen(studioColor(color), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The painter still holds the dark backdrop brush, and drawPath fills as well as strokes;
        // without this reset the area enclosed by the curve would be filled.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }

    const RedidIvuzuvViewModel& viewModel_;
};

// Wide enough for the text at its usual magnitudes; fixed, so that a new value never lays the tab out again.
void fixWidthFor(QLabel* label, const QString& widest) {
    const QFontMetricsF metrics(label->font());
    const auto margins = label->contentsMargins();
    label->setFixedSize(
        static_cast<int>(std::ceil(metrics.horizontalAdvance(widest))) + margins.left() + margins.right(),
        static_cast<int>(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

}  // namespace

LiveIOOscilloscopeCard::LiveIOOscilloscopeCard(RedidIvuzuvViewModel& viewModel, QWidget* parent)
    : SmartGlassCard(14, new QWidget, parent), viewModel_(viewModel), language_(viewModel.language()) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("waveform.path.ecg.rectangle");
    header->addWidget(title_, 1);
    readout_ =
        telemetryLabel(studioFont(StudioTextStyle::caption, QFont::Bold), studioColor(SmartVisualStyle::accent()));
    readout_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Measured once here, since the readout has the same wording in both languages; the window
    // counts are translated and are measured in present().
    fixWidthFor(readout_, "R 0000.0 MB/s · W 0000.0 MB/s · 00000 IOPS · 00.00 ms");
    header->addWidget(readout_, 0, Qt::AlignVCenter);
    button_ = new vyra::VyraButton("", vyra::VyraGlassButtonStyle{.isActive = false});
    button_->setLabelFont(studioFont(StudioTextStyle::caption, QFont::Bold));
    // Asks the view model at the moment of the click instead of trusting the button's label, so
    // the press acts on the actual sampling state.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (viewModel_.isLiveIOMonitorEnabled()) {
            viewModel_.stopLiveIOMonitor();
        } else {
            viewModel_.startLiveIOMonitor();
        }
    });
    header->addWidget(button_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    pausedNote_ = telemetryLabel(studioFont(StudioTextStyle::caption2),
                                 vyra::toQColor(vyra::VyraGlassTokens::textSecondary()), true);
    column->addWidget(pausedNote_);
    plot_ = new OscilloscopePlot(viewModel_);
    column->addWidget(plot_);
    legend_ = makeLegend();
    column->addWidget(legend_);
}

// Creates the row under the plot: two colour keys on the left and the error and retry counts
// pushed to the right by the stretch. It also sets readKey_, writeKey_ and windowCounts_, which
// present() and presentLive() use without a null check, so it has to run in the constructor.
QWidget* LiveIOOscilloscopeCard::makeLegend() {
    auto* legend = new QWidget;
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    const auto keyFont = studioFont(StudioTextStyle::caption2);
    const auto secondary = vyra::toQColor(vyra::VyraGlassTokens::textSecondary());
    // Adds a dot with an empty label and returns the label, whose text present() sets once the
    // language is known.
    const auto addKey = [&](const vyra::VyraColor& color) {
        auto* key = new QHBoxLayout;
        key->setSpacing(5);
        key->addWidget(new SmartDot(7, studioColor(color)), 0, Qt::AlignVCenter);
        auto* text = telemetryLabel(keyFont, secondary);
        key->addWidget(text, 0, Qt::AlignVCenter);
        row->addLayout(key);
        return text;
    };
    // The two key colours must match those passed to stroke() in the plot's paintEvent, since they
    // are what ties a name to a curve.
    readKey_ = addKey(SmartVisualStyle::accent());
    writeKey_ = addKey(SmartVisualStyle::secondaryAccent());
    row->addStretch(1);
    windowCounts_ = telemetryLabel(studioFont(StudioTextStyle::caption2), secondary);
    windowCounts_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(windowCounts_, 0, Qt::AlignVCenter);
    return legend;
}

void LiveIOOscilloscopeCard::present(const std::string& devicePath, bool countersReported,
                                     vyra::VyraLanguage language) {
    // Stored before presentLive() is called at the end, which reads both members for the button
    // and the counts.
    language_ = language;
    countersReported_ = countersReported;
    title_->setText(oscilloscopeTitle(devicePath, language));
    pausedNote_->setText(QString::fromStdString(liveIOPausedNote(language)));
    readKey_->setText(QString::fromStdString(studioText("Read MB/s", "Okuma MB/s", language)));
    writeKey_->setText(QString::fromStdString(studioText("Write MB/s", "Yazma MB/s", language)));
    // Repeated on each call because the English and Turkish templates differ in width.
    fixWidthFor(windowCounts_, QString::fromStdString(studioText("Window Errors: 00000 · Retries: 00000",
                                                                    "Pencere Hata: 00000 · Tekrar: 00000", language)));
    presentLive();
}

void LiveIOOscilloscopeCard::presentLive() {
    const bool sampling = viewModel_.isLiveIOMonitorEnabled();
    const auto& samples = viewModel_.liveIOSamples();
    const auto button = liveIOMonitorButton(sampling, language_);
    // The text stands for the whole button state: start and pause have different labels, and so do
    // the languages, so comparing it is enough to decide on the symbol too. An unchanged button is
    // left alone when samples arrive.
    if (button_->text().toStdString() != button.text) {
        button_->setText(QString::fromStdString(button.text));
        button_->setSymbol(button.symbol);
    }
    // Present but empty until the first sample, so that its arrival does not lay the tab out again.
    readout_->setVisible(sampling);
    // The readout is empty while paused even if the view model still holds samples, because
    // liveIOReadout takes the sampling state into account.
    readout_->setText(QString::fromStdString(liveIOReadout(samples, sampling).value_or("")));
    pausedNote_->setVisible(!sampling);
    plot_->setVisible(sampling);
    legend_->setVisible(sampling);
    const auto counts = liveIOWindowCounts(samples, countersReported_, language_);
    windowCounts_->setText(QString::fromStdString(counts.text));
    setLabelColor(windowCounts_,
                  vyra::toQColor(counts.hasErrors ? StudioColors::red() : vyra::VyraGlassTokens::textSecondary()));
    // The plot listens to no signal, so this request is what makes it paint the new samples.
    plot_->update();
}

}  // namespace drevon::app

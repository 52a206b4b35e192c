/*
 * Builds the card's fixed frame in the constructor and fills it in present(), which can be called
 * again for each new reading. The title, headroom line and usage bar are updated in place, while
 * volume tiles and snapshot lines are cleared and built anew. Texts and limits come from the
 * presentation functions; this code adds widgets and colours. The disclosure button's checked
 * state carries over between readings, so both its toggled signal and present() set the visibility
 * of the snapshot lines.
 */
#include "DrevonApp/Views/ApfsPartitionHealthCard.hpp"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "DrevonApp/Views/ApfsPartitionHealthPresentation.hpp"
#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartSymbolView.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "DrevonApp/Views/TelemetryCardParts.hpp"
#include "VyraKit/Design/VyraAdaptiveGridLayout.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"
#include "VyraKit/Design/VyraSymbol.hpp"

namespace drevon::app {

namespace {

QColor secondaryText() {
    return vyra::toQColor(vyra::VyraGlassTokens::textSecondary());
}

// A thin linear bar filled to its share in one tint.
class UsageBar : public QWidget {
public:
    UsageBar() {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // This overload hides QWidget::show() for calls made through UsageBar, so the plain show()
    // needs a QWidget pointer.
    void show(double fraction, QColor tint) {
        // Shares beyond either end are held to it, so the fill cannot run past the track.
        fraction_ = std::clamp(fraction, 0.0, 1.0);
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track(rect());
        const double radius = track.height() / 2;
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.12));
        painter.drawRoundedRect(track, radius, radius);
        if (fraction_ <= 0) return;
        painter.setBrush(tint_);
        // The fill starts at the track's left edge and goes over it: a share of 0.25 on a
        // 200-pixel track covers 50 pixels.
        painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * fraction_, track.height())), radius,
                                radius);
    }

private:
    double fraction_ = 0;
    QColor tint_;
};

// The label of a disclosure group: a chevron that turns when it opens, then the text, in the accent.
class DisclosureToggle : public QAbstractButton {
public:
    DisclosureToggle() {
        // Being checkable lets a click flip the state and emit toggled, which opens and closes the
        // snapshot lines.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(studioFont(StudioTextStyle::caption));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // QAbstractButton does not measure its text, so the size is worked out here from the same font
    // and chevron width that paintEvent uses. Rounding up keeps the last letter from being cut.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return {static_cast<int>(std::ceil(chevronWidth() + metrics.horizontalAdvance(text()))),
                static_cast<int>(std::ceil(metrics.height() + 2))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto accent = studioColor(SmartVisualStyle::accent());
        // The factor 0.8 appears again in chevronWidth(); the two must change together, or the gap
        // between chevron and text shifts.
        const double side = QFontMetricsF(font()).height() * 0.8;
        const QRectF chevron(0, (height() - side) / 2, side, side);
        vyra::vyraPaintSymbol(painter, isChecked() ? "chevron.down" : "chevron.right", chevron, accent);
        painter.setPen(accent);
        painter.setFont(font());
        painter.drawText(QRectF(rect()).adjusted(chevronWidth(), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    // The chevron's side plus a gap of 6: a font height of 15 gives 12 + 6 = 18, where the text
    // begins.
    double chevronWidth() const { return QFontMetricsF(font()).height() * 0.8 + 6; }
};

// Returns a tile without a parent, which the caller must put into a layout. The texts are
// converted to QString here, so the tile does not depend on the volume afterwards.
QWidget* volumeTile(const APFSVolumeHealthItem& volume) {
    auto* tile = new SmartPlate(8);
    tile->setColors(vyra::toQColor(vyra::VyraColor::white(0.04)), Qt::transparent, 0);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(7, 7, 7, 7);
    row->setSpacing(6);
    row->addWidget(new SmartSymbolView(volume.isEncrypted ? "lock.fill" : "internaldrive", 11,
                                       volume.isEncrypted ? studioColor(SmartVisualStyle::accent()) : secondaryText()),
                   0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new SmartLineLabel(studioFont(StudioTextStyle::caption, QFont::DemiBold), Qt::white);
    name->setText(QString::fromStdString(volume.name));
    auto* detail = telemetryLabel(vyra::vyraMonospacedFont(10, QFont::Normal), secondaryText());
    detail->setText(QString::fromStdString(apfsVolumeDetail(volume)));
    texts->addWidget(name);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    return tile;
}

}  // namespace

ApfsPartitionHealthCard::ApfsPartitionHealthCard(QWidget* parent) : SmartGlassCard(14, new QWidget, parent) {
    auto* column = new QVBoxLayout(content());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    title_ = new TelemetryCardTitle("cylinder.split.1x2.fill");
    header->addWidget(title_, 1);
    chips_ = metaChipFlow(6);
    header->addWidget(chips_, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* capacity = new QVBoxLayout;
    capacity->setSpacing(4);
    auto* headroomRow = new QHBoxLayout;
    headroom_ = telemetryLabel(studioFont(StudioTextStyle::caption), Qt::white, true);
    containerReference_ = telemetryLabel(studioMonospacedFont(StudioTextStyle::caption2), secondaryText());
    headroomRow->addWidget(headroom_, 1);
    headroomRow->addWidget(containerReference_, 0, Qt::AlignVCenter);
    capacity->addLayout(headroomRow);
    usageBar_ = new UsageBar;
    capacity->addWidget(usageBar_);
    column->addLayout(capacity);

    volumes_ = new QWidget;
    // The grid is created on volumes_ and becomes its layout, which is how present() reaches it
    // again without a member of its own.
    auto* grid =
        new vyra::VyraAdaptiveGridLayout(175, 8, 8, vyra::VyraAdaptiveGridLayout::Columns::atLeastMinimum, volumes_);
    grid->setContentsMargins(0, 0, 0, 0);
    column->addWidget(volumes_);

    disclosure_ = new DisclosureToggle;
    column->addWidget(disclosure_);
    snapshotLines_ = new QWidget;
    auto* lines = new QVBoxLayout(snapshotLines_);
    lines->setContentsMargins(0, 4, 0, 0);
    lines->setSpacing(4);
    // Hidden at first to match the unchecked button, because toggled is emitted only when the
    // state changes.
    snapshotLines_->setVisible(false);
    connect(disclosure_, &QAbstractButton::toggled, snapshotLines_, &QWidget::setVisible);
    column->addWidget(snapshotLines_);
}

void ApfsPartitionHealthCard::present(const PartitionContainerHealth& container, vyra::VyraLanguage language) {
    title_->setText(apfsCardTitle(language));
    fillMetaChipFlow(chips_, apfsContainerChips(container, language));

    const auto headroom = containerHeadroom(container, language);
    headroom_->setText(QString::fromStdString(headroom.text));
    // The text and the bar below take their colour from the same flag, so they turn orange
    // together.
    setLabelColor(headroom_, headroom.isLow ? studioColor(StudioColors::orange()) : QColor::fromRgbF(1, 1, 1, 0.88));
    containerReference_->setText(QString::fromStdString(container.containerReference.value_or("")));
    containerReference_->setVisible(container.containerReference.has_value());
    // The member is a plain QWidget because UsageBar is local to this source. The cast holds
    // because the constructor stores a UsageBar there, and it must be changed if that does.
    static_cast<UsageBar*>(usageBar_)->show(
        headroom.usedFraction, studioColor(headroom.isLow ? StudioColors::orange() : SmartVisualStyle::accent()));

    // The old tiles go first; otherwise each new reading would add its tiles after the previous
    // ones.
    clearLayout(volumes_->layout());
    for (const auto& volume : shownApfsVolumes(container)) volumes_->layout()->addWidget(volumeTile(volume));
    // This tests the full list, while the tiles come from the shortened one. Both are empty
    // together, since shortening a list that has volumes leaves at least one.
    volumes_->setVisible(!container.apfsVolumes.empty());

    const bool hasSnapshots = !container.localSnapshotDates.empty();
    // Hiding the button does not uncheck it. If a reading without snapshots is followed by one
    // with some, the lines come back open when they were open before.
    disclosure_->setVisible(hasSnapshots);
    disclosure_->setText(QString::fromStdString(snapshotDisclosureLabel(container, language)));
    clearLayout(snapshotLines_->layout());
    for (const auto& line : shownSnapshotLines(container)) {
        auto* label = telemetryLabel(vyra::vyraMonospacedFont(11, QFont::Normal), secondaryText());
        label->setText(QString::fromStdString(line));
        snapshotLines_->layout()->addWidget(label);
    }
    // No toggled signal comes when only the data changes, so the visibility is worked out again
    // here. Both conditions are needed: a checked button alone would leave an empty block under a
    // hidden toggle.
    snapshotLines_->setVisible(hasSnapshots && disclosure_->isChecked());
}

}  // namespace drevon::app

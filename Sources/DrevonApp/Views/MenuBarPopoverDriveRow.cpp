/*
 * Lays out one drive as a button that covers its texts and, where the drive may be ejected, a
 * second button beside it. All texts and colours come ready-made from the row passed to the
 * constructor, which is not kept: a changed drive needs a new widget. The two buttons are
 * siblings, so a click on one never reaches the other, and each only calls the function it was
 * given. The row paints its own faint plate, over which the open button adds another while
 * pressed.
 */
#include "DrevonApp/Views/MenuBarPopoverDriveRow.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "DrevonApp/Views/SmartLineLabel.hpp"
#include "DrevonApp/Views/SmartPlainButton.hpp"
#include "DrevonApp/Views/SmartPlate.hpp"
#include "DrevonApp/Views/SmartVisualStyle.hpp"
#include "DrevonApp/Views/StudioText.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassTokens.hpp"

namespace drevon::app {

namespace {

// The label is returned without a parent; the layout it is added to must take it over.
SmartLineLabel* line(const std::string& text, const QFont& font, QColor color) {
    auto* label = new SmartLineLabel(font, color);
    label->setText(QString::fromStdString(text));
    return label;
}

// The whole label is the hit area; the button draws nothing of its own.
class RowButton final : public QAbstractButton {
public:
    RowButton() {
        setCursor(Qt::PointingHandCursor);
        // Buttons keep at least their ideal width; this one gives way, its name first.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // QAbstractButton knows nothing of its layout's size, so both hints are passed on from there.
    // The layout must therefore be set before anyone asks for a size.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The button lies over the row's own plate of 5 % white, so a press adds a second 5 % on
        // top: 1 - 0.95 × 0.95, or about 10 % white in all.
        if (!isDown()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
};

}  // namespace

MenuBarPopoverDriveRow::MenuBarPopoverDriveRow(const PopoverDriveRow& row, std::function<void()> onOpen,
                                               std::function<void()> onEject, QWidget* parent)
    : QWidget(parent) {
    const auto secondary = vyra::toQColor(vyra::VyraGlassTokens::textSecondary());
    auto* open = new RowButton;
    auto* label = new QHBoxLayout(open);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(10);
    auto* dot = new SmartPlate(std::nullopt);
    dot->setFixedSize(8, 8);
    dot->setColors(vyra::toQColor(row.gradeColor), Qt::transparent, 0);
    label->addWidget(dot, 0, Qt::AlignVCenter);

    auto* names = new QHBoxLayout;
    names->setSpacing(5);
    // Name and label both have stretch 1 and so share the width evenly; without a label the name
    // has it all.
    names->addWidget(line(row.name, studioFont(StudioTextStyle::caption, QFont::Bold), Qt::white), 1);
    if (row.labelText) {
        auto* note = line(*row.labelText, studioFont(StudioTextStyle::caption2, QFont::Bold),
                          vyra::toQColor(SmartVisualStyle::accent()));
        names->addWidget(note, 1);
    }
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addLayout(names);
    const auto detailFont = vyra::vyraMonospacedFont(10, QFont::Normal);
    const auto detailColor = row.detailIsAlert ? vyra::toQColor(popoverAlertOrange()) : secondary;
    auto* detail = new QHBoxLayout;
    // No spacing, because the capacity and tag texts bring their own " · " separators.
    detail->setSpacing(0);
    // The device path and the capacity tell drives apart and stay whole; beside an eject button the tag gives way.
    for (const auto* kept : {&row.devicePath, &row.capacityText}) {
        auto* whole = line(*kept, detailFont, detailColor);
        whole->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        detail->addWidget(whole);
    }
    auto* tag = line(row.triageText, detailFont, detailColor);
    tag->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    detail->addWidget(tag);
    // Takes the width left over, so path, capacity and tag stay together on the left.
    detail->addStretch(1);
    column->addLayout(detail);
    label->addLayout(column, 1);

    auto* figures = new QVBoxLayout;
    figures->setSpacing(1);
    auto* score = line(row.scoreText, vyra::vyraMonospacedFont(studioTextPoints(StudioTextStyle::caption), QFont::Bold),
                       vyra::toQColor(row.gradeColor));
    score->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!row.scoreDetail.empty()) score->setToolTip(QString::fromStdString(row.scoreDetail));
    figures->addWidget(score, 0, Qt::AlignRight);
    if (row.temperatureText) {
        auto* temperature = line(*row.temperatureText, vyra::vyraMonospacedFont(10, QFont::Normal),
                                 vyra::toQColor(row.temperatureColor));
        temperature->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        figures->addWidget(temperature, 0, Qt::AlignRight);
    }
    label->addLayout(figures);
    // The texts must not take the mouse from the button beneath them. This has to follow the last
    // addLayout: labels in a nested layout become children of the button only when that layout is
    // attached, and findChildren would miss them earlier.
    for (auto* child : open->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The function is called unchecked, so the caller must pass one that is not empty; an empty
    // std::function throws when called. The same holds for onEject where the drive can be ejected.
    QObject::connect(open, &QAbstractButton::clicked, this, [onOpen = std::move(onOpen)] { onOpen(); });
    open_ = open;

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(open, 1);
    // For other drives no button is made, onEject is dropped unused and eject_ stays null, which
    // callers of ejectButton() must expect.
    if (row.canEject) {
        auto* eject = new SmartPlainButton("eject.fill", studioFont(StudioTextStyle::caption2), secondary);
        eject->setToolTip(plainToolTip(row.ejectTooltip));
        QObject::connect(eject, &QAbstractButton::clicked, this, [onEject = std::move(onEject)] { onEject(); });
        layout->addWidget(eject, 0, Qt::AlignVCenter);
        eject_ = eject;
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MenuBarPopoverDriveRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.05));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

}  // namespace drevon::app

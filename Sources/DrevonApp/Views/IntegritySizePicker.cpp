#include "DrevonApp/Views/IntegritySizePicker.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

#include "DrevonApp/Views/IntegrityCardPresentation.hpp"
#include "DrevonApp/Views/StudioTextStyle.hpp"
#include "VyraKit/Design/VyraGlassStyleSheets.hpp"
#include "VyraKit/Design/VyraVersionLogsRows.hpp"

namespace drevon::app {

IntegritySizePicker::IntegritySizePicker(std::vector<std::int64_t> sizesMB, int width,
                                         std::function<void(std::int64_t)> onChoose, QWidget* parent)
    : QWidget(parent),
      sizesMB_(std::move(sizesMB)),
      title_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.9))),
      popUp_(new QComboBox) {
    for (const auto size : sizesMB_) popUp_->addItem(QString::fromStdString(integritySizeEntry(size)));
    popUp_->setFont(studioFont(StudioTextStyle::caption));
    vyra::vyraStyleGlassPopUp(popUp_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(title_);
    row->addWidget(popUp_, 1);
    title_->setBuddy(popUp_);
    setFixedWidth(width);
    connect(popUp_, &QComboBox::activated, this, [this, onChoose = std::move(onChoose)](int index) {
        if (index >= 0 && index < static_cast<int>(sizesMB_.size())) onChoose(sizesMB_[static_cast<std::size_t>(index)]);
    });
}

void IntegritySizePicker::update(const QString& title, std::int64_t valueMB, bool enabled) {
    title_->setText(title);
    const auto found = std::ranges::find(sizesMB_, valueMB);
    popUp_->setCurrentIndex(found == sizesMB_.end() ? -1 : static_cast<int>(found - sizesMB_.begin()));
    setEnabled(enabled);
}

std::int64_t IntegritySizePicker::shownMB() const {
    const int index = popUp_->currentIndex();
    return index < 0 ? 0 : sizesMB_[static_cast<std::size_t>(index)];
}

}  // namespace drevon::app

/*
 * Offers a list of sizes and passes the user's choice to a callback. The pop-up's items and
 * entriesMB_ run in step, so an index into one is an index into the other; showEntries is the only
 * place that changes either. The size shown is whatever the owner last gave to update, or what the
 * user picked since.
 */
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
      offeredMB_(std::move(sizesMB)),
      title_(vyra::vyraTextLabel({}, studioFont(StudioTextStyle::caption), vyra::VyraColor::white(0.9))),
      popUp_(new QComboBox) {
    showEntries(offeredMB_);
    popUp_->setFont(studioFont(StudioTextStyle::caption));
    vyra::vyraStyleGlassPopUp(popUp_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(title_);
    row->addWidget(popUp_, 1);
    title_->setBuddy(popUp_);
    setFixedWidth(width);
    // Qt emits activated only for a choice by the user, so update can set the index without
    // onChoose being called back.
    connect(popUp_, &QComboBox::activated, this, [this, onChoose = std::move(onChoose)](int index) {
        if (index >= 0 && index < static_cast<int>(entriesMB_.size())) {
            onChoose(entriesMB_[static_cast<std::size_t>(index)]);
        }
    });
}

void IntegritySizePicker::showEntries(std::vector<std::int64_t> entriesMB) {
    // An unchanged list is not refilled, so a refresh does not clear the pop-up under the user.
    if (entriesMB == entriesMB_) return;
    entriesMB_ = std::move(entriesMB);
    popUp_->clear();
    for (const auto size : entriesMB_) popUp_->addItem(QString::fromStdString(integritySizeEntry(size)));
}

void IntegritySizePicker::update(const QString& title, std::int64_t valueMB, bool enabled) {
    title_->setText(title);
    // Starting from the offered sizes each time drops an extra size once an offered one is set.
    // upper_bound relies on ascending sizes: 100 put into 32, 64, 128 gives 32, 64, 100, 128.
    auto entries = offeredMB_;
    if (std::ranges::find(entries, valueMB) == entries.end()) {
        entries.insert(std::ranges::upper_bound(entries, valueMB), valueMB);
    }
    showEntries(std::move(entries));
    popUp_->setCurrentIndex(static_cast<int>(std::ranges::find(entriesMB_, valueMB) - entriesMB_.begin()));
    setEnabled(enabled);
}

std::int64_t IntegritySizePicker::shownMB() const {
    const int index = popUp_->currentIndex();
    // With nothing selected the index is -1, which is answered with 0 MiB.
    return index < 0 ? 0 : entriesMB_[static_cast<std::size_t>(index)];
}

}  // namespace drevon::app

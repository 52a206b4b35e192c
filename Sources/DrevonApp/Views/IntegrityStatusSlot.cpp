/*
 * Holds at most one operation box and swaps it for a new one when other texts arrive.
 */
#include "DrevonApp/Views/IntegrityStatusSlot.hpp"

#include <QVBoxLayout>

#include "DrevonApp/Views/ActiveOperationStatusBox.hpp"

namespace drevon::app {

IntegrityStatusSlot::IntegrityStatusSlot(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void IntegrityStatusSlot::showOperation(const QString& title, const QString& subtitle) {
    // The box is tested too, so a first call with empty texts still makes one.
    if (box_ && title == title_ && subtitle == subtitle_) return;
    title_ = title;
    subtitle_ = subtitle;
    // Deleting the widget also takes it out of the layout.
    delete box_;
    box_ = new ActiveOperationStatusBox(title, subtitle);
    layout()->addWidget(box_);
}

}  // namespace drevon::app

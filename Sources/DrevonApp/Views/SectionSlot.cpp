/*
 * Swaps the single content widget of a margin-free column and ties the slot's visibility to having
 * one.
 */
#include "DrevonApp/Views/SectionSlot.hpp"

#include <QVBoxLayout>

namespace drevon::app {

SectionSlot::SectionSlot(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    setVisible(false);
}

void SectionSlot::setContent(QWidget* content) {
    if (content_) {
        content_->hide();
        // Deletion waits for the event loop, so content can be replaced from its own signal
        // handler.
        content_->deleteLater();
    }
    content_ = content;
    if (content_) layout()->addWidget(content_);
    setVisible(content_ != nullptr);
}

}  // namespace drevon::app

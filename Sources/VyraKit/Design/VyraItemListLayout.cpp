/*
 * Keeps layout items as raw pointers in insertion order and marks the layout for recalculation
 * whenever the list changes.
 */
#include "VyraKit/Design/VyraItemListLayout.hpp"

namespace vyra {

VyraItemListLayout::~VyraItemListLayout() {
    // QLayout's own destructor does not delete the items.
    for (auto* item : items_) delete item;
}

void VyraItemListLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

int VyraItemListLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* VyraItemListLayout::itemAt(int index) const {
    // Qt walks a layout until it gets null, so an index past the end is an ordinary call.
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* VyraItemListLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    auto* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    // The caller owns the item from here on.
    return item;
}

}  // namespace vyra

#pragma once
// The widgets of one kind below a parent. Widgets without Q_OBJECT of their own (the kit's and the studio's) match
// any QWidget in findChildren, so they are told apart by their type.

#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

namespace testsupport {

template <class Widget>
std::vector<Widget*> childrenOf(const QWidget& parent) {
    std::vector<Widget*> found;
    for (auto* child : parent.findChildren<QWidget*>()) {
        if (auto* typed = dynamic_cast<Widget*>(child)) found.push_back(typed);
    }
    return found;
}

// The first that `matches`; none when no child does.
template <class Widget>
Widget* childOf(const QWidget& parent, const std::function<bool(Widget&)>& matches = [](Widget&) { return true; }) {
    for (auto* child : childrenOf<Widget>(parent)) {
        if (matches(*child)) return child;
    }
    return nullptr;
}

// Where a widget lies in its window, as a rectangle of the window; empty when it is hidden or outside the window.
inline QRect placeInWindow(const QWidget* window, const QWidget* widget) {
    if (widget == nullptr || !widget->isVisibleTo(window)) return {};
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->rect().contains(place) ? place : QRect();
}

}  // namespace testsupport

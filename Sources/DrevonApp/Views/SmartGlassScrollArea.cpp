#include "DrevonApp/Views/SmartGlassScrollArea.hpp"

#include <QLayout>
#include <QVBoxLayout>

namespace drevon::app {

SmartGlassScrollArea::SmartGlassScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    // Held at least at its layout's minimum, the content grows when a section appears or a text gets longer,
    // and the area scrolls; otherwise the area keeps the content at its last size and the layout presses its
    // sections together, fixed-height ones over their neighbours.
    if (auto* layout = content->layout()) layout->setSizeConstraint(QLayout::SetMinimumSize);
    setWidget(content);
    // Set after setWidget, which paints the content in the window colour.
    content->setAutoFillBackground(false);
}

SmartGlassScrollArea* scrollingTabContent(QWidget* tab, QWidget* content) {
    auto* scroll = new SmartGlassScrollArea(content);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

}  // namespace drevon::app

/*
 * Sets up a scroll area whose viewport and content leave their backgrounds unfilled, and offers a
 * helper that fills a whole tab with one.
 */
#include "DrevonApp/Views/SmartGlassScrollArea.hpp"

#include <QVBoxLayout>

namespace drevon::app {

SmartGlassScrollArea::SmartGlassScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // Set after setWidget, which paints the content in the window colour.
    content->setAutoFillBackground(false);
}

// The tab must not have a layout yet, because Qt does not install a second one on the same widget.
SmartGlassScrollArea* scrollingTabContent(QWidget* tab, QWidget* content) {
    auto* scroll = new SmartGlassScrollArea(content);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

}  // namespace drevon::app

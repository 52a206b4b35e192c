#pragma once
// A vertical scroll area over the studio's ground: no frame, no horizontal scrolling, its content see-through,
// and a thin translucent scroll bar that shows when the content is taller than the area.

#include <QScrollArea>

namespace drevon::app {

class SmartGlassScrollArea : public QScrollArea {
public:
    // Takes the content over; it is laid out at the area's width.
    explicit SmartGlassScrollArea(QWidget* content, QWidget* parent = nullptr);
};

// Makes `content`, in a glass scroll area, the whole of `tab` (a studio tab lying on the window's ground).
SmartGlassScrollArea* scrollingTabContent(QWidget* tab, QWidget* content);

}  // namespace drevon::app

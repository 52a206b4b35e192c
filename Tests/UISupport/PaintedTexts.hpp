#pragma once
// What a window shows, read from its drawing rather than from a list of its widgets: each widget below the root
// that is shown (scrolled out of sight or not) is drawn alone into a recorder, which keeps every text it draws,
// with the pen it draws it in, and every colour it fills or strokes with. A widget that joins the window later is
// read with the others without anyone naming it.

#include <QColor>
#include <QString>
#include <QWidget>

#include <vector>

namespace testsupport {

struct PaintedText {
    QString text;
    QColor color;
};

struct WidgetDrawing {
    const QWidget* widget = nullptr;
    std::vector<PaintedText> texts;
    // The colours of everything else it drew: the pens of its lines and outlines, the brushes of its fills.
    std::vector<QColor> strokes;
    std::vector<QColor> fills;
};

// The drawing of `root` and of every widget below it that is shown with it, each without its children.
std::vector<WidgetDrawing> widgetDrawings(QWidget& root);

// What a widget says beyond what it draws: its tooltip, accessible name and description, and the tooltips of the
// widgets it lies in (a card's tooltip speaks for what is drawn in it).
QString spokenAbout(const QWidget& widget);

}  // namespace testsupport

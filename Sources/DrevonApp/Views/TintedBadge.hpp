#pragma once
// A short text, with an optional symbol before it, on a capsule of its colour at a low opacity: the grade,
// label, pre-failure and severity badges of the health overview.

#include <QFont>
#include <QString>
#include <QWidget>

#include <string>

#include "VyraKit/Design/VyraColor.hpp"

class QPainter;

namespace drevon::app {

struct TintedBadgeLook {
    QFont font;
    vyra::VyraColor tint;
    double fillOpacity = 0.2;
    int horizontalPadding = 6;
    int verticalPadding = 2;
    std::string symbol;  // empty for none
};

// The room the badge takes for the whole text, and the badge drawn into `box`, its text elided when the box is
// narrower: for views that draw badges among their own texts.
QSize tintedBadgeSize(const QString& text, const TintedBadgeLook& look);
void paintTintedBadge(QPainter& painter, const QRectF& box, const QString& text, const TintedBadgeLook& look);

class TintedBadge : public QWidget {
public:
    // The text is shown as plain text on one line.
    TintedBadge(QString text, TintedBadgeLook look, QWidget* parent = nullptr);

    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    TintedBadgeLook look_;
};

}  // namespace drevon::app

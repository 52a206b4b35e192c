#pragma once
// One figure of a bench result: a small title over a value in the figure's tint, on a faint rounded plate that
// fills its grid cell. The speed card and the cache-cliff card differ only in sizes and fonts.

#include <QFont>
#include <QString>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

class SmartLineLabel;

struct IntegrityFigureTileLook {
    QFont titleFont;
    QFont valueFont;
    int padding = 0;
    double cornerRadius = 0;
    int spacing = 0;
};

class IntegrityFigureTile : public SmartPlate {
public:
    explicit IntegrityFigureTile(const IntegrityFigureTileLook& look, QWidget* parent = nullptr);

    void update(const QString& title, const QString& value, const vyra::VyraColor& tint);

    QString title() const;
    QString value() const;

private:
    SmartLineLabel* title_;
    SmartLineLabel* value_;
};

}  // namespace drevon::app

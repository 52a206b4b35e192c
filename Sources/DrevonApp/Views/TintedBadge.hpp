#pragma once
// A short text, with an optional symbol before it, on a capsule of its colour at a low opacity: the grade,
// label, pre-failure and severity badges of the health overview.

#include <QFont>
#include <QString>

#include <string>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Design/VyraColor.hpp"

namespace drevon::app {

struct TintedBadgeLook {
    QFont font;
    vyra::VyraColor tint;
    double fillOpacity = 0.2;
    int horizontalPadding = 6;
    int verticalPadding = 2;
    std::string symbol;  // empty for none
};

class TintedBadge : public SmartPlate {
public:
    // The text is shown as plain text on one line.
    TintedBadge(const QString& text, const TintedBadgeLook& look, QWidget* parent = nullptr);
};

}  // namespace drevon::app

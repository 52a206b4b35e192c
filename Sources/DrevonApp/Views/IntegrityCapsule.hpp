#pragma once
// A short text on a capsule of its own colour: the test cards' tags ("100% READ-ONLY", "Read-Only") and verdict
// labels ("PASSED"). The text is plain and can change in place.

#include <QFont>
#include <QMargins>
#include <QString>

#include <optional>

#include "DrevonApp/Views/SmartPlate.hpp"
#include "VyraKit/Design/VyraColor.hpp"

class QLabel;

namespace drevon::app {

class IntegrityCapsule : public SmartPlate {
public:
    // The fill is the text's colour at `fillOpacity`.
    IntegrityCapsule(QFont font, QMargins padding, double fillOpacity, QWidget* parent = nullptr);

    void setContent(const QString& text, const vyra::VyraColor& color);
    QString text() const;
    // It was last given this text and colour.
    bool shows(const QString& text, const vyra::VyraColor& color) const;

private:
    QLabel* label_;
    double fillOpacity_;
    std::optional<vyra::VyraColor> color_;
};

}  // namespace drevon::app

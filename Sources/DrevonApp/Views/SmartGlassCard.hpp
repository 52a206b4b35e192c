#pragma once
// The translucent card around every section of the studio: its content padded on every edge over a rounded plate.

#include <QWidget>

#include "DrevonApp/Views/SmartPlate.hpp"

namespace drevon::app {

class SmartGlassCard : public SmartPlate {
public:
    // Takes the content over.
    SmartGlassCard(double padding, QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

}  // namespace drevon::app

#pragma once
// The small chip of the health overview's hero header and telemetry cards: a symbol in the accent colour
// beside one line of text, on a faint capsule.

#include <QString>
#include <string>

#include "DrevonApp/Views/SmartPlate.hpp"

class QLabel;

namespace drevon::app {

class MetaChip : public SmartPlate {
public:
    MetaChip(const std::string& symbol, const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    QLabel* label_;
};

}  // namespace drevon::app

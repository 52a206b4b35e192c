#pragma once
// A test card's progress panel: the phase and the card's figures line over a progress bar in the figures' colour,
// and, on some cards, one more line below (the file being read), on a plate of the card's panel colour.

#include <QColor>
#include <QString>

#include <optional>

#include "DrevonApp/Views/SmartPlate.hpp"

class QLabel;
class QProgressBar;

namespace drevon::app {

class SmartLineLabel;

class IntegrityProgressPanel : public SmartPlate {
public:
    explicit IntegrityProgressPanel(QColor panelFill, QWidget* parent = nullptr);

    // `fraction` is held within 0…1; without an extra line the third row is hidden.
    void update(const QString& phase, const QString& figures, double fraction, QColor tint,
                const std::optional<QString>& extraLine = std::nullopt);

    QString phase() const;
    QString figures() const;
    QColor tint() const { return tint_; }
    QProgressBar* bar() const { return bar_; }
    // Empty while hidden.
    QString extraLine() const;

private:
    QLabel* phase_;
    QLabel* figures_;
    QProgressBar* bar_;
    SmartLineLabel* extraLine_;
    QColor tint_;
};

}  // namespace drevon::app

#pragma once
// The history tab's matrix of every attached drive, one line each: grade, name, device, size and medium, health,
// temperature, mean read latency, kernel errors and retries, and the bus or USB link. Hidden without drives.

#include "DrevonApp/Views/SmartGlassCard.hpp"

class QVBoxLayout;

namespace vyra {
class VyraSymbolLabel;
}

namespace drevon::app {

class RedidIvuzuvViewModel;

class FleetMatrixCard : public SmartGlassCard {
public:
    explicit FleetMatrixCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    vyra::VyraSymbolLabel* heading_;
    QVBoxLayout* rows_;
};

}  // namespace drevon::app

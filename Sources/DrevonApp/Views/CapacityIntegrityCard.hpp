#pragma once
// The integrity tab's fake-capacity card: writes seeded test blocks into the free space of the bench's volume,
// reads them back uncached and removes them; offers the amount, the volume and Start or Cancel, and shows the
// progress and the verdict.

#include "DrevonApp/Views/IntegrityVolumeTestCard.hpp"

namespace drevon::app {

class CapacityIntegrityCard final : public IntegrityVolumeTestCard {
public:
    explicit CapacityIntegrityCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh() override;
};

}  // namespace drevon::app

#pragma once
// The integrity tab's read-consistency card: reads existing files of the bench's volume twice, uncached, and
// compares their digests; offers the amount, the volume and Start or Stop, and shows the progress and the verdict.

#include "DrevonApp/Views/IntegrityVolumeTestCard.hpp"

namespace drevon::app {

class DataConsistencyCard final : public IntegrityVolumeTestCard {
public:
    explicit DataConsistencyCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh() override;
};

}  // namespace drevon::app

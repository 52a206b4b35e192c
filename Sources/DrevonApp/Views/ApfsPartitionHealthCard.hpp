#pragma once
// The drive's APFS container: FileVault, local snapshots and purgeable space as chips, the free space as
// wear-levelling headroom with its usage bar, one tile per volume, and the local snapshot timestamps behind a
// disclosure that keeps its open state across refreshes.

#include "DrevonApp/Views/SmartGlassCard.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QAbstractButton;
class QLabel;

namespace drevon::app {

class TelemetryCardTitle;

class ApfsPartitionHealthCard : public SmartGlassCard {
public:
    explicit ApfsPartitionHealthCard(QWidget* parent = nullptr);

    void present(const PartitionContainerHealth& container, vyra::VyraLanguage language);

    QAbstractButton* snapshotDisclosure() const { return disclosure_; }

private:
    TelemetryCardTitle* title_;
    QWidget* chips_;
    QLabel* headroom_;
    QLabel* containerReference_;
    QWidget* usageBar_;
    QWidget* volumes_;
    QAbstractButton* disclosure_;
    QWidget* snapshotLines_;
};

}  // namespace drevon::app

#pragma once
// The last result card of the surface tab: the slow and unreadable blocks of the scan, with copying or saving
// the user files on them, re-reading them three times to tell lasting faults from passing delays, and handing a
// drive with bad blocks to the rescue application. Rebuilt only when what it shows changes.

#include <QWidget>

#include <cstddef>
#include <vector>

#include "DrevonCore/Models/SurfaceScanModels.hpp"
#include "DrevonCore/Models/TelemetryAndProcessModels.hpp"
#include "VyraKit/Localization/VyraLanguage.hpp"

class QVBoxLayout;

namespace vyra {
class VyraButton;
}  // namespace vyra

namespace drevon::app {

class RedidIvuzuvViewModel;

class SurfaceSectorLogCard : public QWidget {
public:
    explicit SurfaceSectorLogCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    void refresh();

    // Null while the card does not offer it.
    vyra::VyraButton* reVerifyButton() const { return reVerifyButton_; }
    vyra::VyraButton* cloneButton() const { return cloneButton_; }
    vyra::VyraButton* copyFilesButton() const { return copyFilesButton_; }
    int rowCount() const;

private:
    struct Shown {
        std::vector<SurfaceBlockSample> blocks;
        std::int64_t badBlockCount = 0;
        std::vector<BlockReVerifyResult> results;
        bool isReVerifying = false;
        bool isScanning = false;
        vyra::VyraLanguage language = vyra::VyraLanguage::en;
        bool operator==(const Shown&) const = default;
    };

    void rebuild(const SurfaceScanSummary& summary);
    QWidget* makeHeader(const SurfaceScanSummary& summary);
    QWidget* makeRow(const SurfaceBlockSample& block) const;

    RedidIvuzuvViewModel& viewModel_;
    QVBoxLayout* content_;
    QVBoxLayout* rows_ = nullptr;
    std::optional<Shown> shown_;
    vyra::VyraButton* reVerifyButton_ = nullptr;
    vyra::VyraButton* cloneButton_ = nullptr;
    vyra::VyraButton* copyFilesButton_ = nullptr;
};

}  // namespace drevon::app

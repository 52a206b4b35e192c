#pragma once
// The integrity tab's kernel-log radar and panic forensics: searches the kernel log of a chosen window for storage
// I/O errors (with the storage panic reports of 30 days), or the panic reports alone, and lists what the last
// searches found. Log messages, report names and excerpts come from outside and are shown as plain text.

#include "DrevonApp/Views/IntegrityTestCard.hpp"

class QComboBox;

namespace vyra {
class VyraButton;
}

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartSpinner;

class KernelLogRadarCard : public IntegrityTestCard {
public:
    explicit KernelLogRadarCard(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QComboBox* windowPicker() const { return windowPicker_; }
    vyra::VyraButton* panicButton() const { return panicButton_; }
    vyra::VyraButton* kernelButton() const { return kernelButton_; }

private:
    void refresh();
    void refreshHeader();
    void refreshFindings();

    RedidIvuzuvViewModel& viewModel_;
    QComboBox* windowPicker_;
    SmartSpinner* panicSpinner_ = nullptr;
    vyra::VyraButton* panicButton_;
    SmartSpinner* kernelSpinner_ = nullptr;
    vyra::VyraButton* kernelButton_;
    // Everything below the header, rebuilt whenever the searches change.
    QWidget* findings_;
};

}  // namespace drevon::app

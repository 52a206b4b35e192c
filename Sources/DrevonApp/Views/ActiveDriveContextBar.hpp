#pragma once
// The strip naming the drive a tab works on: its kind, name, device and size and, when known, its health, all in
// the colour of its health grade. Follows the view model's selection, drives and language; empty without drives.

#include "DrevonApp/Views/SmartPlate.hpp"

namespace drevon::app {

class RedidIvuzuvViewModel;
class SmartLineLabel;
class SmartSymbolView;

class ActiveDriveContextBar : public SmartPlate {
public:
    explicit ActiveDriveContextBar(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    SmartSymbolView* symbol_;
    SmartLineLabel* caption_;
    SmartLineLabel* name_;
    SmartLineLabel* device_;
    SmartPlate* health_;
    SmartLineLabel* healthText_;
};

}  // namespace drevon::app

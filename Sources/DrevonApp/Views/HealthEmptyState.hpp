#pragma once
// The health overview without any drive: a drive symbol, "No Physical Disks Discovered" and a button that scans
// the drives again.

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace drevon::app {

class RedidIvuzuvViewModel;

class HealthEmptyState : public QWidget {
public:
    explicit HealthEmptyState(RedidIvuzuvViewModel& viewModel, QWidget* parent = nullptr);

    QAbstractButton* scanButton() const { return scan_; }

private:
    void refresh();

    RedidIvuzuvViewModel& viewModel_;
    QLabel* title_;
    QAbstractButton* scan_;
};

}  // namespace drevon::app
